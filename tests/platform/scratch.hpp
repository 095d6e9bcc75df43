#pragma once
// A temporary folder for one test, removed with everything in it afterwards, and helpers
// to put executable scripts into it and read back what they wrote.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velmorin::testing {

class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velmorin-test-XXXXXX";
    if (char* made = mkdtemp(tmpl.data())) dir_ = made;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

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
  EnvOverride(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, hadOld_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~EnvOverride() {
    if (hadOld_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool hadOld_ = false;
};

// Puts `dir` first on PATH for the life of the object.
inline EnvOverride pathFirst(const std::filesystem::path& dir) {
  const char* old = std::getenv("PATH");
  return EnvOverride("PATH", dir.string() + ":" + (old ? old : "/usr/bin:/bin"));
}

}  // namespace velmorin::testing
