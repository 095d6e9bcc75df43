/*
 * Turns moments into RFC 3339 text and back using its own calendar arithmetic, so only the local
 * zone offset comes from the system. Writing adds the offset to the Unix seconds, splits the sum
 * into days and seconds of the day and converts the days to a date. Reading goes the other way: it
 * moves one position through the text, checks each field's range, counts the days and subtracts
 * the offset. Both directions keep the offset beside the instant.
 */
#include "model/moment.hpp"
#include "model/system_clock.hpp"

#include <ctime>
#include <limits>

namespace velmorin::model {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so that a leap day is the last day of its year. 1970-01-01
  // becomes year 1969 with era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468
  // gives 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t y;
  unsigned m, d;
};

// Inverse of daysFromCivil. Here mp counts months from March as 0, so January and February come
// out as 10 and 11 and belong to the next civil year, which the return adds back.
Civil civilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// Pads with zeros to at least width; a longer value is written whole. Digits come out lowest
// first, hence the second loop backwards over buf.
void appendDigits(std::string& out, int64_t value, int width) {
  char buf[24];
  int n = 0;
  if (value < 0) value = -value;
  do {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

// Takes exactly count digits. On failure neither pos nor out changes.
bool readDigits(std::string_view s, size_t& pos, int count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (int i = 0; i < count; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  pos += count;
  out = v;
  return true;
}

bool expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

Moment Moment::now() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return fromUnixLocal(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec));
}

Moment Moment::nowUTC() {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return Moment{ts.tv_sec, static_cast<int32_t>(ts.tv_nsec), 0};
}

Moment Moment::fromUnixLocal(int64_t seconds, int32_t nanos) {
  return Moment{seconds, nanos, localOffsetAt(seconds)};
}

int64_t Moment::unixNanos() const {
  // The 1 taken off leaves room for nanos: at the limit of 9223372035 seconds the product plus
  // 999999999 still fits in 64 bits.
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;
  if (unixSeconds > kMax) return std::numeric_limits<int64_t>::max();
  if (unixSeconds < -kMax) return std::numeric_limits<int64_t>::min();
  return unixSeconds * 1'000'000'000 + nanos;
}

void Moment::appendRFC3339(std::string& out) const {
  const int64_t local = unixSeconds + offsetSeconds;
  int64_t days = local / 86400;
  int64_t secs = local % 86400;
  // Division truncates toward zero, so a time before 1970 leaves a negative remainder. Local
  // second -1 gives day 0 and -1, corrected to day -1 and 86399, which is 1969-12-31T23:59:59.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const Civil c = civilFromDays(days);
  appendDigits(out, c.y, 4);
  out.push_back('-');
  appendDigits(out, c.m, 2);
  out.push_back('-');
  appendDigits(out, c.d, 2);
  out.push_back('T');
  appendDigits(out, secs / 3600, 2);
  out.push_back(':');
  appendDigits(out, secs / 60 % 60, 2);
  out.push_back(':');
  appendDigits(out, secs % 60, 2);
  if (nanos != 0) {
    char frac[10];
    int32_t n = nanos;
    // Fills all nine places from the right so leading zeros survive: 5000000 becomes 005000000 and
    // is then trimmed to 005.
    for (int i = 8; i >= 0; --i) {
      frac[i] = static_cast<char>('0' + n % 10);
      n /= 10;
    }
    int len = 9;
    while (len > 0 && frac[len - 1] == '0') --len;
    out.push_back('.');
    out.append(frac, len);
  }
  if (offsetSeconds == 0) {
    out.push_back('Z');
  } else {
    int32_t off = offsetSeconds;
    out.push_back(off < 0 ? '-' : '+');
    if (off < 0) off = -off;
    appendDigits(out, off / 3600, 2);
    out.push_back(':');
    appendDigits(out, off / 60 % 60, 2);
  }
}

std::string Moment::toRFC3339() const {
  std::string out;
  // The longest text with a four-digit year: 19 characters to the seconds, 10 of fraction, 6 of
  // offset.
  out.reserve(35);
  appendRFC3339(out);
  return out;
}

Result<Moment> parseRFC3339(std::string_view s) {
  auto bad = [&] { return fail("parsing time \"" + std::string(s) + "\": not RFC 3339"); };
  size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readDigits(s, pos, 4, year) || !expect(s, pos, '-') || !readDigits(s, pos, 2, month) ||
      !expect(s, pos, '-') || !readDigits(s, pos, 2, day))
    return bad();
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't')) return bad();
  ++pos;
  if (!readDigits(s, pos, 2, hour) || !expect(s, pos, ':') || !readDigits(s, pos, 2, minute) ||
      !expect(s, pos, ':') || !readDigits(s, pos, 2, second))
    return bad();
  static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes the table. February passes with 29 here and the leap
  // year test below settles it. A leap second written as 60 is refused.
  if (month < 1 || month > 12 || day < 1 || day > kDaysIn[month - 1] || hour > 23 || minute > 59 ||
      second > 59)
    return bad();
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return bad();
  int32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // A tenth digit is an error rather than rounded away, which also keeps nanos within 32 bits.
      if (digits >= 9) return bad();
      nanos = nanos * 10 + (s[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return bad();
    // Scales the digits read to nanoseconds: .5 reads as 5 and is multiplied by ten eight times,
    // giving 500000000.
    for (int i = digits; i < 9; ++i) nanos *= 10;
  }
  int32_t offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const bool negative = s[pos] == '-';
    ++pos;
    int oh = 0, om = 0;
    if (!readDigits(s, pos, 2, oh) || !expect(s, pos, ':') || !readDigits(s, pos, 2, om) ||
        oh > 23 || om > 59)
      return bad();
    offset = (oh * 3600 + om * 60) * (negative ? -1 : 1);
  } else {
    return bad();
  }
  if (pos != s.size()) return bad();
  const int64_t days =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // The fields give the local clock reading, and subtracting the offset gives the instant: 09:30
  // at +08:00 is 01:30 UTC.
  const int64_t local = days * 86400 + hour * 3600 + minute * 60 + second;
  return Moment{local - offset, nanos, offset};
}

}  // namespace velmorin::model
