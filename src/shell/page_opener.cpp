/*
 * Builds the page's address with its token and gets the browser there through a local file.
 * openPageInBrowser writes a page that forwards at once, with a plain link as fallback, and passes
 * on only that file's path.
 */
#include "shell/page_opener.hpp"

#include "shell/browser_launch.hpp"
#include "shell/private_file.hpp"

namespace velmorin::shell {

std::string pageAddress(int port, std::string_view token) {
  return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + std::string(token);
}

std::string fileUrl(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (char ch : path) {
    // Unsigned, because a negative char would give a negative index into kHex.
    auto c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Status openPageInBrowser(const std::string& dir, int port, std::string_view token) {
  std::string address = pageAddress(port, token);
  std::string html =
      "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Velmorin</title>\n"
      "<meta http-equiv=\"refresh\" content=\"0;url=" +
      address +
      "\">\n"
      "<a href=\"" +
      address + "\">Velmorin</a>\n";
  std::string path = dir + "/" + std::string(kOpenFile);
  if (auto s = writePrivateFile(path, html); !s)
    return fail(Error::wrap("open browser: ", s.error()));
  if (auto s = showFileInBrowser(path); !s) {
    return fail(Error::wrap("open browser: ", s.error()));
  }
  return {};
}

}  // namespace velmorin::shell
