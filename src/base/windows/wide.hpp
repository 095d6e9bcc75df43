#pragma once
// Conversions between the program's UTF-8 text and the UTF-16 of the Windows API, paths
// in the form that lifts the 260-character limit, and the text of a Windows error code.
// Never build a std::filesystem::path from narrow text on Windows: mingw's library reads it
// in the ANSI code page, which garbles every name outside it.
#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::win {

// Fails on text that is not valid UTF-8.
Result<std::wstring> toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// An absolute path for the wide file API: '/' becomes '\\', and a drive path (C:\…) or a
// share (\\server\share\…) gets the \\?\ prefix (\\?\UNC\server\share\… for a share), which
// lifts the 260-character limit; "." and ".." must already be gone. Any other text is only
// widened.
Result<std::wstring> toWidePath(std::string_view utf8);

// "<what>: <the system's message for code>".
Error winError(std::string_view what, DWORD code);

// One argument of a command line as CommandLineToArgvW and the C runtime read it back:
// quoted when it holds white space or a quote, backslashes doubled where they precede a quote.
std::wstring quoteArgument(std::wstring_view arg);

}  // namespace velmorin::win
