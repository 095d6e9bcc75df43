/*
 * Checks the text form of a Moment in both directions: what parseRFC3339 accepts must come back
 * from toRFC3339 with the same offset, malformed text must give no value, and equality must go by
 * the instant alone.
 */
#include "model/moment.hpp"

#include <gtest/gtest.h>

namespace velmorin::model {
namespace {

struct RoundTrip {
  const char* name;
  const char* text;
  const char* written;  // nullptr: written back unchanged
};

class MomentRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(MomentRoundTrip, ParsesAndWritesBack) {
  const auto& c = GetParam();
  auto m = parseRFC3339(c.text);
  // Stops here on a parse failure, since the next line dereferences m.
  ASSERT_TRUE(m.has_value()) << m.error().message();
  EXPECT_EQ(m->toRFC3339(), c.written ? c.written : c.text);
}

// Fractions come back in their shortest form: .500 is written as .5, and .000 vanishes together
// with its point.
INSTANTIATE_TEST_SUITE_P(
    Cases, MomentRoundTrip,
    ::testing::Values(RoundTrip{"utc", "2026-12-15T09:30:00Z", nullptr},
                      RoundTrip{"offsetKept", "2026-12-15T17:30:00+08:00", nullptr},
                      RoundTrip{"negativeOffset", "1999-01-02T03:04:05-05:30", nullptr},
                      RoundTrip{"nineDigits", "2026-01-01T00:00:00.123456789Z", nullptr},
                      RoundTrip{"trailingZerosDropped", "2026-01-01T00:00:00.500+01:00",
                                "2026-01-01T00:00:00.5+01:00"},
                      RoundTrip{"zeroFractionDropped", "2026-01-01T00:00:00.000Z",
                                "2026-01-01T00:00:00Z"},
                      RoundTrip{"leapDay", "2024-02-29T23:59:59Z", nullptr},
                      RoundTrip{"beforeEpoch", "1969-12-31T23:59:59.9Z", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A fraction needs one to nine digits, so the bare point and the ten digits are both refused; 29
// February fails in 2025, which is no leap year.
TEST(Moment, RejectsMalformedText) {
  for (const char* text : {"", "2026-12-15", "2026-12-15 09:30:00Z", "2026-13-01T00:00:00Z",
                           "2026-02-30T00:00:00Z", "2025-02-29T00:00:00Z", "2026-12-15T09:30:00",
                           "2026-12-15T09:30:00.Z", "2026-12-15T09:30:00.1234567890Z",
                           "2026-12-15T09:30:00+0800", "2026-12-15T09:30:00Zjunk"}) {
    EXPECT_FALSE(parseRFC3339(text).has_value()) << text;
  }
}

// 17:30 at +08:00 is 09:30 UTC, so the values are equal while their texts differ.
TEST(Moment, ComparesInstantsNotOffsets) {
  auto a = parseRFC3339("2026-12-15T09:30:00Z");
  auto b = parseRFC3339("2026-12-15T17:30:00+08:00");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_NE(a->toRFC3339(), b->toRFC3339());
}

}  // namespace
}  // namespace velmorin::model
