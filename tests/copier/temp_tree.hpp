#pragma once
// A real folder under the temporary folder for one test, removed with everything in it
// afterwards, and the few file helpers the copier tests share, on Linux and on Windows.
// Paths are UTF-8; tree.path() and sub() join with the system's separator, and on Windows
// the helpers reach files through the wide API (Chinese names, long paths).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/error.hpp"
#include "model/moment.hpp"
#include "support/temp_folder.hpp"

#ifdef _WIN32
#include <windows.h>

#include "base/windows/wide.hpp"
#else
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmorin::copier::testing {

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr char kSep = '\\';
// The smallest step of a file time: 100 ns.
inline constexpr int32_t kTimeStep = 100;
#else
inline constexpr char kSep = '/';
inline constexpr int32_t kTimeStep = 1;
#endif

// dir joined with rel, whose "/" become the system's separator.
inline std::string sub(const std::string& dir, std::string rel) {
  for (auto& c : rel) {
    if (c == '/') c = kSep;
  }
  return dir + kSep + rel;
}

#ifdef _WIN32
inline std::wstring widePath(const std::string& path) {
  auto w = win::toWidePath(path);
  if (!w) throw std::runtime_error(w.error().message());
  return *w;
}

// Removes path and everything below it, read-only files included; links are removed, never
// followed.
inline void removeTree(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return;
  if (attrs & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  }
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring n = d.cFileName;
        if (n != L"." && n != L"..") removeTree(path + L"\\" + n);
      } while (FindNextFileW(h, &d));
      FindClose(h);
    }
  }
  RemoveDirectoryW(path.c_str());
}
#endif

class TempTree {
 public:
  TempTree() : root_(velmorin::testing::makeTempFolder("velmorin-copier")) {}
  ~TempTree() {
#ifdef _WIN32
    removeTree(widePath(root_));
#else
    // Folders a test made unreadable or read-only would stop the removal.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    fs::remove_all(root_, ec);
#endif
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return sub(root_, rel); }

 private:
  std::string root_;
};

inline model::Moment at(int64_t seconds, int32_t nanos = 0) { return {seconds, nanos, 0}; }

// The system's own text for a few errors the tests expect.
enum class Why { NoFile, NoFolder, DirNotEmpty, NotADir };
inline std::string why(Why w) {
#ifdef _WIN32
  const DWORD codes[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_DIR_NOT_EMPTY,
                         ERROR_DIRECTORY};
  return win::winError("", codes[static_cast<int>(w)]).message().substr(2);
#else
  const int codes[] = {ENOENT, ENOENT, ENOTEMPTY, ENOTDIR};
  return velmorin::errnoText(codes[static_cast<int>(w)]);
#endif
}

#ifdef _WIN32
inline model::Moment momentOf(const FILETIME& t) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  return at(ticks / 10'000'000 - 11'644'473'600, static_cast<int32_t>(ticks % 10'000'000) * 100);
}

inline FILETIME fileTimeOf(const model::Moment& m) {
  const auto ticks =
      static_cast<uint64_t>((m.unixSeconds + 11'644'473'600) * 10'000'000 + m.nanos / 100);
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Makes every missing folder above the file at wide.
inline void makeParents(const std::wstring& wide) {
  for (size_t i = wide.find(L'\\', 7); i != std::wstring::npos; i = wide.find(L'\\', i + 1)) {
    CreateDirectoryW(wide.substr(0, i).c_str(), nullptr);
  }
}

// Writes content to path (parents made), then sets both times when `mtime` is given.
inline void writeFile(const std::string& path, const std::string& content,
                      std::optional<model::Moment> mtime = std::nullopt) {
  const std::wstring w = widePath(path);
  makeParents(w);
  HANDLE h = CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
  DWORD n = 0;
  WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &n, nullptr);
  if (mtime) {
    const FILETIME t = fileTimeOf(*mtime);
    SetFileTime(h, nullptr, &t, &t);
  }
  CloseHandle(h);
}

inline std::string readFile(const std::string& path) {
  HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  return out;
}

inline bool exists(const std::string& path) {
  return GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline WIN32_FILE_ATTRIBUTE_DATA attributesOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  GetFileAttributesExW(widePath(path).c_str(), GetFileExInfoStandard, &d);
  return d;
}

inline model::Moment mtimeOf(const std::string& path) {
  return momentOf(attributesOf(path).ftLastWriteTime);
}

inline model::Moment atimeOf(const std::string& path) {
  return momentOf(attributesOf(path).ftLastAccessTime);
}

// A moment as a file keeps it: cut to 100 ns.
inline model::Moment onDisk(model::Moment m) {
  m.nanos -= m.nanos % 100;
  return m;
}
#else
// Writes content to path (parents made), then sets both times when `mtime` is given.
inline void writeFile(const std::string& path, const std::string& content,
                      std::optional<model::Moment> mtime = std::nullopt) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  if (mtime) {
    const timespec t{static_cast<time_t>(mtime->unixSeconds), mtime->nanos};
    const timespec times[2] = {t, t};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

inline model::Moment mtimeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return at(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
}

inline model::Moment atimeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return at(st.st_atim.tv_sec, static_cast<int32_t>(st.st_atim.tv_nsec));
}

// A moment as a file keeps it: to the nanosecond.
inline model::Moment onDisk(model::Moment m) { return m; }
#endif

// Content of `size` bytes that differs from position to position.
inline std::string pattern(size_t size, char seed = 'a') {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + (i * 7 + i / 4096) % 23);
  return s;
}

#ifndef _WIN32
// Runs fn on a thread of its own without the capabilities that let root ignore permission
// bits, so that a mode-000 folder is unreadable even when the tests run as root. Returns
// false when fn could not run that way.
inline bool withoutPermissionOverride(const std::function<void()>& fn) {
  bool ran = false;
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~drop;
    if (::syscall(SYS_capset, &header, data) != 0) return;
    ran = true;
    fn();
  }).join();
  return ran;
}
#endif

}  // namespace velmorin::copier::testing
