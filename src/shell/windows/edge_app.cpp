/*
 * Looks up Edge's program path in the registry, builds the command line for its app window and
 * starts the process. A root whose value cannot be read or names no existing file is passed over
 * for the next one. The process handles are closed at once, so nothing here tracks the browser
 * afterwards.
 */
#include "shell/windows/edge_app.hpp"

#include <algorithm>

#include "base/windows/wide.hpp"

namespace velmorin::shell::windows {

std::optional<std::wstring> findEdgeUnder(std::span<const HKEY> roots) {
  for (HKEY root : roots) {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
      // In and out: the buffer's size goes in, the value's size comes back, so it is set afresh
      // each round.
      DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
      const LSTATUS s =
          RegGetValueW(root, kEdgeAppPath, nullptr, RRF_RT_REG_SZ, nullptr, value.data(), &bytes);
      if (s == ERROR_MORE_DATA) {
        // Here bytes holds the size needed: 600 bytes give 300 characters and one spare.
        value.resize(bytes / sizeof(wchar_t) + 1);
        continue;
      }
      if (s != ERROR_SUCCESS) {
        value.clear();
        break;
      }
      // The size returned counts the terminating zero, which would hide a closing quote from the
      // test below.
      value.resize(bytes / sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      break;
    }
    // Some installers write the path within quotes.
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.empty()) continue;
    const DWORD attributes = GetFileAttributesW(value.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> findEdge() {
  const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  return findEdgeUnder(roots);
}

std::wstring edgeCommandLine(const std::wstring& edge, std::string_view address,
                             const std::wstring& profile) {
  // The address is ASCII: the loopback address, a port and a token of hex digits.
  std::wstring app = L"--app=" + std::wstring(address.begin(), address.end());
  // The program's own name is read up to its closing quote, with no escapes: a path holds
  // no quote.
  return L"\"" + edge + L"\" " + win::quoteArgument(app) + L" " +
         win::quoteArgument(L"--user-data-dir=" + profile);
}

std::wstring edgeProfileFolder(std::string_view dataDir) {
  auto wide = win::toWide(dataDir);
  std::wstring folder = wide ? *wide : std::wstring();
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  // With D:/data/ the folder is D:\data by now, and the result D:\data\edge.
  return folder + L"\\edge";
}

Status startEdge(const std::wstring& edge, std::string_view address, const std::wstring& profile) {
  // CreateProcessW may write into the command line, so it gets a buffer that can be changed.
  std::wstring line = edgeCommandLine(edge, address, profile);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(edge.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return fail(win::winError("start Edge " + win::toUtf8(edge), GetLastError()));
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

}  // namespace velmorin::shell::windows
