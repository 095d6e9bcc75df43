// Windows file operations: UTF-8 paths widened for the wide API, texts from the system's
// own messages. Compiled only for Windows.
#include <windows.h>

#include "store/files.hpp"

namespace velmorin::store {
namespace {

// Its address is the mark, not its value: opError and errNotExist hand the same pointer to
// Error::sentinel.
constexpr char kNotExistTag = 0;

// Sized by a first call and filled by a second. The length is passed explicitly, so no terminator
// is counted in n. Empty input returns early because the API treats a zero length as an error.
std::wstring widen(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string systemText(DWORD code) {
  wchar_t* buf = nullptr;
  // The system allocates buf, so it has to go back through LocalFree. Inserts are ignored because
  // no arguments are passed for a message's placeholders.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::string out;
  if (n > 0 && buf != nullptr) {
    const int len = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<size_t>(len));
    WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), len, nullptr, nullptr);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  }
  if (buf != nullptr) LocalFree(buf);
  // A code without a system message still gives a text: 12345 would become "error 12345".
  if (out.empty()) out = "error " + std::to_string(code);
  return out;
}

Error opError(std::string_view op, const std::string& path, DWORD code) {
  std::string text = std::string(op) + ' ' + path + ": " + systemText(code);
  // A missing parent folder counts as a missing file too.
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    return Error::sentinel(&kNotExistTag, std::move(text));
  }
  return Error(std::move(text));
}

bool isDir(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

class HandleReader final : public FileReader {
 public:
  // Takes over h; the destructor closes it, hence no copying.
  HandleReader(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~HandleReader() override { CloseHandle(h_); }
  HandleReader(const HandleReader&) = delete;
  HandleReader& operator=(const HandleReader&) = delete;

  Result<size_t> read(char* buf, size_t cap) override {
    DWORD got = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB; a larger cap just gets a
    // short read. At the end of the file the result is 0.
    const DWORD want = cap > 1u << 30 ? 1u << 30 : static_cast<DWORD>(cap);
    if (!ReadFile(h_, buf, want, &got, nullptr)) return fail(opError("read", path_, GetLastError()));
    return static_cast<size_t>(got);
  }

 private:
  HANDLE h_;
  std::string path_;
};

}  // namespace

const Error& errNotExist() {
  static const Error e = Error::sentinel(&kNotExistTag, "file does not exist");
  return e;
}

Status makeDirs(const std::string& dir) {
  if (dir.empty() || isDir(widen(dir))) return {};
  const auto sep = dir.find_last_of("\\/");
  // Parents come first: for "C:\a\b" the call for "C:\a" runs before "b" is created. There the
  // character before the separator is ':', so the recursion stops short of the drive.
  if (sep != std::string::npos && sep > 0 && dir[sep - 1] != ':') {
    if (auto st = makeDirs(dir.substr(0, sep)); !st) return st;
  }
  if (CreateDirectoryW(widen(dir).c_str(), nullptr)) return {};
  const DWORD code = GetLastError();
  // Another process may have created the folder since the check above; a plain file of that name
  // stays an error.
  if (code == ERROR_ALREADY_EXISTS && isDir(widen(dir))) return {};
  return fail(opError("mkdir", dir, code));
}

Result<std::unique_ptr<FileReader>> openForReading(const std::string& path) {
  // Sharing everything lets others write, rename or delete the file while it is being read.
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(opError("open", path, GetLastError()));
  return std::make_unique<HandleReader>(h, path);
}

Status writeFile(const std::string& path, std::span<const std::string_view> pieces) {
  // Empties an existing file; with no sharing, nobody else can open it until the handle is closed.
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(opError("open", path, GetLastError()));
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const DWORD want = piece.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(piece.size());
      DWORD wrote = 0;
      if (!WriteFile(h, piece.data(), want, &wrote, nullptr)) {
        // Saved first, as CloseHandle may overwrite the last error.
        const DWORD code = GetLastError();
        CloseHandle(h);
        return fail(opError("write", path, code));
      }
      // Only what was written is dropped, so a short write goes on from there; a 3 GiB piece takes
      // at least three rounds.
      piece.remove_prefix(wrote);
    }
  }
  if (!CloseHandle(h)) return fail(opError("close", path, GetLastError()));
  return {};
}

Status renameReplace(const std::string& from, const std::string& to) {
  if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
  // Built without opError, so a missing source does not carry the not-exist mark here.
  return fail(Error("rename " + from + " " + to + ": " + systemText(GetLastError())));
}

// An empty dir gives the bare name, and a trailing separator of either kind is not doubled.
std::string joinPath(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out.push_back('\\');
  out.append(name);
  return out;
}

}  // namespace velmorin::store
