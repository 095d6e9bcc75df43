#pragma once
// Failures travel as values. An Error carries the text a human reads and, for the few
// errors that callers must tell apart (a paused run, a cancelled run), an identity that
// survives wrapping: Error::wrap("rename tmp: ", e).is(e) stays true.
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace velmorin {

// What a refusal of the user's input concerns, beside its text, so that a caller can point
// at it without reading the sentence: a code naming the rule that refused ("sourceMissing"),
// the field ("source", "target", "options", "items", "sourcePath", "targetDir", "newName")
// and, for an entry of a list, its index (-1: none).
struct Refusal {
  std::string code;
  std::string field;
  int index = -1;
  bool operator==(const Refusal&) const = default;
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  // A sentinel: an error whose identity is the address of `tag`. Two sentinels made from
  // the same tag compare equal with is(), whatever their texts.
  static Error sentinel(const void* tag, std::string message) {
    Error e(std::move(message));
    e.identity_ = tag;
    return e;
  }

  // prefix + inner's text; keeps inner's identity so callers can still recognise it.
  static Error wrap(std::string_view prefix, const Error& inner) {
    Error e(std::string(prefix) + inner.message_);
    e.identity_ = inner.identity_;
    e.refusal_ = inner.refusal_;
    return e;
  }

  // This error, saying what it concerns.
  Error concerning(Refusal r) const {
    Error e = *this;
    e.refusal_ = std::make_shared<const Refusal>(std::move(r));
    return e;
  }
  // What the error concerns; null for one that refuses no particular input.
  const Refusal* refusal() const { return refusal_.get(); }

  const std::string& message() const { return message_; }
  bool is(const Error& sentinel) const {
    return sentinel.identity_ != nullptr && identity_ == sentinel.identity_;
  }

 private:
  std::string message_;
  const void* identity_ = nullptr;
  std::shared_ptr<const Refusal> refusal_;  // shared: an error is copied as it travels
};

template <typename T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

// The text of a system error number, as strerror gives it, after a Chinese reason for the
// common ones (base/system_reason.hpp).
std::string errnoText(int err);
// "<what>: <errnoText(err)>", the usual shape of a failed system call.
Error sysError(std::string_view what, int err);

}  // namespace velmorin
