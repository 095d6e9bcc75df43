#pragma once
// The shell call behind OpenFolder on Windows, with the call given, so that tests can hand
// it a stand-in for ShellExecuteW and no folder is ever shown by them.
#include <windows.h>

#include <string_view>

#include "base/error.hpp"

namespace velmorin::platform {

// ShellExecuteW's shape: a value above 32 is success, anything else the shell's error code.
using ShellExecuteFunc = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// Asks `shellExecute` to "open" the folder at `path` (UTF-8), shown normally. Fails for a
// path that is not UTF-8 or when the shell answers with an error code.
Status openFolderWith(std::string_view path, ShellExecuteFunc shellExecute);

}  // namespace velmorin::platform
