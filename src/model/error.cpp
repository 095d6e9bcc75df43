#include "model/error.hpp"

#include <cstring>

namespace velmorin {

std::string errnoText(int err) {
  char buf[256];
  // GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text;
}

Error sysError(std::string_view what, int err) {
  std::string text(what);
  if (!text.empty()) text += ": ";
  text += errnoText(err);
  return Error(std::move(text));
}

}  // namespace velmorin
