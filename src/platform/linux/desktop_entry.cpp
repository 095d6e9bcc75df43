#include "platform/linux/desktop_entry.hpp"

#include <cstdlib>

namespace velmorin::platform::xdg {
namespace {

// The escapes of a string value; the reader undoes them before it splits the Exec value.
std::string escapeString(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string desktopExec(std::string_view executable) {
  std::string quoted = "\"";
  for (char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    // A lone % would start a field code, quoted or not.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escapeString(quoted);
}

std::string autostartEntry(std::string_view name, std::string_view executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" +
         escapeString(name) +
         "\n"
         "Exec=" +
         desktopExec(executable) +
         "\n"
         "Terminal=false\n";
}

Result<std::filesystem::path> autostartDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::filesystem::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  if (home && home[0] != '\0') return std::filesystem::path(home) / ".config" / "autostart";
  return fail("autostart: neither XDG_CONFIG_HOME nor HOME is set");
}

}  // namespace velmorin::platform::xdg
