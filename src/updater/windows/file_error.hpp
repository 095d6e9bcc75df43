#pragma once
// A failed Windows call on a file, as the updater tells it: "<what> <path>: <reason>", the
// reason being the system's for the calling thread's last error. Call it before anything
// else can change that error (closing a handle may).
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "base/error.hpp"
#include "base/path_text.hpp"

namespace velmorin::updater {

inline Error lastFileError(std::string_view what, const std::filesystem::path& file) {
  const std::error_code ec(static_cast<int>(::GetLastError()), std::system_category());
  return Error(std::string(what) + " " + base::pathText(file) + ": " + ec.message());
}

}  // namespace velmorin::updater
