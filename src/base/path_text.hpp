#pragma once
// A path as the program's UTF-8 text, for messages and for the programs it starts. On
// Windows path::string() would convert to the ANSI code page, garbling (or throwing on)
// every name outside it.
#include <filesystem>
#include <string>

namespace velmorin::base {

inline std::string pathText(const std::filesystem::path& p) {
  const auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace velmorin::base
