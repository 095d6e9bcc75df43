#pragma once
// A fresh folder under the temporary directory ($TMPDIR on Linux, which the test scripts
// point at a sandbox; the user's temporary folder on Windows), for the tests' small real
// fixtures.
#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_folder.hpp"

namespace velmorin::bridge::testing {

// A path from the program's UTF-8 text; narrow text would be read in the ANSI code page
// on Windows.
inline std::filesystem::path pathOf(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The path's UTF-8 text, as the program's interfaces take it.
inline std::string utf8Of(const std::filesystem::path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

inline std::filesystem::path makeTempDir(std::string_view prefix) {
  return pathOf(velmorin::testing::makeTempFolder(prefix));
}

}  // namespace velmorin::bridge::testing
