/*
 * Decides whether a single path element can be a Windows name by comparing bytes, without asking
 * the system. The ending and the characters are checked first, the device names last.
 */
#include "copier/windows_names.hpp"

#include <array>

namespace velmorin::copier {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// Windows reads a device name before the first dot, whatever follows it.
bool isDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  constexpr std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
  for (auto word : plain) {
    if (sameLetters(stem, word)) return true;
  }
  // "com7.txt" has the stem "com7" and is refused; "COM0" and "COM10" pass.
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  return sameLetters(stem.substr(0, 3), "COM") || sameLetters(stem.substr(0, 3), "LPT");
}

}  // namespace

bool windowsHoldsName(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control
    // characters, where char is signed.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("<>:\"|?*/\\").find(c) != std::string_view::npos) return false;
  }
  return !isDeviceName(name);
}

}  // namespace velmorin::copier
