/*
 * Checks how entryPathBelow turns an archive entry's name into a path below a destination, or into
 * nothing when the name would leave it. One table feeds one parameterised test, and each row
 * carries its own path rules, so POSIX and Windows names are both checked on whichever platform
 * runs it.
 */
#include "updater/entry_path.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace velmorin::updater {
namespace {

struct EntryCase {
  const char* name;
  base::PathRules rules;
  std::string entry;
  // An empty string is not the same as nothing: it stands for the destination folder itself.
  std::optional<std::string> want;  // nothing: skipped
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryPathBelow : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryPathBelow, CleansOrSkips) {
  EXPECT_EQ(entryPathBelow(GetParam().entry, GetParam().rules), GetParam().want);
}

constexpr auto posix = base::PathRules::posix;
constexpr auto windows = base::PathRules::windows;

// Names are judged after cleaning. a/../../x goes down one level and up two, so it escapes, while
// ./a/./b/../c stays inside as a/c. On Windows a\..\c:\x looks relative at first but cleans to
// c:\x, a drive path, so a check of the raw name alone would let it through. ..foo is skipped
// although it is an ordinary file name, because it begins with two dots.
INSTANTIATE_TEST_SUITE_P(
    Names, EntryPathBelow,
    ::testing::Values(
        EntryCase{"plain", posix, "bin/velmorin", "bin/velmorin"},
        EntryCase{"folder_entry", posix, "docs/", "docs"},
        EntryCase{"dot_elements_resolved", posix, "./a/./b/../c", "a/c"},
        EntryCase{"repeated_separators_merged", posix, "a//b///c", "a/b/c"},
        EntryCase{"parent_escape_skipped", posix, "../x", std::nullopt},
        EntryCase{"escape_after_descent_skipped", posix, "a/../../x", std::nullopt},
        EntryCase{"two_leading_dots_skipped", posix, "..foo", std::nullopt},
        EntryCase{"absolute_skipped", posix, "/etc/passwd", std::nullopt},
        EntryCase{"absolute_parent_stays_absolute", posix, "/../x", std::nullopt},
        EntryCase{"destination_itself", posix, "./", ""},
        EntryCase{"empty_name_is_destination", posix, "", ""},
        EntryCase{"backslash_is_a_character", posix, "a\\..\\..\\b", "a\\..\\..\\b"},
        EntryCase{"win_separators_unified", windows, "a/b\\c", "a\\b\\c"},
        EntryCase{"win_backslash_escape_skipped", windows, "a\\..\\..\\x", std::nullopt},
        EntryCase{"win_drive_absolute_skipped", windows, "C:\\Windows\\x", std::nullopt},
        EntryCase{"win_drive_relative_skipped", windows, "c:x", std::nullopt},
        EntryCase{"win_rooted_skipped", windows, "\\x", std::nullopt},
        EntryCase{"win_unc_skipped", windows, "\\\\server\\share\\x", std::nullopt},
        EntryCase{"win_two_leading_dots_skipped", windows, "..\\x", std::nullopt},
        EntryCase{"win_dots_resolved", windows, "a\\.\\b\\..\\c", "a\\c"},
        EntryCase{"win_drive_brought_forward_skipped", windows, "a\\..\\c:\\x", std::nullopt},
        EntryCase{"win_bare_drive_brought_forward_skipped", windows, "x/../c:", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::updater
