// When a repeating schedule comes next, in a zone of fixed offset (+08:00) and in one with
// summer time made up for the test, so that the rules are checked on every system alike.
#include "model/repeat.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmorin::model {
namespace {

// Text that does not parse is recorded as a failure and gives a zero Moment, so the caller goes on
// without dereferencing an empty result.
Moment at(const char* rfc3339) {
  auto m = parseRFC3339(rfc3339);
  EXPECT_TRUE(m) << rfc3339;
  return m ? *m : Moment{};
}

// Zone functions take Unix seconds and return the offset from UTC in seconds; this one ignores the
// instant and returns 28800.
int32_t fixedEight(int64_t) { return 8 * 3600; }

RepeatRule daily(const char* time) { return {model::RepeatKind::Daily, time, {}, 0}; }
// Days count from 1 for Monday to 7 for Sunday, and their order is kept as given, which the index
// of a reported fault depends on.
RepeatRule weekly(std::vector<int64_t> days, const char* time) {
  return {model::RepeatKind::Weekly, time, std::move(days), 0};
}
// The time text stays empty, because an hourly rule counts from a moment and not from a time of
// day.
RepeatRule hourly(int64_t n) { return {model::RepeatKind::Hourly, "", {}, n}; }

struct NextCase {
  const char* name;
  RepeatRule rule;
  const char* after;
  const char* last;  // nullptr: none
  const char* next;
};

class NextRepeat : public ::testing::TestWithParam<NextCase> {};

// Comparing the written text instead of the Moment also checks the offset of the answer, which
// equality of Moments would let pass.
TEST_P(NextRepeat, InAFixedZone) {
  const NextCase& c = GetParam();
  std::optional<Moment> last;
  if (c.last) last = at(c.last);
  auto next = nextRepeat(c.rule, at(c.after), last, fixedEight);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toRFC3339(), c.next);
}

// Three cases worth tracing. 2026-06-30T20:00Z is already 04:00 on 1 July at +08:00, past 02:00,
// so the answer falls on 2 July. Six-hour steps from 02:00 go 08:00, 14:00, 20:00, 02:00, so from
// 21:00 the next is 02:00 and not 03:00. With no last moment the count starts at the current
// minute: 14:03:27.5 is cut to 14:03, and one hour on gives 15:03:00.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextRepeat,
    ::testing::Values(NextCase{"laterTheSameDay", daily("02:00"), "2026-03-01T01:59:59+08:00",
                               nullptr, "2026-03-01T02:00:00+08:00"},
                      NextCase{"overAMonthEnd", daily("02:00"), "2026-01-31T03:00:00+08:00",
                               nullptr, "2026-02-01T02:00:00+08:00"},
                      NextCase{"theMomentItselfIsNotAfterIt", daily("02:00"),
                               "2026-12-31T02:00:00+08:00", nullptr, "2027-01-01T02:00:00+08:00"},
                      NextCase{"ontoALeapDay", daily("23:59"), "2028-02-28T23:59:30+08:00", nullptr,
                               "2028-02-29T23:59:00+08:00"},
                      NextCase{"offALeapDay", daily("00:00"), "2028-02-29T00:00:01+08:00", nullptr,
                               "2028-03-01T00:00:00+08:00"},
                      NextCase{"givenInAnotherOffset", daily("02:00"), "2026-06-30T20:00:00Z",
                               nullptr, "2026-07-02T02:00:00+08:00"},
                      NextCase{"weekWrapsToMonday", weekly({1, 3}, "02:00"),
                               "2026-12-16T03:00:00+08:00", nullptr, "2026-12-21T02:00:00+08:00"},
                      NextCase{"weekLaterTheSameWeek", weekly({3, 1}, "02:00"),
                               "2026-12-14T02:00:01+08:00", nullptr, "2026-12-16T02:00:00+08:00"},
                      NextCase{"onlySundayAWeekOn", weekly({7}, "09:00"),
                               "2026-10-18T09:00:00+08:00", nullptr, "2026-10-25T09:00:00+08:00"},
                      NextCase{"weekOverAYearEnd", weekly({5}, "08:30"),
                               "2027-12-30T12:00:00+08:00", nullptr, "2027-12-31T08:30:00+08:00"},
                      NextCase{"weekOntoALeapDay", weekly({2}, "10:00"),
                               "2028-02-27T10:00:00+08:00", nullptr, "2028-02-29T10:00:00+08:00"},
                      NextCase{"hoursFromTheLastMoment", hourly(6), "2026-12-16T02:00:00.3+08:00",
                               "2026-12-16T02:00:00+08:00", "2026-12-16T08:00:00+08:00"},
                      NextCase{"hoursMissedSeveralStayOnTheirGrid", hourly(6),
                               "2026-12-16T21:00:00+08:00", "2026-12-16T02:00:00+08:00",
                               "2026-12-17T02:00:00+08:00"},
                      NextCase{"hoursOntoALeapDay", hourly(24), "2028-02-28T12:00:00+08:00",
                               "2028-02-28T12:00:00+08:00", "2028-02-29T12:00:00+08:00"},
                      NextCase{"hoursAWeek", hourly(168), "2026-12-31T23:00:00+08:00",
                               "2026-12-31T23:00:00+08:00", "2027-01-07T23:00:00+08:00"},
                      NextCase{"hoursWithoutALastFromTheMinute", hourly(1),
                               "2026-12-16T14:03:27.5+08:00", nullptr,
                               "2026-12-16T15:03:00+08:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// A zone of +01:00 with summer time (+02:00) from 2030-03-31T01:00Z to 2030-10-27T01:00Z.
int32_t madeUpSummer(int64_t t) {
  const int64_t begins = at("2030-03-31T01:00:00Z").unixSeconds;
  const int64_t ends = at("2030-10-27T01:00:00Z").unixSeconds;
  // The range is half open: at the very second of the end the offset is 3600 again, so the two
  // offsets never both hold for one instant.
  return t >= begins && t < ends ? 7200 : 3600;
}

// At 01:00 UTC the clock jumps from 02:00 to 03:00, so 02:30 does not exist on 31 March. The
// answer is the instant of the jump, shown as 03:00+02:00, and the day is not skipped.
TEST(NextRepeatSummerTime, ASkippedTimeComesAtTheEndOfTheGap) {
  auto next =
      nextRepeat(daily("02:30"), at("2030-03-30T02:30:00+01:00"), std::nullopt, madeUpSummer);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->toRFC3339(), "2030-03-31T03:00:00+02:00");
}

// On 27 October 02:30 is shown at 00:30 UTC with +02:00 and again at 01:30 UTC with +01:00. The
// earlier one is the answer.
TEST(NextRepeatSummerTime, ATimeShownTwiceComesOnce) {
  auto first =
      nextRepeat(daily("02:30"), at("2030-10-26T02:30:00+02:00"), std::nullopt, madeUpSummer);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->toRFC3339(), "2030-10-27T02:30:00+02:00");
  // Feeds the first answer back in, as a scheduler does after a run. The second 02:30 lies an hour
  // later and must be passed over, or the task would run twice that day.
  auto second = nextRepeat(daily("02:30"), *first, std::nullopt, madeUpSummer);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->toRFC3339(), "2030-10-28T02:30:00+01:00");
}

struct FaultCase {
  const char* name;
  RepeatRule rule;
  RepeatFault fault;
  // Position in the weekday list of the entry at fault, or -1 when the fault does not lie in one
  // entry.
  int index;
};

class RepeatFaults : public ::testing::TestWithParam<FaultCase> {};

// Ties the two functions together: a rule for which repeatProblem reports a fault must also give
// no next moment, so a caller that skips the check still gets nothing to fire.
TEST_P(RepeatFaults, NameTheFirstFaultAndNeverFire) {
  const FaultCase& c = GetParam();
  auto problem = repeatProblem(c.rule);
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->fault, c.fault);
  EXPECT_EQ(problem->index, c.index);
  EXPECT_FALSE(nextRepeat(c.rule, at("2026-12-16T00:00:00Z"), std::nullopt, fixedEight));
}

// The index names the first offending entry: in {3, 5, 3} that is 2, the second 3, because the
// first one was still valid when met. Times must have the exact shape HH:MM, so 2:00 and 02:00:00
// fail although their meaning is clear.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatFaults,
    ::testing::Values(
        FaultCase{"unknownKind",
                  {OrText<RepeatKind>::fromText("month"), "02:00", {}, 0},
                  RepeatFault::Kind,
                  -1},
        FaultCase{"emptyKind", {}, RepeatFault::Kind, -1},
        FaultCase{"hourTooLarge", daily("24:00"), RepeatFault::Time, -1},
        FaultCase{"minuteTooLarge", daily("02:60"), RepeatFault::Time, -1},
        FaultCase{"noLeadingZero", daily("2:00"), RepeatFault::Time, -1},
        FaultCase{"seconds", weekly({1}, "02:00:00"), RepeatFault::Time, -1},
        FaultCase{"noWeekdays", weekly({}, "02:00"), RepeatFault::NoWeekdays, -1},
        FaultCase{"weekdayZero", weekly({1, 0}, "02:00"), RepeatFault::WeekdayRange, 1},
        FaultCase{"weekdayEight", weekly({8}, "02:00"), RepeatFault::WeekdayRange, 0},
        FaultCase{"weekdayTwice", weekly({3, 5, 3}, "02:00"), RepeatFault::WeekdayTwice, 2},
        FaultCase{"zeroHours", hourly(0), RepeatFault::Hours, -1},
        FaultCase{"moreThanAWeekOfHours", hourly(169), RepeatFault::Hours, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The other side of the limits tested above: 23:59 passes where 24:00 fails, and 168 hours, seven
// days of 24, pass where 169 fail. The weekdays {7, 1} show that the list need not be sorted.
TEST(RepeatFaults, TheBoundsThemselvesAreAllowed) {
  for (const RepeatRule& r :
       {daily("00:00"), daily("23:59"), weekly({7, 1}, "12:00"), hourly(1), hourly(168)}) {
    EXPECT_FALSE(repeatProblem(r)) << r.Every.text() << " " << r.At << " " << r.Hours;
  }
}

}  // namespace
}  // namespace velmorin::model
