// The stores' file operations on the wide Windows API: UTF-8 paths widened (and given the
// long-path prefix) at each call, texts from the system's own messages. Compiled only for
// Windows.
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/windows/wide.hpp"

namespace velmorin::base {
namespace {

// Gives "<op> <path>: <system text>", such as "open C:\a.txt: ...". A missing file and a missing
// parent directory both become the not-exist error with that same text, so callers can tell
// absence from other failures.
Error opError(std::string_view op, const std::string& path, DWORD code) {
  std::string what(op);
  what += ' ';
  what += path;
  Error e = win::winError(what, code);
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    return notExistError(e.message());
  }
  return e;
}

// False also when the attributes can't be read. INVALID_FILE_ATTRIBUTES has every bit set, so
// without the first test a missing path would pass as a directory.
bool isDir(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The largest piece one ReadFile or WriteFile call is given.
constexpr DWORD kMaxIo = 1u << 30;

// Owns the handle from construction until its destructor closes it. Copying is deleted because two
// owners would close the same handle twice.
class HandleReader final : public FileReader {
 public:
  HandleReader(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~HandleReader() override { CloseHandle(h_); }
  HandleReader(const HandleReader&) = delete;
  HandleReader& operator=(const HandleReader&) = delete;

  // Continues from the handle's current position and may return less than cap; 0 for a non-zero
  // cap means the end of the file.
  Result<size_t> read(char* buf, size_t cap) override {
    DWORD got = 0;
    // ReadFile takes a 32-bit count: a cap of exactly 4 GiB would be cast to 0 and look like the
    // end of the file, so each call asks for at most 1 GiB.
    const DWORD want = cap > kMaxIo ? kMaxIo : static_cast<DWORD>(cap);
    if (!ReadFile(h_, buf, want, &got, nullptr))
      return fail(opError("read", path_, GetLastError()));
    return static_cast<size_t>(got);
  }

  // This moves the handle's position too, so a later read() continues after the bytes read here.
  Result<size_t> readAt(char* buf, size_t cap, uint64_t offset) override {
    // On a handle opened for plain reads the offset given is where this one read begins.
    OVERLAPPED at{};
    // The 64-bit offset goes in as two halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = cap > kMaxIo ? kMaxIo : static_cast<DWORD>(cap);
    if (!ReadFile(h_, buf, want, &got, &at)) {
      const DWORD code = GetLastError();
      // With an explicit offset, reading at or past the end is a failure with this code, not a
      // success with no bytes; callers get the same 0 as from read().
      if (code == ERROR_HANDLE_EOF) return size_t{0};
      return fail(opError("read", path_, code));
    }
    return static_cast<size_t>(got);
  }

  Result<uint64_t> size() override {
    LARGE_INTEGER n{};
    if (!GetFileSizeEx(h_, &n)) return fail(opError("stat", path_, GetLastError()));
    return static_cast<uint64_t>(n.QuadPart);
  }

 private:
  HANDLE h_;
  std::string path_;
};

// Writes the pieces through h, in order, and closes it; h is closed when a write fails too,
// and what was written by then stays.
Status writeAndClose(HANDLE h, const std::string& path, std::span<const std::string_view> pieces) {
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      // A piece above the limit goes out in several calls: 3 GiB takes at least three.
      const DWORD want = piece.size() > kMaxIo ? kMaxIo : static_cast<DWORD>(piece.size());
      DWORD wrote = 0;
      if (!WriteFile(h, piece.data(), want, &wrote, nullptr)) {
        // Saved before CloseHandle, which may replace the thread's last error.
        const DWORD code = GetLastError();
        CloseHandle(h);
        return fail(opError("write", path, code));
      }
      // Advances by what was written, not by what was asked, so a short write goes on where it
      // stopped.
      piece.remove_prefix(wrote);
    }
  }
  if (!CloseHandle(h)) return fail(opError("close", path, GetLastError()));
  return {};
}

}  // namespace

// Succeeds without touching the path; its access rights stay as they are.
Status makePrivate(const std::string&) { return {}; }

// Creates the directory and its missing parents by recursion, and succeeds if it is already there.
// For C:\a\b with neither level present, it first calls itself for C:\a, which stops at the drive,
// creates that, then creates C:\a\b.
Status makeDirs(const std::string& dir) {
  if (dir.empty()) return {};
  auto wide = win::toWidePath(dir);
  if (!wide) return std::unexpected(wide.error());
  if (isDir(*wide)) return {};
  // The parent first, unless it is a drive's root ("C:") or the start of a share.
  const auto sep = dir.find_last_of("\\/");
  // In "C:\a" the separator follows ':', and in "\\server" it follows another separator, so
  // neither asks for a parent. At index 0 there is nothing before it to create.
  if (sep != std::string::npos && sep > 0 && dir[sep - 1] != ':' && dir[sep - 1] != '\\' &&
      dir[sep - 1] != '/') {
    if (auto st = makeDirs(dir.substr(0, sep)); !st) return st;
  }
  if (CreateDirectoryW(wide->c_str(), nullptr)) return {};
  const DWORD code = GetLastError();
  // A plain file of that name gives the same code, so only a directory counts as success.
  if (code == ERROR_ALREADY_EXISTS && isDir(*wide)) return {};  // made meanwhile by someone else
  return fail(opError("mkdir", dir, code));
}

Result<std::unique_ptr<FileReader>> openForReading(const std::string& path) {
  auto wide = win::toWidePath(path);
  if (!wide) return std::unexpected(wide.error());
  // Others may read, write, rename or delete it meanwhile: the rename that replaces the
  // file is never refused because of this reader.
  HANDLE h = CreateFileW(wide->c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The last error is read at once, before anything else can change it. On success the reader
  // takes over the handle.
  if (h == INVALID_HANDLE_VALUE) return fail(opError("open", path, GetLastError()));
  return std::make_unique<HandleReader>(h, path);
}

// Writes in place: an existing file is emptied on opening, so a later failure leaves it cut short.
// Share mode 0 keeps others from opening it until it is closed.
Status writeFile(const std::string& path, std::span<const std::string_view> pieces) {
  auto wide = win::toWidePath(path);
  if (!wide) return std::unexpected(wide.error());
  HANDLE h = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(opError("open", path, GetLastError()));
  return writeAndClose(h, path, pieces);
}

// Creates the file when it is missing. While it is open here, others may open it for reading but
// not for writing.
Status appendFile(const std::string& path, std::string_view data) {
  auto wide = win::toWidePath(path);
  if (!wide) return std::unexpected(wide.error());
  // FILE_APPEND_DATA alone: every write goes to the end, whatever else has the file open.
  HANDLE h = CreateFileW(wide->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(opError("open", path, GetLastError()));
  // The span points at the local parameter, which is enough because writeAndClose finishes before
  // this returns.
  return writeAndClose(h, path, std::span<const std::string_view>(&data, 1));
}

// The caller's `what` is the whole context of a failed move: neither path is added, and a missing
// source is not turned into the not-exist error. A move to another volume fails, since copying is
// not allowed by the flags.
Status renameReplace(const std::string& from, const std::string& to, std::string_view what) {
  auto wideFrom = win::toWidePath(from);
  if (!wideFrom) return std::unexpected(wideFrom.error());
  auto wideTo = win::toWidePath(to);
  if (!wideTo) return std::unexpected(wideTo.error());
  if (MoveFileExW(wideFrom->c_str(), wideTo->c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  return fail(win::winError(what, GetLastError()));
}

Status renameNoReplace(const std::string& from, const std::string& to) {
  auto wideFrom = win::toWidePath(from);
  if (!wideFrom) return std::unexpected(wideFrom.error());
  auto wideTo = win::toWidePath(to);
  if (!wideTo) return std::unexpected(wideTo.error());
  // Without the replace flag the system itself refuses an existing target, so no separate check
  // leaves a gap in which one could appear.
  if (MoveFileExW(wideFrom->c_str(), wideTo->c_str(), 0)) return {};
  const DWORD code = GetLastError();
  const std::string what = "rename " + from + " " + to;
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
    // Wraps errExists so that callers can tell a taken name from other failures.
    return fail(Error::wrap(what + ": ", errExists()));
  }
  return fail(win::winError(what, code));
}

// Returns bare names, subdirectories included, in the order the file system gives them; nothing is
// sorted.
Result<std::vector<std::string>> listNames(const std::string& dir) {
  auto wide = win::toWidePath(joinPath(dir, "*"));
  if (!wide) return std::unexpected(wide.error());
  WIN32_FIND_DATAW found{};
  HANDLE h =
      FindFirstFileExW(wide->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return fail(opError("list", dir, GetLastError()));
  std::vector<std::string> names;
  DWORD code = 0;
  for (;;) {
    const std::wstring_view name = found.cFileName;
    // The first entry came with FindFirstFileExW, so it is handled before the search is advanced.
    if (name != L"." && name != L"..") names.push_back(win::toUtf8(name));
    if (!FindNextFileW(h, &found)) {
      code = GetLastError();
      break;
    }
  }
  FindClose(h);
  // Only this code means the listing is complete. Any other is reported, and the names gathered so
  // far are dropped rather than passed off as the whole directory.
  if (code != ERROR_NO_MORE_FILES) return fail(opError("list", dir, code));
  return names;
}

// A missing file is a failure here, reported as the not-exist error.
Status removeFile(const std::string& path) {
  auto wide = win::toWidePath(path);
  if (!wide) return std::unexpected(wide.error());
  if (DeleteFileW(wide->c_str())) return {};
  return fail(opError("remove", path, GetLastError()));
}

// Best effort: every failure is silent, so callers can't learn whether the file is gone.
// Directories, devices and reparse points such as symbolic links are left alone.
void removeIfRegular(const std::string& path) {
  auto wide = win::toWidePath(path);
  if (!wide) return;
  const DWORD attributes = GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes &
      (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    return;
  }
  DeleteFileW(wide->c_str());
}

}  // namespace velmorin::base
