#pragma once
// A moment in time that keeps nanoseconds and the zone offset it was made or read with,
// so that a schedule typed as "+08:00" is written back as "+08:00".
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::model {

struct Moment {
  int64_t unixSeconds = 0;    // seconds since 1970-01-01T00:00:00Z
  int32_t nanos = 0;          // 0 .. 999'999'999
  int32_t offsetSeconds = 0;  // zone offset east of UTC; 0 is written "Z"

  // The current time with the computer's local zone offset.
  static Moment now();
  // The current time in UTC.
  static Moment nowUTC();
  // A moment from seconds and nanoseconds since the epoch, with the local offset then.
  static Moment fromUnixLocal(int64_t seconds, int32_t nanos);

  // Nanoseconds since the epoch (saturating outside +-292 years).
  int64_t unixNanos() const;

  // RFC 3339, fraction only when not zero, trailing zeros dropped: "2026-12-15T09:30:00.5+08:00".
  std::string toRFC3339() const;
  void appendRFC3339(std::string& out) const;

  // Moments compare by the instant they name, not by how they are written.
  friend bool operator==(const Moment& a, const Moment& b) {
    return a.unixSeconds == b.unixSeconds && a.nanos == b.nanos;
  }
  friend std::strong_ordering operator<=>(const Moment& a, const Moment& b) {
    if (auto c = a.unixSeconds <=> b.unixSeconds; c != 0) return c;
    return a.nanos <=> b.nanos;
  }
};

// Reads RFC 3339 text with or without a fraction (up to nine digits), "Z" or "+hh:mm".
Result<Moment> parseRFC3339(std::string_view text);

}  // namespace velmorin::model
