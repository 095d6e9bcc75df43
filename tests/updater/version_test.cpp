/*
 * Checks through two value tables how a version text is pulled out of a reply body and how two
 * version texts are ordered. Each table row becomes a test of its own: the row's name ends the
 * test's name, and its other fields are the inputs and the exact result. A new rule is pinned by
 * adding a row.
 */
#include "updater/version.hpp"

#include <gtest/gtest.h>

namespace velmorin::updater {
namespace {

struct ParseCase {
  // Becomes part of the test name, so it must be unique in its table and hold only letters, digits
  // and underscores.
  const char* name;
  std::string body;
  std::string want;
};
// GoogleTest finds this by argument-dependent lookup; without it a failure would show the struct
// as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseRemoteVersion : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseRemoteVersion, Normalises) {
  EXPECT_EQ(parseRemoteVersion(GetParam().body), GetParam().want);
}

// A body that gives no string member "version" is cleaned as plain text: the broken JSON loses
// only its closing quote, and {"Version":"X1"} comes back whole in lower case.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ParseRemoteVersion,
    ::testing::Values(
        ParseCase{"bare_with_line_break", "1.2.3\n", "1.2.3"},
        ParseCase{"capital_v_in_double_quotes", "\"V1.2\"", "1.2"},
        ParseCase{"json_member_with_blanks", R"({"version": "  v2.0 "})", "2.0"},
        ParseCase{"json_member_quoted_inside", R"({"version": "'1.4'"})", "1.4"},
        ParseCase{"json_number_member_keeps_whole_body", R"({"version": 2})", R"({"version": 2})"},
        ParseCase{"json_without_member_keeps_body", R"({"Version":"X1"})", R"({"version":"x1"})"},
        ParseCase{"broken_json_keeps_body", "{\"version\": \"1.0\"", "{\"version\": \"1.0"},
        ParseCase{"mixed_quotes_at_both_ends", "'\"'v3.1\"'", "3.1"},
        ParseCase{"only_one_v_dropped", "vv1", "v1"},
        ParseCase{"ideographic_space_trimmed", "\u30000.3\u3000", "0.3"},
        ParseCase{"only_white_space", " \t\r\n ", ""}, ParseCase{"only_quotes", "\"'\"\"'", ""},
        ParseCase{"empty", "", ""}),
    [](const auto& info) { return info.param.name; });

struct CompareCase {
  const char* name;
  std::string a, b;
  // Exactly 1, 0 or -1, since the test compares for equality, not for sign.
  int want;
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareVersions : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareVersions, OrdersPartByPart) {
  const auto& c = GetParam();
  EXPECT_EQ(compareVersions(c.a, c.b), c.want);
  // Swapping the texts must negate the result, so each pair needs one row only.
  EXPECT_EQ(compareVersions(c.b, c.a), -c.want) << "the order must be symmetric";
}

// In "+2.-1" against "2.0" the first parts tie at 2, then -1 is below 0, giving -1. Numbers beyond
// the signed 64-bit range are clamped to its ends.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CompareVersions,
    ::testing::Values(
        CompareCase{"ten_is_newer_than_nine", "1.10", "1.9", 1},
        CompareCase{"missing_part_is_zero", "1.2", "1.2.0", 0},
        CompareCase{"suffix_makes_part_zero", "0.1.0-beta", "0.1.0", 0},
        CompareCase{"shorter_local_older", "0.1.0.1", "0.1.0", 1},
        CompareCase{"two_parts_equal_three", "0.1", "0.1.0", 0},
        CompareCase{"explicit_signs", "+2.-1", "2.0", -1},
        CompareCase{"blanks_around_parts", " 1 . 2 ", "1.2", 0},
        CompareCase{"empty_parts_are_zero", "1..3", "1.0.3", 0},
        CompareCase{"sign_alone_is_zero", "1.+", "1.0", 0},
        CompareCase{"too_large_saturates_high", "99999999999999999999", "9223372036854775807", 0},
        CompareCase{"too_large_beats_smaller", "99999999999999999999", "9223372036854775806", 1},
        CompareCase{"too_small_saturates_low", "-99999999999999999999", "-9223372036854775808", 0},
        CompareCase{"letters_are_zero", "1.x", "1.0", 0},
        CompareCase{"empty_texts_equal", "", "0", 0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::updater
