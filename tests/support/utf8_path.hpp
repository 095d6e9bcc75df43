#pragma once
// A std::filesystem::path from UTF-8 text on both systems. Built from narrow text, a path is
// read in the ANSI code page on Windows (mingw's library), which garbles Chinese names;
// built from char8_t it is read as UTF-8 everywhere.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmorin::testing {

inline std::filesystem::path pathOf(std::string_view utf8) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// The UTF-8 text of a path.
inline std::string textOf(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

}  // namespace velmorin::testing
