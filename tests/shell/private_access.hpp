#pragma once
// Whether a file can be opened by its user alone: mode 0600 on Linux; on Windows an access
// list that is protected from the folder's and allows the user and nobody else.
#include <string>

#ifdef _WIN32
#include <windows.h>
// aclapi.h and sddl.h need the types of windows.h.
#include <aclapi.h>
#include <sddl.h>

#include "base/windows/wide.hpp"
#else
#include <sys/stat.h>
#endif

namespace velmorin::shell {

#ifdef _WIN32
inline bool onlyTheUserMayOpen(const std::string& path) {
  auto wide = win::toWidePath(path);
  if (!wide) return false;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(wide->c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
    return false;
  }
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  unsigned char buf[256];
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, buf, sizeof buf, &size);
  CloseHandle(token);
  const PSID user = reinterpret_cast<TOKEN_USER*>(buf)->User.Sid;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  bool onlyUser = dacl != nullptr && dacl->AceCount == 1 && (control & SE_DACL_PROTECTED);
  if (onlyUser) {
    void* ace = nullptr;
    onlyUser = GetAce(dacl, 0, &ace) &&
               static_cast<ACE_HEADER*>(ace)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
               EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, user);
  }
  LocalFree(sd);
  return onlyUser;
}

// Whether the file system under `dir` keeps the access lists the program gives its files.
// Wine does not (checked: it answers with a list made from the Unix mode bits), so there
// the private files cannot be shown private.
inline bool accessListsAreKept(const std::string& dir) {
  const std::string probe = dir + "/access-probe";
  auto wide = win::toWidePath(probe);
  if (!wide) return false;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1,
                                                            &sd, nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES sa{sizeof sa, sd, FALSE};
  HANDLE h = CreateFileW(wide->c_str(), GENERIC_WRITE, 0, &sa, CREATE_ALWAYS, 0, nullptr);
  LocalFree(sd);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR got = nullptr;
  bool kept = false;
  if (GetNamedSecurityInfoW(wide->c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &got) == ERROR_SUCCESS) {
    kept = dacl != nullptr && dacl->AceCount == 1;
    LocalFree(got);
  }
  DeleteFileW(wide->c_str());
  return kept;
}
#else
inline bool accessListsAreKept(const std::string&) { return true; }

inline bool onlyTheUserMayOpen(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600;
}
#endif

}  // namespace velmorin::shell
