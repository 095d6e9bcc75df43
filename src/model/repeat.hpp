#pragma once
// When a repeating schedule comes next. Daily and weekly rules name a local time of day and
// follow the system's zone rules: a time that a change to summer time skips comes at the
// first moment after the gap, and a time that the change back passes twice comes once, at
// its first passing. Hourly rules count whole hours from the last scheduled moment, so a
// long run or a late scan never shifts the moments after it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "model/moment.hpp"
#include "model/task.hpp"

namespace velmorin::model {

inline constexpr int64_t RepeatHoursMax = 168;

// The local zone's offset east of UTC, in seconds, at a Unix time.
using ZoneOffsetAt = std::function<int32_t(int64_t)>;

// What keeps a rule from firing, and for a weekday the entry concerned (-1: none).
enum class RepeatFault { Kind, Time, NoWeekdays, WeekdayRange, WeekdayTwice, Hours };
struct RepeatProblem {
  RepeatFault fault;
  int index = -1;
};

// "HH:MM", 00:00 to 23:59, as minutes after midnight; nothing for any other text.
std::optional<int> parseTimeOfDay(std::string_view text);

// The first fault of the rule, in the order of its members; nothing for a rule that fires.
std::optional<RepeatProblem> repeatProblem(const RepeatRule& r);

// The rule's first moment strictly after `after`, with the zone's offset at that moment.
// An hourly rule steps from `last` (the moment it was last scheduled for) when given,
// else from the whole minute of `after`. Nothing for a rule with a fault.
std::optional<Moment> nextRepeat(const RepeatRule& r, const Moment& after,
                                 const std::optional<Moment>& last, const ZoneOffsetAt& zone);
// The same in the system's local zone.
std::optional<Moment> nextRepeat(const RepeatRule& r, const Moment& after,
                                 const std::optional<Moment>& last);

}  // namespace velmorin::model
