#pragma once
// The hand-over: a script in the working folder that outlives the program. It waits until
// the program's process has ended, copies the unpacked files over the program folder,
// starts the program again and deletes its whole working folder, itself included. Errors
// inside it are not reported.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace velmorin::updater {

struct HandOverPlan {
  std::filesystem::path workDir;     // the script is written here
  std::filesystem::path filesDir;    // the unpacked package
  std::filesystem::path executable;  // the program; its folder receives the files
  int64_t pid = 0;                   // the process to wait for
};

// Writes the script ("update.sh" on Linux, "update.bat" on Windows; 0644, replacing an
// earlier one) and returns the command that runs it. No path is ever parsed by a shell:
// on Linux they reach the script as arguments. On failure a partial script may stay.
Result<std::vector<std::string>> writeHandOver(const HandOverPlan& plan);

}  // namespace velmorin::updater
