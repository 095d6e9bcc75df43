#pragma once
// A temporary folder for one test, removed with everything in it afterwards, helpers to put
// executable scripts into it (POSIX) and read back what they wrote, and environment
// overrides. Paths are made from UTF-8 through pathOf, so Chinese names survive on Windows.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "store/temp_dir.hpp"
#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::testing {

class Scratch {
 public:
  Scratch() : dir_(pathOf(makeTempFolder("velmorin-test"))) {}
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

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
  std::filesystem::path dir_;
};

// Sets an environment variable for the life of the object, then puts the old value back.
class EnvOverride {
 public:
  EnvOverride(const char* name, const std::string& value) : env_(name, value.c_str()) {}

 private:
  ScopedEnv env_;
};

// Puts `dir` first on PATH for the life of the object.
inline EnvOverride pathFirst(const std::filesystem::path& dir) {
#ifdef _WIN32
  constexpr char kListSep = ';';
#else
  constexpr char kListSep = ':';
#endif
  const auto old = getEnv("PATH");
  return EnvOverride("PATH", textOf(dir) + kListSep + old.value_or("/usr/bin:/bin"));
}

}  // namespace velmorin::testing
