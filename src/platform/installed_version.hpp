#pragma once
// The version the system's list of installed programs shows for this program. An update
// replaces the program's files, never the installer's entry, so the program tells the entry
// its own version at every start. Windows: the value "DisplayVersion" of
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\<name>, set only
// when that entry exists and its "InstallLocation" is the running executable's folder (a
// copy of the program elsewhere leaves the installed one's entry alone). Linux: nothing.
#include <string_view>

#include "base/error.hpp"

namespace velmorin::platform {

// Success also when there is no entry, or it belongs to another copy of the program.
Status SetInstalledVersion(std::string_view name, std::string_view version);

}  // namespace velmorin::platform
