#pragma once
// Opening the shell's private files on Windows: never through a link, never anything but a
// file on disk, and a new file gets an access list that names the user alone.
#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::shell {

// CreateFileW of `path` with `access` and `disposition`, sharing read, write and delete (so
// that instance.json can be replaced while a later start reads it). The handle is returned
// only when it is open on a regular file; nothing is left open otherwise. Errors read
// "<op> <path>: <reason>", or "<op> <path>: not a regular file".
Result<HANDLE> openRegularFile(const std::string& path, DWORD access, DWORD disposition,
                               std::string_view op);

// Gives the open file the access list that lets the user alone in (a file that existed
// before may have had another).
Status makePrivate(HANDLE file, const std::string& path, std::string_view op);

}  // namespace velmorin::shell
