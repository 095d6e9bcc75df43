#include "model/repeat.hpp"

#include <algorithm>
#include <set>

#include "model/system_clock.hpp"

namespace velmorin::model {
namespace {

constexpr int64_t kDay = 86400;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// ISO weekday (Monday 1 … Sunday 7) of a day counted from 1970-01-01, a Thursday.
int64_t isoWeekday(int64_t day) { return (((day % 7) + 7) % 7 + 3) % 7 + 1; }

// The instant at which the local clock first shows `minute` of `day` (days since the
// epoch in local time); for a time that a forward change skips, the end of the gap.
int64_t localInstant(int64_t day, int minute, const ZoneOffsetAt& zone) {
  const int64_t wall = day * kDay + int64_t{minute} * 60;
  // Offsets differ within a day of a local time only around one change; the days either side
  // name the offsets before and after it.
  const int32_t before = zone(wall - kDay);
  const int32_t after = zone(wall + kDay);
  std::optional<int64_t> first;
  for (const int32_t o : {before, after, zone(wall)}) {
    const int64_t t = wall - o;
    if (zone(t) == o && (!first || t < *first)) first = t;
  }
  if (first) return *first;
  // In a gap: the clock jumps over `wall` at the change, found between the two readings.
  int64_t lo = wall - std::max(before, after);
  int64_t hi = wall - std::min(before, after);
  if (zone(hi) != after || zone(lo) == after) return wall - zone(wall);
  while (hi - lo > 1) {
    const int64_t mid = lo + (hi - lo) / 2;
    (zone(mid) == after ? hi : lo) = mid;
  }
  return hi;
}

}  // namespace

std::optional<int> parseTimeOfDay(std::string_view text) {
  if (text.size() != 5 || text[2] != ':') return std::nullopt;
  for (const size_t i : {0, 1, 3, 4}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int hour = (text[0] - '0') * 10 + (text[1] - '0');
  const int minute = (text[3] - '0') * 10 + (text[4] - '0');
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

std::optional<RepeatProblem> repeatProblem(const RepeatRule& r) {
  if (r.Every == RepeatKind::Hourly) {
    if (r.Hours < 1 || r.Hours > RepeatHoursMax) return RepeatProblem{RepeatFault::Hours};
    return std::nullopt;
  }
  if (!r.Every.known()) return RepeatProblem{RepeatFault::Kind};
  if (!parseTimeOfDay(r.At)) return RepeatProblem{RepeatFault::Time};
  if (r.Every == RepeatKind::Daily) return std::nullopt;
  if (r.Weekdays.empty()) return RepeatProblem{RepeatFault::NoWeekdays};
  std::set<int64_t> seen;
  for (size_t i = 0; i < r.Weekdays.size(); ++i) {
    const int64_t d = r.Weekdays[i];
    const int index = static_cast<int>(i);
    if (d < 1 || d > 7) return RepeatProblem{RepeatFault::WeekdayRange, index};
    if (!seen.insert(d).second) return RepeatProblem{RepeatFault::WeekdayTwice, index};
  }
  return std::nullopt;
}

std::optional<Moment> nextRepeat(const RepeatRule& r, const Moment& after,
                                 const std::optional<Moment>& last, const ZoneOffsetAt& zone) {
  if (repeatProblem(r)) return std::nullopt;
  if (r.Every == RepeatKind::Hourly) {
    const int64_t step = r.Hours * 3600;
    Moment from = last.value_or(Moment{floorDiv(after.unixSeconds, 60) * 60, 0, 0});
    // Whole steps past `after`, counted without drift however many were missed.
    int64_t steps = 1;
    if (last) {
      steps = 0;
      if (from <= after) steps = floorDiv(after.unixSeconds - from.unixSeconds, step) + 1;
      // A step that lands exactly on `after`, fraction included, is not after it.
      while (Moment{from.unixSeconds + steps * step, from.nanos, 0} <= after) ++steps;
    }
    const int64_t at = from.unixSeconds + steps * step;
    return Moment{at, from.nanos, zone(at)};
  }
  const int minute = *parseTimeOfDay(r.At);
  const int64_t today = floorDiv(after.unixSeconds + zone(after.unixSeconds), kDay);
  // A week and a day: the day after the last one of the week may be the next one.
  for (int64_t day = today - 1; day <= today + 8; ++day) {
    if (r.Every == RepeatKind::Weekly &&
        std::ranges::find(r.Weekdays, isoWeekday(day)) == r.Weekdays.end()) {
      continue;
    }
    const int64_t t = localInstant(day, minute, zone);
    if (Moment{t, 0, 0} > after) return Moment{t, 0, zone(t)};
  }
  return std::nullopt;  // not reached for a rule without a fault
}

std::optional<Moment> nextRepeat(const RepeatRule& r, const Moment& after,
                                 const std::optional<Moment>& last) {
  return nextRepeat(r, after, last, localOffsetAt);
}

}  // namespace velmorin::model
