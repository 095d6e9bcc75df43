// update.bat, run by cmd.exe in a hidden window. cmd.exe has no way to take paths other
// than inside the script's text, so they are written into it, each within quotes. cmd.exe
// reads a script in the console's code page (the OEM one: 936 on a Chinese system), not in
// UTF-8, so the script is written in that code page. A path that the code page cannot hold
// is written by its short (8.3) name where the volume has one; failing that, the script
// is not written at all rather than naming the wrong folder.
#include <windows.h>

#include <cstdio>
#include <optional>

#include "model/windows/wide.hpp"
#include "updater/handover.hpp"
#include "updater/path_text.hpp"

namespace velmorin::updater {
namespace {

// `text` in the OEM code page; nothing when a character has no place in it.
std::optional<std::string> inConsoleCodePage(std::wstring_view text) {
  if (text.empty()) return std::string();
  BOOL lossy = FALSE;
  const UINT page = GetOEMCP();
  // UTF-7 and UTF-8 take no lossy flag; they hold every character anyway.
  BOOL* lossyFlag = page == CP_UTF8 || page == CP_UTF7 ? nullptr : &lossy;
  const DWORD flags = lossyFlag ? WC_NO_BEST_FIT_CHARS : 0;
  const int n = WideCharToMultiByte(page, flags, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, lossyFlag);
  if (n <= 0 || lossy) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(page, flags, text.data(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, lossyFlag);
  return out;
}

// The path as the script names it: in the code page, or else by its short name.
Result<std::string> scriptPath(const std::filesystem::path& p) {
  const std::wstring full = p.wstring();
  if (auto text = inConsoleCodePage(full)) return *text;
  const DWORD n = GetShortPathNameW(full.c_str(), nullptr, 0);
  if (n > 0) {
    std::wstring shortName(n, L'\0');
    const DWORD got = GetShortPathNameW(full.c_str(), shortName.data(), n);
    shortName.resize(got);
    if (got > 0 && got < n) {
      if (auto text = inConsoleCodePage(shortName)) return *text;
    }
  }
  return fail("update.bat: " + pathText(p) + " cannot be written in the console's code page " +
              std::to_string(GetOEMCP()));
}

}  // namespace

Result<std::vector<std::string>> writeHandOver(const HandOverPlan& plan) {
  const auto path = plan.workDir / "update.bat";
  const std::string pid = std::to_string(plan.pid);
  auto files = scriptPath(plan.filesDir);
  if (!files) return fail(files.error());
  auto dir = scriptPath(plan.executable.parent_path());
  if (!dir) return fail(dir.error());
  // The name alone: its folder may have a short name, the program keeps its own.
  auto name = inConsoleCodePage(plan.executable.filename().wstring());
  if (!name) {
    auto shortPath = scriptPath(plan.executable);
    if (!shortPath) return fail(shortPath.error());
    name = std::filesystem::path(*shortPath).filename().string();
  }

  std::string text;
  text += "@echo off\n";
  text += ":wait\n";
  text += "tasklist /FI \"PID eq " + pid + "\" 2>nul | find \"" + pid + "\" >nul\n";
  text += "if not errorlevel 1 (\n";
  text += "  ping -n 2 127.0.0.1 >nul\n";
  text += "  goto wait\n";
  text += ")\n";
  text += "xcopy /E /Y /I \"" + *files + "\\*\" \"" + *dir + "\\\"\n";
  text += "start \"\" \"" + *dir + "\\" + *name + "\"\n";
  text += "del /Q \"%~f0\"\n";

  const auto failure = [&](std::string_view what) {
    return fail(Error(std::string(what) + " " + pathText(path) + ": " +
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
  return std::vector<std::string>{"cmd.exe", "/c", pathText(path)};
}

}  // namespace velmorin::updater
