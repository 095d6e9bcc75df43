#pragma once
// Reading the line browser mode prints once its bridge listens, the way a launcher would.
#include <optional>
#include <regex>
#include <string>

namespace velmorin::shell::testing {

struct ListeningAt {
  int port = 0;
  std::string token;
};

// The port and token of "Velmorin listening on http://127.0.0.1:PORT/?token=TOKEN\n";
// nothing when the line says anything else, or says it otherwise.
inline std::optional<ListeningAt> parseListeningLine(const std::string& line) {
  static const std::regex pattern(
      R"(Velmorin listening on http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})\n)");
  std::smatch m;
  if (!std::regex_match(line, m, pattern)) return std::nullopt;
  return ListeningAt{std::stoi(m[1]), m[2]};
}

}  // namespace velmorin::shell::testing
