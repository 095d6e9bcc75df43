#pragma once
// What the Windows file layer shares: an owned handle, file times as moments, the wide form
// of a path, and a look at a directory entry itself (a link or junction is not looked
// through).
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "model/moment.hpp"

namespace velmorin::copier::winfs {

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      close();
      h_ = o.h_;
      o.h_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }

  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  // The result of CloseHandle; true when nothing was open.
  bool close() {
    if (h_ == INVALID_HANDLE_VALUE) return true;
    const BOOL done = CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    return done != 0;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

// FILETIME counts 100 ns from 1601; a moment keeps nanoseconds from 1970.
model::Moment momentOf(const FILETIME& t);
FILETIME fileTimeOf(const model::Moment& m);

// path in the form the wide file API takes (\\?\ for drive and share paths); on text that
// is not UTF-8, the error "<op> <path>: " and the system's text for it.
Result<std::wstring> widePath(std::string_view op, std::string_view path);

// A name from the file system as UTF-8. NTFS names are UTF-16 units that need not pair up:
// a lone surrogate is written as its own three bytes (not valid UTF-8), so the name stays
// distinct from every other and the runs fail it as not UTF-8 instead of handling a
// different file under a replacement character.
std::string nameToUtf8(std::wstring_view name);

// A link in the sense of a POSIX symbolic link: a reparse point that stands for another
// name (symbolic link, junction). Other reparse points (cloud placeholders, deduplicated
// files) are plain files and folders to the user.
inline bool isLink(DWORD attrs, DWORD reparseTag) {
  return (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

// The entry at path itself. err is 0 when it exists, else the system's code.
struct Entry {
  DWORD err = 0;
  DWORD attrs = 0;
  bool link = false;
  int64_t size = 0;
  model::Moment modTime;
  bool isDir() const { return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
Entry lookEntry(const std::wstring& path);

}  // namespace velmorin::copier::winfs
