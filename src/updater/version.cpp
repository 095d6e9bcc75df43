/*
 * Reduces the body of a version file to a bare version string and puts such strings in order. For
 * a comparison, two strings are walked in step: partAt cuts out the next piece, parsePart turns it
 * into a number, and the first unequal pair decides. The position and end flag live in the caller,
 * so nothing is shared between calls. The release check stands apart and is strict where the
 * comparison is lenient.
 */
#include "updater/version.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/text.hpp"

namespace velmorin::updater {
namespace {

// One stray character makes the whole part 0: "3-beta" counts as 0, not 3.
int64_t parsePart(std::string_view part) {
  part = base::trimSpace(part);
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
    // The loop goes on after the limit is reached, so that a later non-digit still makes the part
    // 0.
    if (saturated) continue;
    // Tests before multiplying, as signed overflow is undefined. The division rounds toward zero:
    // after 922337203685477580 a digit 8 just fits, a 9 saturates.
    if (value < (min + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) return negative ? min : std::numeric_limits<int64_t>::max();
  if (negative) return value;
  // The lowest value has no positive counterpart, so negating it would overflow.
  return value == min ? std::numeric_limits<int64_t>::max() : -value;
}

// The next "."-separated part of text from pos on; an empty part once `done`.
std::string_view partAt(std::string_view text, size_t& pos, bool& done) {
  // A string that has run out keeps giving empty parts, which parsePart reads as 0; so "1.2"
  // equals "1.2.0".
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
  std::string_view text = base::trimSpace(body);
  if (text.empty()) return {};
  std::string fromJson;
  if (text.front() == '{') {
    // Text that fails to parse gives a discarded value, not an object, and the raw body is used
    // further down.
    auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_object()) {
      auto member = doc.find("version");
      if (member != doc.end() && member->is_string()) {
        fromJson = member->get<std::string>();
        text = base::trimSpace(fromJson);
      }
    }
  }
  auto quote = [](char c) { return c == '"' || c == '\''; };
  while (!text.empty() && quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && quote(text.back())) text.remove_suffix(1);
  std::string version(text);
  // Lower-casing comes before the prefix test, so "V1.2.3" loses its letter too.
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
