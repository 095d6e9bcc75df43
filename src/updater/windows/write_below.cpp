// Each element below the root is looked at without following it: a symbolic link or a
// junction where a folder is expected stops the walk instead of leading out.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "base/path_text.hpp"
#include "updater/write_below.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;

// An empty `rel` gives an empty list, not a refusal: makeDirsBelow then makes just the root, and
// writeFileBelow rejects it.
std::optional<std::vector<std::wstring>> splitPath(std::string_view rel) {
  std::vector<std::wstring> parts;
  for (const auto& element : fs::path(std::u8string(rel.begin(), rel.end()))) {
    const auto w = element.wstring();
    // "a/../b" is refused for its "..", "/a" for its root element and "a/" for the empty element
    // that a trailing slash leaves.
    if (w.empty() || w == L"." || w == L".." || w == L"\\" || w == L"/") return std::nullopt;
    parts.push_back(w);
  }
  return parts;
}

Error fsError(std::string_view what, const fs::path& p, const std::error_code& ec) {
  return Error(std::string(what) + " " + base::pathText(p) + ": " + ec.message());
}

// For a missing path the call returns a value with every bit set, which would pass the flag test;
// hence the first comparison.
bool isRedirect(const fs::path& p) {
  const DWORD attributes = ::GetFileAttributesW(p.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Makes what is missing, one level at a time, and checks each level before going into the next.
// The root itself is not checked for being a link.
Result<fs::path> openDirs(const fs::path& root, std::span<const std::wstring> dirs) {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return fail(fsError("mkdir", root, ec));
  fs::path dir = root;
  for (const auto& name : dirs) {
    dir /= name;
    // A false return without an error means the folder was already there, which is fine.
    if (!fs::create_directory(dir, ec) && ec) return fail(fsError("mkdir", dir, ec));
    if (isRedirect(dir) || !fs::is_directory(fs::symlink_status(dir, ec))) {
      return fail(fsError("mkdir", dir, std::make_error_code(std::errc::not_a_directory)));
    }
  }
  return dir;
}

Error notBelow(const fs::path& root, std::string_view rel) {
  return Error(std::string(rel) + ": not a path below " + base::pathText(root));
}

}  // namespace

Status makeDirsBelow(const fs::path& root, std::string_view rel) {
  const auto parts = splitPath(rel);
  if (!parts) return fail(notBelow(root, rel));
  auto dir = openDirs(root, *parts);
  if (!dir) return fail(dir.error());
  return {};
}

// Pulls pieces from `read` until an empty one. An old file at the target is removed before the
// first piece is read, so a failing reader does not bring it back.
Status writeFileBelow(const fs::path& root, std::string_view rel, bool, const PieceReader& read) {
  const auto parts = splitPath(rel);
  if (!parts) return fail(notBelow(root, rel));
  if (parts->empty()) {
    return fail(fsError("open", root, std::make_error_code(std::errc::is_a_directory)));
  }
  // The last element names the file, so only those before it are made as folders.
  auto dir = openDirs(root, std::span(*parts).first(parts->size() - 1));
  if (!dir) return fail(dir.error());
  const fs::path target = *dir / parts->back();

  std::error_code ec;
  const auto status = fs::symlink_status(target, ec);
  // A real folder is never replaced by a file, but a link to a folder goes on to the removal
  // below.
  if (fs::is_directory(status) && !isRedirect(target)) {
    return fail(fsError("open", target, std::make_error_code(std::errc::is_a_directory)));
  }
  // Removing the link or file itself, never what it points to.
  if (fs::exists(status) || isRedirect(target)) {
    if (!fs::remove(target, ec) && ec) return fail(fsError("open", target, ec));
  }
  // "x" makes the open fail if something has taken the name since the removal, rather than write
  // into it.
  std::FILE* file = ::_wfopen(target.c_str(), L"wbx");
  if (file == nullptr) {
    return fail(fsError("open", target, std::error_code(errno, std::generic_category())));
  }
  for (;;) {
    auto piece = read();
    if (!piece) {
      std::fclose(file);
      return fail(piece.error());
    }
    if (piece->empty()) break;
    if (std::fwrite(piece->data(), 1, piece->size(), file) != piece->size()) {
      // Kept before fclose, which may change errno.
      const std::error_code werr(errno, std::generic_category());
      std::fclose(file);
      return fail(fsError("write", target, werr));
    }
  }
  // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (std::fclose(file) != 0) {
    return fail(fsError("close", target, std::error_code(errno, std::generic_category())));
  }
  return {};
}

}  // namespace velmorin::updater
