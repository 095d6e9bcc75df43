// The GET request through WinHTTP, with the system's TLS and certificate store. WinHTTP
// has no deadline for a whole transfer, so each step is given what is left of it.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "base/system_reason.hpp"
#include "base/windows/wide.hpp"
#include "updater/http_get.hpp"

namespace velmorin::updater {
namespace {

using Clock = std::chrono::steady_clock;

struct HandleClose {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, HandleClose>;

constexpr DWORD kPiece = 64 * 1024;
constexpr DWORD kMaxRedirects = 10;

// WinHTTP's own error texts live in its module, not in the system's table.
Error httpError(std::string_view what, DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                     FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 GetModuleHandleW(L"winhttp.dll"), code, 0,
                                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n == 0) return win::winError(what, code);
  std::wstring message(text, n);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return Error(std::string(what) + ": " + win::toUtf8(message));
}

class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds d) : end_(Clock::now() + d) {}
  bool passed() const { return Clock::now() >= end_; }
  // What is left, in the whole milliseconds WinHTTP takes; at least 1 (0 would mean none).
  int left() const {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(ms, 1, INT32_MAX));
  }
  void apply(HINTERNET h) const {
    int t = left();
    WinHttpSetTimeouts(h, t, t, t, t);
    // The wait for the response's head has a timeout of its own (unbounded in Wine).
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &t, sizeof t);
  }

 private:
  Clock::time_point end_;
};

}  // namespace

Transfer httpGet(const std::string& url, std::chrono::milliseconds deadline, const BodySink& sink) {
  Transfer result;
  const Deadline due(deadline);
  const auto broken = [&](std::string_view what, DWORD code) {
    result.error = code == ERROR_WINHTTP_TIMEOUT || due.passed()
                       ? Error(withReason(windowsReason(ERROR_WINHTTP_TIMEOUT),
                                          "operation timed out after " +
                                              std::to_string(deadline.count()) + " milliseconds"))
                       : httpError(what, code);
    return result;
  };

  auto wideUrl = win::toWide(url);
  if (!wideUrl) {
    result.error = wideUrl.error();
    return result;
  }
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl->c_str(), 0, 0, &parts)) return broken("url", GetLastError());
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    result.error = Error("url: only http and https are supported");
    return result;
  }
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";

  Handle session(WinHttpOpen(L"Velmorin", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return broken("WinHttpOpen", GetLastError());
  due.apply(session.get());
  Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return broken("connect", GetLastError());
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", target.c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return broken("request", GetLastError());
  // Redirects are followed, never from https to http; certificates and host names are
  // checked by WinHTTP unless told otherwise, which this code never does.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  DWORD redirects = kMaxRedirects;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof redirects);

  due.apply(request.get());
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0)) {
    return broken("send", GetLastError());
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return broken("receive", GetLastError());
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return broken("status", GetLastError());
  }
  if (status >= 300 && status < 400) {
    // A redirect that was not followed (to http from https): no final response arrived.
    result.error = Error("redirect not followed");
    return result;
  }
  result.status = static_cast<long>(status);
  if (status != 200) return result;

  std::vector<char> buf(kPiece);
  for (;;) {
    if (due.passed()) return broken("read", ERROR_WINHTTP_TIMEOUT);
    const int left = due.left();
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, const_cast<int*>(&left),
                     sizeof left);
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), buf.data(), kPiece, &got)) {
      return broken("read", GetLastError());
    }
    if (got == 0) break;
    if (!sink(std::string_view(buf.data(), got))) break;
  }
  return result;
}

}  // namespace velmorin::updater
