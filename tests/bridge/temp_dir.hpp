#pragma once
// A fresh folder under the temporary directory ($TMPDIR on Linux, which the test scripts
// point at a sandbox; the user's temporary folder on Windows), for the tests' small real
// fixtures, as a path made from its UTF-8 text.
#include <filesystem>
#include <string_view>

#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::bridge::testing {

using velmorin::testing::pathOf;
using velmorin::testing::textOf;

inline std::filesystem::path makeTempDir(std::string_view prefix) {
  return pathOf(velmorin::testing::makeTempFolder(prefix));
}

}  // namespace velmorin::bridge::testing
