#pragma once
// The page's window on Windows: the system's Edge in app mode (a window of its own, no
// address bar, titled by the page), with a profile folder of Velmorin's own so that it is a
// browser process of its own. Edge is found through the App Paths key that its installer
// writes. Compiled only for Windows.
#include <windows.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::shell::windows {

// Where App Paths names Edge, below a registry root.
inline constexpr const wchar_t* kEdgeAppPath =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

// The program named by the default value of kEdgeAppPath under the first of `roots` that
// names an existing file; empty when none does.
std::optional<std::wstring> findEdgeUnder(std::span<const HKEY> roots);
// findEdgeUnder HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE.
std::optional<std::wstring> findEdge();

// "<edge>" --app=<address> --user-data-dir=<profile>, each part quoted as needed.
std::wstring edgeCommandLine(const std::wstring& edge, std::string_view address,
                             const std::wstring& profile);

// The profile folder under the data folder, with backslashes.
std::wstring edgeProfileFolder(std::string_view dataDir);

// Starts Edge on the address without waiting for it; its window shows normally. Fails when
// it cannot be started.
Status startEdge(const std::wstring& edge, std::string_view address, const std::wstring& profile);

}  // namespace velmorin::shell::windows
