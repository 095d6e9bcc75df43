#include "updater/version.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace velmorin::updater {
namespace {

// The length of the white-space character that starts s, or 0. Besides ASCII this knows
// the Unicode spaces a hand-written version file may carry (an ideographic space, say).
size_t leadingSpace(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  static constexpr std::array<std::string_view, 19> wide = {
      "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
      "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
      "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  for (auto w : wide) {
    if (s.starts_with(w)) return w.size();
  }
  return 0;
}

size_t trailingSpace(std::string_view s) {
  if (s.empty()) return 0;
  // A multi-byte space is at most three bytes; try each start from the shortest.
  for (size_t n = 1; n <= std::min<size_t>(3, s.size()); ++n) {
    auto tail = s.substr(s.size() - n);
    if (leadingSpace(tail) == n) return n;
  }
  return 0;
}

std::string_view trimSpace(std::string_view s) {
  while (size_t n = leadingSpace(s)) s.remove_prefix(n);
  while (size_t n = trailingSpace(s)) s.remove_suffix(n);
  return s;
}

int64_t parsePart(std::string_view part) {
  part = trimSpace(part);
  bool negative = false;
  if (!part.empty() && (part[0] == '+' || part[0] == '-')) {
    negative = part[0] == '-';
    part.remove_prefix(1);
  }
  if (part.empty()) return 0;
  // Accumulated as a negative number, whose range reaches one further than the positive.
  constexpr int64_t min = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool saturated = false;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    const int digit = c - '0';
    if (saturated) continue;
    if (value < (min + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? min : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  return value == min ? std::numeric_limits<int64_t>::max() : -value;
}

// The next "."-separated part of text from pos on; an empty part once `done`.
std::string_view partAt(std::string_view text, size_t& pos, bool& done) {
  if (done) return {};
  const size_t dot = text.find('.', pos);
  if (dot == std::string_view::npos) {
    done = true;
    return text.substr(pos);
  }
  auto part = text.substr(pos, dot - pos);
  pos = dot + 1;
  return part;
}

}  // namespace

std::string parseRemoteVersion(std::string_view body) {
  std::string_view text = trimSpace(body);
  if (text.empty()) return {};
  std::string fromJson;
  if (text.front() == '{') {
    auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object()) {
      auto member = doc.find("version");
      if (member != doc.end() && member->is_string()) {
        fromJson = member->get<std::string>();
        text = trimSpace(fromJson);
      }
    }
  }
  auto quote = [](char c) { return c == '"' || c == '\''; };
  while (!text.empty() && quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && quote(text.back())) text.remove_suffix(1);
  std::string version(text);
  std::ranges::transform(version, version.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (version.starts_with('v')) version.erase(0, 1);
  return version;
}

bool isReleaseVersion(std::string_view v) {
  for (int part = 0; part < 3; ++part) {
    const size_t end = part < 2 ? v.find('.') : v.size();
    if (end == 0 || end == std::string_view::npos) return false;
    if (v.substr(0, end).find_first_not_of("0123456789") != std::string_view::npos) return false;
    v.remove_prefix(part < 2 ? end + 1 : end);
  }
  return v.empty();
}

int compareVersions(std::string_view a, std::string_view b) {
  size_t posA = 0, posB = 0;
  bool doneA = false, doneB = false;
  while (!doneA || !doneB) {
    const int64_t x = parsePart(partAt(a, posA, doneA));
    const int64_t y = parsePart(partAt(b, posB, doneB));
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

}  // namespace velmorin::updater
