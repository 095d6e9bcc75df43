#pragma once
// The names Windows' ordinary rules refuse. A long path ("\\?\…") passes them to the file
// system unchecked, which then makes entries that Explorer can neither open nor delete
// ("CON", "trail.") or writes an alternate data stream ("a.txt:evil"). Pure: tested on every
// host, used where the host is Windows.
#include <string_view>

namespace velmorin::copier {

// Whether one path element may name a file or folder on Windows: not empty, no control
// character, none of < > : " | ? * / \, no trailing dot or space, and not a device name
// (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 in any letter case, with or without an
// extension, spaces before the extension ignored).
bool windowsHoldsName(std::string_view name);

}  // namespace velmorin::copier
