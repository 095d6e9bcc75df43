// update.bat, run by cmd.exe in a hidden window. cmd.exe has no way to take paths other
// than inside the script's text, so they are written into it, each within quotes.
#include <cstdio>

#include "updater/handover.hpp"

namespace velmorin::updater {

Result<std::vector<std::string>> writeHandOver(const HandOverPlan& plan) {
  const auto path = plan.workDir / "update.bat";
  const std::string pid = std::to_string(plan.pid);
  const std::string files = plan.filesDir.string();
  const std::string dir = plan.executable.parent_path().string();
  const std::string name = plan.executable.filename().string();

  std::string text;
  text += "@echo off\n";
  text += ":wait\n";
  text += "tasklist /FI \"PID eq " + pid + "\" 2>nul | find \"" + pid + "\" >nul\n";
  text += "if not errorlevel 1 (\n";
  text += "  ping -n 2 127.0.0.1 >nul\n";
  text += "  goto wait\n";
  text += ")\n";
  text += "xcopy /E /Y /I \"" + files + "\\*\" \"" + dir + "\\\"\n";
  text += "start \"\" \"" + dir + "\\" + name + "\"\n";
  text += "del /Q \"%~f0\"\n";

  const auto failure = [&](std::string_view what) {
    return fail(Error(std::string(what) + " " + path.string() + ": " +
                      std::error_code(errno, std::generic_category()).message()));
  };
  // Binary mode: every line ends in a bare line feed.
  std::FILE* file = ::_wfopen(path.c_str(), L"wb");
  if (file == nullptr) return failure("open");
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
    auto e = failure("write");
    std::fclose(file);
    return e;
  }
  if (std::fclose(file) != 0) return failure("close");
  return std::vector<std::string>{"cmd.exe", "/c", path.string()};
}

}  // namespace velmorin::updater
