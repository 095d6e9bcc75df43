#pragma once
// Conversions between the program's UTF-8 text and the UTF-16 of the Windows API, and
// the text of a Windows error code.
#include <windows.h>

#include <string>
#include <string_view>

#include "model/error.hpp"

namespace velmorin::platform::win {

// Fails on text that is not valid UTF-8.
Result<std::wstring> toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// "<what>: <the system's message for code>".
Error winError(std::string_view what, DWORD code);

}  // namespace velmorin::platform::win
