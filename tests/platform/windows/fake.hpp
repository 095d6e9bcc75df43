#pragma once
// The fake program (fake_program.cpp), built beside the test program: where it is, and a
// scratch folder that records what it was started with.
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/scratch.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::testing {

// The fake's path, UTF-8, beside the running test program.
inline std::string fakeProgramPath() {
  wchar_t self[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  return textOf(std::filesystem::path(std::wstring(self, n)).parent_path() /
                L"velmorin_fake_program.exe");
}

// A scratch folder whose "calls" file the fake writes to, ending with `exitStatus`.
class FakeProgram {
 public:
  explicit FakeProgram(int exitStatus = 0)
      : calls_("VELMORIN_FAKE_CALLS", textOf(scratch_ / "calls")),
        exit_("VELMORIN_FAKE_EXIT", std::to_string(exitStatus)) {}

  // A copy of the fake under `name` in the scratch folder (Chinese names included).
  std::string copyAs(const std::string& name) const {
    const auto to = scratch_ / name;
    std::filesystem::copy_file(pathOf(fakeProgramPath()), to);
    return textOf(to);
  }
  std::string recorded() const { return Scratch::read(scratch_ / "calls"); }
  const Scratch& scratch() const { return scratch_; }

 private:
  Scratch scratch_;
  ScopedEnv calls_;
  ScopedEnv exit_;
};

}  // namespace velmorin::testing
