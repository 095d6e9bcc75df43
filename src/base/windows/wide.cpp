/*
 * Conversions measure with a first API call and fill the string with a second. toWidePath builds
 * on toWide, whose failures winError words.
 */
#include "base/windows/wide.hpp"

#include "base/system_reason.hpp"

namespace velmorin::win {

Result<std::wstring> toWide(std::string_view utf8) {
  // The API reports a length of 0 as an error, so empty text is answered here.
  if (utf8.empty()) return std::wstring();
  int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return fail(winError("utf-16", GetLastError()));
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string toUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = static_cast<int>(wide.size());
  // Without the strict flag an unpaired surrogate becomes U+FFFD, so such a name does not convert
  // back to itself.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

Result<std::wstring> toWidePath(std::string_view utf8) {
  auto wide = toWide(utf8);
  if (!wide) return wide;
  std::wstring& w = *wide;
  for (auto& c : w) {
    if (c == L'/') c = L'\\';
  }
  if (w.starts_with(LR"(\\?\)")) return wide;
  const bool drive = w.size() >= 3 &&
                     ((w[0] >= L'A' && w[0] <= L'Z') || (w[0] >= L'a' && w[0] <= L'z')) &&
                     w[1] == L':' && w[2] == L'\\';
  if (drive) return LR"(\\?\)" + w;
  if (w.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + w.substr(2);
  return wide;
}

Error winError(std::string_view what, DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // If no message is found, n is 0 and the text empty, so "error N" is used below.
  std::wstring_view text(buffer ? buffer : L"", n);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.')) {
    text.remove_suffix(1);
  }
  std::string message(what);
  message += ": ";
  message += withReason(windowsReason(code),
                        text.empty() ? "error " + std::to_string(code) : toUtf8(text));
  if (buffer) LocalFree(buffer);
  return Error(std::move(message));
}

std::wstring quoteArgument(std::wstring_view arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    return std::wstring(arg);
  }
  std::wstring out = L"\"";
  // Backslashes are held back until the next character shows whether they need doubling.
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three: two for itself and one to escape the quote.
    if (c == L'"') backslashes = backslashes * 2 + 1;
    out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');  // before the closing quote
  out += L'"';
  return out;
}

}  // namespace velmorin::win
