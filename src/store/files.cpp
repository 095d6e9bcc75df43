/*
 * Defines two error identities and a whole-file read that builds on openForReading.
 */
#include "store/files.hpp"

namespace velmorin::store {
namespace {

// Both tags hold 0, so only their addresses can tell the two identities apart.
constexpr char kNotRegularTag = 0;
constexpr char kExistsTag = 0;

}  // namespace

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
    // Only 0 ends the loop; a short read is appended and reading goes on.
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

}  // namespace velmorin::store
