#pragma once
// A temporary folder for one test, removed with everything in it afterwards, seen as a
// std::filesystem::path, with helpers to put executable scripts into it (POSIX) and read
// back what they wrote. Paths are made from UTF-8 through pathOf, so Chinese names survive
// on Windows.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/environment.hpp"
#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::testing {

class Scratch {
 public:
  Scratch() : dir_(pathOf(folder_.path())) {}

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / pathOf(name); }

  // Writes an executable shell script `name` with the given body under "#!/bin/sh".
  std::filesystem::path script(const std::string& name, const std::string& body) const {
    auto path = dir_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

 private:
  TempDir folder_;
  std::filesystem::path dir_;
};

}  // namespace velmorin::testing
