/*
 * Checks as a table how decide picks copy, skip or copy back from the compare mode, the two times
 * and whether the target exists. Each row's mode goes in as text and is parsed first, so the rows
 * also cover how unknown texts are treated. The modes part ways on equal times: oneway copies
 * again, twoway skips.
 */
#include "copier/decide.hpp"

#include <gtest/gtest.h>

namespace velmorin::copier {
namespace {

using model::Moment;

// When dstExists is false, dst must not matter: the absent rows for oneway and twoway pass a later
// time there and still want a copy. name becomes part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct DecideCase {
  const char* name;
  const char* mode;
  Moment src;
  Moment dst;
  bool dstExists;
  Decision want;
};

class DecideTest : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DecideTest, Decides) {
  const auto& c = GetParam();
  // The mode as the task file gives it: a text this program does not know overwrites.
  const auto mode = model::OrText<model::CompareMode>::fromText(c.mode);
  EXPECT_EQ(decide(mode.value(), c.src, c.dst, c.dstExists), c.want);
}

// The fields are seconds, nanoseconds and the zone offset in seconds. kEarlier is 501 ns before kT
// although its nanosecond field is larger, so a comparison that looked at nanoseconds first would
// fail.
constexpr Moment kT{1'700'000'000, 500, 0};
constexpr Moment kLater{1'700'000'000, 501, 0};  // one nanosecond later
constexpr Moment kEarlier{1'699'999'999, 999'999'999, 0};
// The same instant written with another offset is not later.
constexpr Moment kSameOtherZone{1'700'000'000, 500, 8 * 3600};

INSTANTIATE_TEST_SUITE_P(
    Cases, DecideTest,
    ::testing::Values(
        DecideCase{"overwriteNewerTarget", "overwrite", kT, kLater, true, actCopy},
        DecideCase{"overwriteAbsent", "overwrite", kT, {}, false, actCopy},
        DecideCase{"emptyModeIsOverwrite", "", kT, kLater, true, actCopy},
        DecideCase{"capitalOneWayIsOverwrite", "ONEWAY", kT, kLater, true, actCopy},
        DecideCase{"onewayAbsent", "oneway", kT, kLater, false, actCopy},
        DecideCase{"onewayNewerTargetSkips", "oneway", kT, kLater, true, actSkip},
        DecideCase{"onewayNewerSource", "oneway", kT, kEarlier, true, actCopy},
        DecideCase{"onewayEqualCopiesAgain", "oneway", kT, kT, true, actCopy},
        DecideCase{"onewayEqualOtherZone", "oneway", kT, kSameOtherZone, true, actCopy},
        DecideCase{"twowayAbsent", "twoway", kT, kLater, false, actCopy},
        DecideCase{"twowayNewerSource", "twoway", kT, kEarlier, true, actCopy},
        DecideCase{"twowayNewerTargetCopiesBack", "twoway", kT, kLater, true, actCopyBack},
        DecideCase{"twowayEqualSkips", "twoway", kT, kT, true, actSkip},
        DecideCase{"twowayEqualOtherZoneSkips", "twoway", kT, kSameOtherZone, true, actSkip}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::copier
