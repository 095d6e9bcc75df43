#pragma once
// Starting the program when the user signs in. The entry named `name` starts the running
// executable, by its absolute path and with no arguments; it is replaced atomically, so a
// half-written entry never exists. Linux: the XDG autostart file
// "<config home>/autostart/<name in lower case>.desktop". Windows: the string value `name`
// under HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::platform {

// Creates or overwrites the entry when `enable`, else removes it (an absent entry is
// success). On failure the previous entry, or its absence, is left as it was.
Status SetAutoStart(std::string_view name, bool enable);

// The absolute path of the running executable, as the operating system reports it.
Result<std::string> executablePath();

}  // namespace velmorin::platform
