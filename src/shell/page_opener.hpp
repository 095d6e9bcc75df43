#pragma once
// Opens the page in the system browser (xdg-open on Linux, ShellExecuteW on Windows). The
// address carries the token, and command lines are readable by every user of the computer,
// so the browser is handed a small file instead, readable by the user only, that forwards
// it to the address.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::shell {

inline constexpr std::string_view kOpenFile = "open.html";

// The address printed at start and opened in the browser.
std::string pageAddress(int port, std::string_view token);

// Writes `dir`/open.html (readable by the user only) and hands it to the browser. Fails
// when the file cannot be written or the browser cannot be started.
Status openPageInBrowser(const std::string& dir, int port, std::string_view token);

// "file://" and the path with every byte outside the unreserved set percent-encoded.
std::string fileUrl(std::string_view path);

}  // namespace velmorin::shell
