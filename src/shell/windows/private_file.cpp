/*
 * Reads and writes small private files whose access list names the current user alone. Reading and
 * writing both start in openRegularFile, which hands out a handle only after checking what was
 * really opened; from then on the caller closes it. Writing also passes through makePrivate before
 * any text goes in. Failures travel back as errors that carry the operation and the path.
 */
#include "shell/private_file.hpp"

#include <windows.h>
// aclapi.h and sddl.h need the types of windows.h.
#include <aclapi.h>
#include <sddl.h>

#include <memory>

#include "base/files.hpp"
#include "base/windows/wide.hpp"
#include "shell/windows/regular_file.hpp"

namespace velmorin::shell {

namespace {

struct LocalFreer {
  void operator()(void* p) const { LocalFree(p); }
};
using LocalPtr = std::unique_ptr<void, LocalFreer>;

// "D:P(A;;FA;;;<the user's SID>)": full access for the user, nothing inherited from the
// folder, nobody else.
Result<LocalPtr> privateDescriptor() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return fail(win::winError("OpenProcessToken", GetLastError()));
  }
  DWORD size = 0;
  // Without a buffer this call is expected to fail and only reports the size needed; the second
  // call fills the buffer.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  auto buf = std::make_unique<unsigned char[]>(size);
  const bool ok = GetTokenInformation(token, TokenUser, buf.get(), size, &size) != 0;
  // Taken before CloseHandle, which may change it.
  const DWORD err = GetLastError();
  CloseHandle(token);
  if (!ok) return fail(win::winError("GetTokenInformation", err));
  wchar_t* sidText = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf.get())->User.Sid, &sidText)) {
    return fail(win::winError("ConvertSidToStringSidW", GetLastError()));
  }
  LocalPtr sid(sidText);
  const std::wstring sddl = std::wstring(L"D:P(A;;FA;;;") + sidText + L")";
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &sd,
                                                            nullptr)) {
    return fail(
        win::winError("ConvertStringSecurityDescriptorToSecurityDescriptorW", GetLastError()));
  }
  return LocalPtr(sd);
}

Error failureOf(std::string_view op, const std::string& path, DWORD code) {
  return win::winError(std::string(op) + " " + path, code);
}

}  // namespace

Result<HANDLE> openRegularFile(const std::string& path, DWORD access, DWORD disposition,
                               std::string_view op) {
  const std::string what = std::string(op) + " " + path;
  auto wide = win::toWidePath(path);
  if (!wide) return fail(Error::wrap(what + ": ", wide.error()));
  auto sd = privateDescriptor();
  if (!sd) return fail(Error::wrap(what + ": ", sd.error()));
  // The descriptor counts only when the call creates the file, and must live until CreateFileW
  // returns. FALSE keeps child processes from inheriting the handle.
  SECURITY_ATTRIBUTES sa{sizeof sa, sd->get(), FALSE};
  // The link itself is opened, never what it points to; a new file gets the access list.
  const HANDLE h =
      CreateFileW(wide->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &sa, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(failureOf(op, path, GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  // Asks the open handle and not the path, so the answer is about the very object returned, even
  // if the name has since moved to another.
  const bool known = GetFileInformationByHandle(h, &info) != 0;
  const DWORD err = known ? 0 : GetLastError();
  const bool regular =
      known && GetFileType(h) == FILE_TYPE_DISK &&
      !(info.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
  if (regular) return h;
  CloseHandle(h);
  if (!known) return fail(failureOf(op, path, err));
  return fail(what + ": not a regular file");
}

Status makePrivate(HANDLE file, const std::string& path, std::string_view op) {
  auto sd = privateDescriptor();
  if (!sd) return fail(Error::wrap(std::string(op) + " " + path + ": ", sd.error()));
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  // `dacl` points into `sd`: it is not freed by itself, and `sd` must last until SetSecurityInfo
  // is done.
  GetSecurityDescriptorDacl(sd->get(), &present, &dacl, &defaulted);
  // Needs a handle opened with WRITE_DAC. The nulls leave owner, group and audit list as they are;
  // the error is the return value, not GetLastError.
  const DWORD err = SetSecurityInfo(file, SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr);
  if (err != ERROR_SUCCESS) return fail(failureOf(op, path, err));
  return {};
}

Status writePrivateFile(const std::string& path, std::string_view text) {
  auto h = openRegularFile(path, GENERIC_WRITE | WRITE_DAC, CREATE_ALWAYS, "write");
  if (!h) return fail(h.error());
  // CREATE_ALWAYS empties an existing file but leaves its old access list, so the list is replaced
  // before the first byte of text.
  Status result = makePrivate(*h, path, "write");
  // WriteFile may take less than asked, so each turn goes on from `done`. An empty text leaves an
  // empty file; a failure midway leaves the part already written.
  for (size_t done = 0; result && done < text.size();) {
    DWORD n = 0;
    if (!WriteFile(*h, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr)) {
      result = fail(failureOf("write", path, GetLastError()));
    } else {
      done += n;
    }
  }
  CloseHandle(*h);
  return result;
}

Result<std::string> readPrivateFile(const std::string& path) {
  auto h = openRegularFile(path, GENERIC_READ, OPEN_EXISTING, "read");
  if (!h) return fail(h.error());
  std::string text;
  char buf[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(*h, buf, sizeof buf, &n, nullptr)) {
      const DWORD err = GetLastError();
      CloseHandle(*h);
      return fail(failureOf("read", path, err));
    }
    // A read that succeeds with 0 bytes marks the end of the file.
    if (n == 0) break;
    text.append(buf, n);
  }
  CloseHandle(*h);
  return text;
}

void removePrivateFile(const std::string& path) { base::removeIfRegular(path); }

}  // namespace velmorin::shell
