/*
 * Turns the arguments into a CommandLine in one pass from left to right, ending at the first
 * error; a repeated --port overrides the earlier one.
 */
#include "shell/command_line.hpp"

#include <charconv>

namespace velmorin::shell {

namespace {

Result<int> parsePort(std::string_view text) {
  int port = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // from_chars stops at the first character it cannot use, so the end check refuses "80x", while
  // "70000" parses and fails the range check.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || port < 0 ||
      port > 65535) {
    return fail("--port: not a port number: " + std::string(text));
  }
  return port;
}

}  // namespace

Result<CommandLine> parseCommandLine(std::span<const std::string_view> args) {
  CommandLine out;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--version") {
      out.version = true;
    } else if (a == "--headless") {
      out.headless = true;
    } else if (a == "--no-browser") {
      out.noBrowser = true;
    } else if (a == "--port" || a.starts_with("--port=")) {
      std::string_view value;
      if (a == "--port") {
        if (i + 1 == args.size()) return fail("--port: a port number must follow");
        // The extra step consumes the value, so it is not read as an option next. "--port=" leaves
        // an empty value, which parsePort refuses.
        value = args[++i];
      } else {
        value = a.substr(7);
      }
      auto port = parsePort(value);
      if (!port) return fail(port.error());
      out.port = *port;
    } else {
      return fail("unknown option: " + std::string(a));
    }
  }
  return out;
}

}  // namespace velmorin::shell
