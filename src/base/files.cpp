/*
 * The part of the file operations that is the same on every platform: the error identities,
 * reading a whole file, and replacing one through a temporary. Both forms of replaceFile end in
 * the same write-then-rename sequence; the one taking pieces only supplies writeFile as its
 * writer.
 */
#include "base/files.hpp"

namespace velmorin::base {
namespace {

// Only the addresses of these three matter: separate objects have separate addresses, so equal
// values still make different identities.
constexpr char kNotExistTag = 0;
constexpr char kNotRegularTag = 0;
constexpr char kExistsTag = 0;

}  // namespace

const Error& errNotExist() {
  static const Error e = Error::sentinel(&kNotExistTag, "file does not exist");
  return e;
}

// Shares its tag with errNotExist(), so is() matches whatever the message says.
Error notExistError(std::string message) {
  return Error::sentinel(&kNotExistTag, std::move(message));
}

const Error& errExists() {
  static const Error e = Error::sentinel(&kExistsTag, "file exists");
  return e;
}

const Error& errNotRegular() {
  static const Error e = Error::sentinel(&kNotRegularTag, "not a regular file");
  return e;
}

Result<std::string> readWholeFile(const std::string& path) {
  auto reader = openForReading(path);
  if (!reader) return std::unexpected(reader.error());
  std::string out;
  char buf[16 * 1024];
  for (;;) {
    auto n = (*reader)->read(buf, sizeof buf);
    if (!n) return std::unexpected(n.error());
    // Zero bytes mean the end of the file; a shorter read than asked for does not end the loop.
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

std::string temporaryOf(const std::string& path) { return path + ".tmp"; }

Status renameReplace(const std::string& from, const std::string& to) {
  return renameReplace(from, to, "rename " + from + " " + to);
}

Status replaceFile(const std::string& path,
                   const std::function<Status(const std::string& temporary)>& write,
                   const ReplaceOptions& options) {
  const std::string tmp = temporaryOf(path);
  // The rename runs only after a successful write, so a failed write leaves `path` untouched.
  Status st = write(tmp);
  if (st) {
    st = options.renameWhat.empty() ? renameReplace(tmp, path)
                                    : renameReplace(tmp, path, options.renameWhat);
  }
  if (!st && !options.keepTemporary) removeIfRegular(tmp);
  return st;
}

Status replaceFile(const std::string& path, std::span<const std::string_view> pieces,
                   const ReplaceOptions& options) {
  return replaceFile(
      path, [&](const std::string& tmp) { return writeFile(tmp, pieces); }, options);
}

}  // namespace velmorin::base
