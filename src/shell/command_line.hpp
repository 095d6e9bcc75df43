#pragma once
// The program's command line:
//   velmorin                 the desktop window when a display is there and the desktop
//                            shell was built, else browser mode
//   velmorin --headless      browser mode: the page on loopback, the system browser opened
//            --port N        browser mode's port (0, the default: any free port)
//            --no-browser    do not open a browser
//   velmorin --version       prints the version and ends
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::shell {

struct CommandLine {
  bool version = false;
  bool headless = false;
  bool noBrowser = false;
  int port = 0;
};

// Fails on an unknown option or a port that is not a number from 0 to 65535.
Result<CommandLine> parseCommandLine(std::span<const std::string_view> args);

inline constexpr std::string_view kUsage =
    "usage: velmorin [--headless] [--port N] [--no-browser] | --version";

}  // namespace velmorin::shell
