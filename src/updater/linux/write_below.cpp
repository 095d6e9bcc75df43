// Every step below the root goes through a descriptor of the folder above it, opened with
// O_NOFOLLOW: a link planted anywhere in the tree stops the walk instead of leading out.
#include "updater/write_below.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/linux/fd.hpp"

namespace velmorin::updater {
namespace {

using base::Fd;

// The elements of a cleaned relative path; nothing when it is not one.
std::optional<std::vector<std::string_view>> splitPath(std::string_view rel) {
  std::vector<std::string_view> parts;
  while (!rel.empty()) {
    const size_t slash = rel.find('/');
    const auto part = rel.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.push_back(part);
    rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash + 1);
  }
  return parts;
}

Error notBelow(const std::filesystem::path& root, std::string_view rel) {
  return Error(std::string(rel) + ": not a path below " + root.string());
}

// Opens root, then each of `dirs` below it in turn, creating what is missing. `shown`
// follows the walk so that an error names the path where it stopped.
Result<Fd> openDirs(const std::filesystem::path& root, std::span<const std::string_view> dirs,
                    std::string& shown) {
  shown = root.string();
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) return fail(sysError("mkdir " + shown, ec.value()));
  Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail(sysError("open " + shown, errno));
  for (auto name : dirs) {
    shown += '/';
    shown += name;
    const std::string part(name);
    if (::mkdirat(dir.get(), part.c_str(), 0755) != 0 && errno != EEXIST) {
      return fail(sysError("mkdir " + shown, errno));
    }
    Fd next(::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return fail(sysError("mkdir " + shown, errno));
    dir = std::move(next);
  }
  return dir;
}

Status writeAll(int fd, std::string_view data, const std::string& shown) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(sysError("write " + shown, errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace

Status makeDirsBelow(const std::filesystem::path& root, std::string_view rel) {
  std::string shown;
  const auto parts = splitPath(rel);
  if (!parts) return fail(notBelow(root, rel));
  auto dir = openDirs(root, *parts, shown);
  if (!dir) return fail(dir.error());
  return {};
}

Status writeFileBelow(const std::filesystem::path& root, std::string_view rel, bool executable,
                      const PieceReader& read) {
  const auto parts = splitPath(rel);
  if (!parts) return fail(notBelow(root, rel));
  std::string shown;
  if (parts->empty()) return fail(sysError("open " + root.string(), EISDIR));
  auto dir = openDirs(root, std::span(*parts).first(parts->size() - 1), shown);
  if (!dir) return fail(dir.error());
  const std::string name(parts->back());
  shown += '/';
  shown += name;

  // Whatever stands at the name goes first, so that the new file is a file of its own.
  if (::unlinkat(dir->get(), name.c_str(), 0) != 0 && errno != ENOENT) {
    return fail(sysError("open " + shown, errno));
  }
  Fd file(::openat(dir->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   executable ? 0777 : 0666));
  if (file.get() < 0) return fail(sysError("open " + shown, errno));
  for (;;) {
    auto piece = read();
    if (!piece) return fail(piece.error());
    if (piece->empty()) break;
    if (auto s = writeAll(file.get(), *piece, shown); !s) return s;
  }
  if (const int err = file.close(); err != 0) return fail(sysError("close " + shown, err));
  return {};
}

}  // namespace velmorin::updater
