#pragma once
// The program's fixed sets of values: the state of a task, its compare mode, its kind, the
// kind of a repeating schedule, how a run ended and what a run did with one file. Inside
// the program each is an enum; toText and parse turn one into its JSON text and back, here
// and nowhere else, so the task file, the run history and the bridge say them as they always
// have. A set that is read back from a file has an Unknown member for a text this program
// does not know, and OrText keeps such a text so that it is written back as it came.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmorin::model {

enum class TaskStatus : uint8_t { Unknown, Pending, Running, Paused, Interrupted, Done, Failed };
enum class CompareMode : uint8_t { Unknown, Overwrite, OneWay, TwoWay };
enum class TaskType : uint8_t { Unknown, Folder, Files };
enum class RepeatKind : uint8_t { Unknown, Daily, Weekly, Hourly };
// A run's end as the history keeps it: a task status, or "cancelled" for an interruption the
// user asked for.
enum class RunOutcome : uint8_t { Unknown, Done, Failed, Paused, Cancelled, Interrupted };
// Only ever written (file events), so there is no text to keep.
enum class FileAction : uint8_t { Copied, Skipped, Failed };

// Each set's texts, every value but Unknown with its own.
template <typename E>
struct EnumTexts;

template <>
struct EnumTexts<TaskStatus> {
  static constexpr std::pair<TaskStatus, std::string_view> values[] = {
      {TaskStatus::Pending, "pending"}, {TaskStatus::Running, "running"},
      {TaskStatus::Paused, "paused"},   {TaskStatus::Interrupted, "interrupted"},
      {TaskStatus::Done, "done"},       {TaskStatus::Failed, "failed"},
  };
};

template <>
struct EnumTexts<CompareMode> {
  static constexpr std::pair<CompareMode, std::string_view> values[] = {
      {CompareMode::Overwrite, "overwrite"},
      {CompareMode::OneWay, "oneway"},
      {CompareMode::TwoWay, "twoway"},
  };
};

template <>
struct EnumTexts<TaskType> {
  static constexpr std::pair<TaskType, std::string_view> values[] = {
      {TaskType::Folder, "folder"},
      {TaskType::Files, "files"},
  };
};

template <>
struct EnumTexts<RepeatKind> {
  static constexpr std::pair<RepeatKind, std::string_view> values[] = {
      {RepeatKind::Daily, "day"},
      {RepeatKind::Weekly, "week"},
      {RepeatKind::Hourly, "hours"},
  };
};

template <>
struct EnumTexts<RunOutcome> {
  static constexpr std::pair<RunOutcome, std::string_view> values[] = {
      {RunOutcome::Done, "done"},
      {RunOutcome::Failed, "failed"},
      {RunOutcome::Paused, "paused"},
      {RunOutcome::Cancelled, "cancelled"},
      {RunOutcome::Interrupted, "interrupted"},
  };
};

template <>
struct EnumTexts<FileAction> {
  static constexpr std::pair<FileAction, std::string_view> values[] = {
      {FileAction::Copied, "copied"},
      {FileAction::Skipped, "skipped"},
      {FileAction::Failed, "failed"},
  };
};

template <typename E>
concept TextEnum = requires {
  EnumTexts<E>::values;
};

// The value's text; empty for Unknown, whose text only an OrText holds.
template <TextEnum E>
constexpr std::string_view toText(E value) {
  for (const auto& [v, text] : EnumTexts<E>::values) {
    if (v == value) return text;
  }
  return {};
}

// The value spelled exactly `text`; nothing for any other text, the empty one included.
template <TextEnum E>
constexpr std::optional<E> parse(std::string_view text) {
  for (const auto& [v, t] : EnumTexts<E>::values) {
    if (t == text) return v;
  }
  return std::nullopt;
}

// A value of E as a file or a caller gave it: one of E's values, or Unknown with the text
// that named none of them, kept to be written back unchanged (a file written by a later
// version, or edited by hand, is not rewritten by this one). Assigned and compared as an E;
// made from an E it holds no text.
template <TextEnum E>
class OrText {
 public:
  // Unknown with the empty text: what a missing member reads as, and writes back as.
  constexpr OrText() = default;
  constexpr OrText(E value) : value_(value) {}  // NOLINT: stands for an E

  static OrText fromText(std::string_view text) {
    if (auto v = parse<E>(text)) return *v;
    OrText kept;
    kept.text_.assign(text);
    return kept;
  }

  constexpr E value() const { return value_; }
  constexpr bool known() const { return value_ != E::Unknown; }
  // The JSON text: the value's own, or the one kept.
  std::string_view text() const { return known() ? toText(value_) : std::string_view(text_); }

  friend constexpr bool operator==(const OrText& a, E b) { return a.value_ == b; }
  bool operator==(const OrText&) const = default;

 private:
  E value_ = E::Unknown;
  std::string text_;  // empty unless Unknown
};

}  // namespace velmorin::model
