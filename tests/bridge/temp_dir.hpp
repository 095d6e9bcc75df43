#pragma once
// A fresh folder under the temporary directory ($TMPDIR, which the test scripts point at
// a sandbox), for the tests' small real fixtures.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace velmorin::bridge::testing {

inline std::filesystem::path makeTempDir(std::string_view prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

}  // namespace velmorin::bridge::testing
