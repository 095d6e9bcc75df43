// Repeating schedules in a real zone with summer time: Europe/Berlin from the system's zone
// database, set for this test process alone. Berlin changes at 01:00 UTC on the last Sunday
// of March (02:00 becomes 03:00) and of October (03:00 becomes 02:00).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "model/repeat.hpp"
#include "model/system_clock.hpp"

namespace velmorin::model {
namespace {

class BerlinZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ASSERT_EQ(setenv("TZ", "Europe/Berlin", 1), 0);
    tzset();
    // Without the zone database the C library falls back to UTC.
    ASSERT_EQ(localOffsetAt(parseRFC3339("2026-07-01T00:00:00Z")->unixSeconds), 7200)
        << "Europe/Berlin is missing from the zone database (tzdata)";
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  static std::string next(const RepeatRule& r, const char* after, const char* last = nullptr) {
    std::optional<Moment> from;
    if (last) from = *parseRFC3339(last);
    auto m = nextRepeat(r, *parseRFC3339(after), from);
    return m ? m->toRFC3339() : "none";
  }

 private:
  std::optional<std::string> saved_;
};

const RepeatRule kDaily0230{model::RepeatKind::Daily, "02:30", {}, 0};

TEST_F(BerlinZone, SpringForwardRunsAtTheFirstMomentAfterTheGap) {
  EXPECT_EQ(next(kDaily0230, "2026-03-28T02:30:00+01:00"), "2026-03-29T03:00:00+02:00");
  // The day after, the time exists again.
  EXPECT_EQ(next(kDaily0230, "2026-03-29T03:00:00+02:00"), "2026-03-30T02:30:00+02:00");
  // A time outside the gap keeps its wall time across the change.
  const RepeatRule at0130{model::RepeatKind::Daily, "01:30", {}, 0};
  EXPECT_EQ(next(at0130, "2026-03-28T01:30:00+01:00"), "2026-03-29T01:30:00+01:00");
  EXPECT_EQ(next(at0130, "2026-03-29T01:30:00+01:00"), "2026-03-30T01:30:00+02:00");
}

TEST_F(BerlinZone, FallBackRunsOnce) {
  EXPECT_EQ(next(kDaily0230, "2026-10-24T02:30:00+02:00"), "2026-10-25T02:30:00+02:00");
  // After the first 02:30 the second one is passed over, also from between the two.
  EXPECT_EQ(next(kDaily0230, "2026-10-25T02:30:00.5+02:00"), "2026-10-26T02:30:00+01:00");
  EXPECT_EQ(next(kDaily0230, "2026-10-25T02:10:00+01:00"), "2026-10-26T02:30:00+01:00");
}

TEST_F(BerlinZone, WeeklyKeepsItsWallTimeAcrossBothChanges) {
  const RepeatRule sundays{model::RepeatKind::Weekly, "12:00", {7}, 0};
  EXPECT_EQ(next(sundays, "2026-10-18T12:00:00+02:00"), "2026-10-25T12:00:00+01:00");
  EXPECT_EQ(next(sundays, "2026-03-22T12:00:00+01:00"), "2026-03-29T12:00:00+02:00");
}

TEST_F(BerlinZone, EveryNHoursCountsRealHoursThroughAChange) {
  const RepeatRule six{model::RepeatKind::Hourly, "", {}, 6};
  EXPECT_EQ(next(six, "2026-03-29T00:00:00+01:00", "2026-03-29T00:00:00+01:00"),
            "2026-03-29T07:00:00+02:00");
  EXPECT_EQ(next(six, "2026-10-25T00:00:00+02:00", "2026-10-25T00:00:00+02:00"),
            "2026-10-25T05:00:00+01:00");
}

}  // namespace
}  // namespace velmorin::model
