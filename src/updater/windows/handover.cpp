// update.bat, run by cmd.exe in a hidden console of its own. cmd.exe takes paths only
// inside the script's text, and reads that text in the console's code page (the OEM one,
// 936 on a Chinese system), not in UTF-8. So the script names as few paths as it can: the
// unpacked files and its own folder it finds through "%~dp0", which cmd.exe fills in from
// the script's own UTF-16 path. Only the program's folder and name are written into it, in
// the OEM code page, or by their short (8.3) names where the code page cannot hold them;
// when neither works the script is not written rather than naming the wrong folder.
//
// Inside quotes cmd.exe takes "&", "^", "(" and ")" literally; "%" still starts a variable
// and is doubled. A path never holds a double quote.
#include <windows.h>

#include <cstdio>
#include <optional>

#include "base/path_text.hpp"
#include "base/windows/wide.hpp"
#include "updater/handover.hpp"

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

// The text as a script line reads it back inside quotes.
std::string escapePercent(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// The path as the script names it: in the code page, or else by its short name.
Result<std::string> scriptPath(const std::filesystem::path& p) {
  const std::wstring full = p.wstring();
  if (auto text = inConsoleCodePage(full)) return escapePercent(*text);
  const DWORD n = GetShortPathNameW(full.c_str(), nullptr, 0);
  if (n > 0) {
    std::wstring shortName(n, L'\0');
    const DWORD got = GetShortPathNameW(full.c_str(), shortName.data(), n);
    shortName.resize(got);
    if (got > 0 && got < n) {
      if (auto text = inConsoleCodePage(shortName)) return escapePercent(*text);
    }
  }
  return fail("update.bat: " + base::pathText(p) +
              " cannot be written in the console's code page " + std::to_string(GetOEMCP()));
}

// A name cmd.exe reads the same in every code page and without quotes.
bool isPlainName(std::wstring_view name) {
  if (name.empty()) return false;
  for (wchar_t c : name) {
    const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                       (c >= L'0' && c <= L'9') || c == L'-' || c == L'_' || c == L'.';
    if (!plain) return false;
  }
  return name != L"." && name != L"..";
}

}  // namespace

Result<std::vector<std::string>> writeHandOver(const HandOverPlan& plan) {
  const auto path = plan.workDir / "update.bat";
  const std::wstring workName = plan.workDir.filename().wstring();
  const std::wstring filesName = plan.filesDir.filename().wstring();
  // Both are named relative to the script's own folder, never by their full paths.
  if (plan.filesDir.parent_path() != plan.workDir || !isPlainName(filesName) ||
      !isPlainName(workName)) {
    return fail("update.bat: the working folder " + base::pathText(plan.workDir) +
                " needs a plain name and the unpacked files directly in it");
  }
  const std::string pid = std::to_string(plan.pid);
  auto dir = scriptPath(plan.executable.parent_path());
  if (!dir) return fail(dir.error());
  // The name alone: its folder may have a short name, the program keeps its own.
  auto name = inConsoleCodePage(plan.executable.filename().wstring());
  if (name) {
    *name = escapePercent(*name);
  } else {
    auto shortPath = scriptPath(plan.executable);
    if (!shortPath) return fail(shortPath.error());
    const size_t slash = shortPath->find_last_of('\\');
    name = slash == std::string::npos ? *shortPath : shortPath->substr(slash + 1);
  }
  const std::string files = win::toUtf8(filesName);
  const std::string work = win::toUtf8(workName);

  std::string text;
  text += "@echo off\n";
  text += ":wait\n";
  text += "tasklist /FI \"PID eq " + pid + "\" 2>nul | find \"" + pid + "\" >nul\n";
  text += "if not errorlevel 1 (\n";
  text += "  ping -n 2 127.0.0.1 >nul\n";
  text += "  goto wait\n";
  text += ")\n";
  text += "xcopy /E /Y /I \"%~dp0" + files + "\\*\" \"" + *dir + "\\\"\n";
  text += "start \"\" \"" + *dir + "\\" + *name + "\"\n";
  // The working folder goes last, this script with it. cmd.exe may keep the script open
  // while it runs it, so a second cmd.exe, started from the folder's parent, waits for
  // this one to end first.
  text += "cd /d \"%~dp0..\"\n";
  text += "start \"\" /b cmd /c \"ping -n 3 127.0.0.1 >nul & rd /s /q " + work + "\"\n";

  const auto failure = [&](std::string_view what) {
    return fail(Error(std::string(what) + " " + base::pathText(path) + ": " +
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
  // After "/c" cmd.exe strips the quotes around a lone quoted path holding "&" or "^" and
  // would then split it there; a command that does not begin with a quote keeps them.
  // "/d": no AutoRun commands of the user's run first.
  return std::vector<std::string>{"cmd.exe", "/d", "/c", "if", "1==1", base::pathText(path)};
}

}  // namespace velmorin::updater
