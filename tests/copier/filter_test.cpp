/*
 * Checks how ParseFilter turns the include and exclude texts into an extension filter, and which
 * file names Match then lets through. Each table row gives the two texts, the parsed state they
 * should lead to and names that should pass or fail. Parsing is checked before matching, so a
 * failing row shows which of the two went wrong. Two cases stand outside the table: both lists
 * filled in, which is an error, and no filter at all.
 */
#include "copier/filter.hpp"

#include <gtest/gtest.h>

#include <set>

#include "copier/texts.hpp"

namespace velmorin::copier {
namespace {

// include and exclude are the raw texts; all, exclude_ and set are what parsing should make of
// them. all means the filter is off and everything passes. set holds the items after trimming,
// removal of one leading dot and lower-casing.
struct FilterCase {
  const char* name;
  const char* include;
  const char* exclude;
  bool all;
  bool exclude_;
  std::set<std::string> set;
  std::vector<std::string> pass;
  std::vector<std::string> fail;
};

class ParseFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ParseFilterTest, BuildsAndMatches) {
  const auto& c = GetParam();
  auto f = ParseFilter(c.include, c.exclude);
  // Stops the test here on a parse error, since f is dereferenced from the next line on.
  ASSERT_TRUE(f.has_value()) << f.error().message();
  EXPECT_EQ(f->all, c.all);
  // With all set the direction has no effect, so its value is left unchecked.
  if (!c.all) {
    EXPECT_EQ(f->exclude, c.exclude_);
  }
  // Copied into a std::set so that the comparison does not depend on the order of the parsed
  // items.
  EXPECT_EQ(std::set<std::string>(f->set.begin(), f->set.end()), c.set);
  for (const auto& n : c.pass) EXPECT_TRUE(Match(*f, n)) << n;
  for (const auto& n : c.fail) EXPECT_FALSE(Match(*f, n)) << n;
}

// Items are split first and cleaned after: " txt , JPG ,.png " gives txt, jpg and png, while
// "..txt" loses one dot and stays ".txt". An item that is just "*" or ".*" turns the filter off,
// but "*.txt" is plain text and no pattern. Match compares only what follows the last dot of the
// last path part, so "tar.gz" never matches a.tar.gz, whose extension is gz. A name without an
// extension, such as Makefile or "a.txt.", fails an include list and passes an exclude list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFilterTest,
    ::testing::Values(
        FilterCase{"includeList",
                   " txt , JPG ,.png ",
                   "",
                   false,
                   false,
                   {"txt", "jpg", "png"},
                   {"photo.Jpg", "a.txt", "/x/y.PNG"},
                   {"notes.md", "Makefile"}},
        FilterCase{
            "excludeOne", "", "exe", false, true, {"exe"}, {"Makefile", "a.txt"}, {"setup.EXE"}},
        FilterCase{"starItemKeptAsText",
                   "*.txt",
                   "",
                   false,
                   false,
                   {"*.txt"},
                   {},
                   {"a.txt", "b", "*.txt"}},
        FilterCase{
            "onlyLastExtensionCounts", "tar.gz", "", false, false, {"tar.gz"}, {}, {"a.tar.gz"}},
        FilterCase{"lastExtensionMatches", "gz", "", false, false, {"gz"}, {"a.tar.gz"}, {}},
        FilterCase{"excludeStarIsOff", "", "*", true, false, {}, {"a.exe", "b"}, {}},
        FilterCase{"includeStarIsOff", "*", "", true, false, {}, {"a.exe", "b"}, {}},
        FilterCase{"includeDotStarIsOff", ".*", "", true, false, {}, {"a.exe"}, {}},
        FilterCase{"starAfterItemIsOff", "txt,*", "", true, false, {}, {"a.exe"}, {}},
        FilterCase{"commasAndBlanksAreOff", " , ,, ", "", true, false, {}, {"a.exe"}, {}},
        FilterCase{"fullWidthCommaSeparates",
                   "jpg，pdf",
                   "",
                   false,
                   false,
                   {"jpg", "pdf"},
                   {"a.jpg", "b.PDF"},
                   {"c.png", "jpg，pdf"}},
        FilterCase{"ideographicCommaSeparates",
                   "jpg、pdf",
                   "",
                   false,
                   false,
                   {"jpg", "pdf"},
                   {"a.jpg", "b.pdf"},
                   {"c.png"}},
        FilterCase{"semicolonsSeparate",
                   "",
                   "exe;zip；iso",
                   false,
                   true,
                   {"exe", "zip", "iso"},
                   {"a.txt"},
                   {"a.exe", "b.zip", "c.ISO"}},
        FilterCase{"separatorsMixed",
                   " .txt ，md、.JPG; png ,pdf ",
                   "",
                   false,
                   false,
                   {"txt", "md", "jpg", "png", "pdf"},
                   {"a.md", "b.jpg"},
                   {"c.doc"}},
        FilterCase{"onlySeparatorsIsOff", "，、；;, ", "", true, false, {}, {"a.exe"}, {}},
        FilterCase{"starAfterFullWidthCommaIsOff", "txt，*", "", true, false, {}, {"a.exe"}, {}},
        FilterCase{"ideographicSpacesTrimmed",
                   "\u3000txt\u3000",
                   "",
                   false,
                   false,
                   {"txt"},
                   {"a.txt"},
                   {}},
        FilterCase{"noBreakSpaceTrimmed",
                   "\u00a0txt , \u00a0md",
                   "",
                   false,
                   false,
                   {"txt", "md"},
                   {"a.md"},
                   {}},
        FilterCase{"bothBlankIsOff", " \t", "\u3000 ", true, false, {}, {"a.exe"}, {}},
        FilterCase{
            "blankExcludeKeepsInclude", "pdf", "  ", false, false, {"pdf"}, {"r.pdf"}, {"r.docx"}},
        FilterCase{"twoDotsKeepOne", "..txt", "", false, false, {".txt"}, {}, {"a.txt"}},
        FilterCase{"unicodeLowerCase",
                   "ÄÖ,ΣΦ",
                   "",
                   false,
                   false,
                   {"äö", "σφ"},
                   {"x.äÖ", "x.Σφ"},
                   {"x.ao"}},
        FilterCase{"lowerCaseBeyondLatin",
                   "ТХТ,ＤＯＣ,𐐀",
                   "",
                   false,
                   false,
                   {"тхт", "ｄｏｃ", "𐐨"},
                   {"x.Тхт", "x.ｄＯｃ", "x.𐐨"},
                   {"x.txt", "x.doc"}},
        FilterCase{
            "leadingDotName", "gitignore", "", false, false, {"gitignore"}, {".gitignore"}, {}},
        FilterCase{
            "trailingDotHasNoExtension", "", "txt", false, true, {"txt"}, {"a.txt."}, {"a.txt"}},
        FilterCase{"dottedFolderDoesNotCount",
                   "d",
                   "",
                   false,
                   false,
                   {"d"},
                   {"x.d"},
                   {"/a.d/file", "a.d\\file"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only two lists with real items clash; the blankExcludeKeepsInclude row shows that an exclude
// text of spaces counts as not given.
TEST(ParseFilter, BothListsIsAnError) {
  auto f = ParseFilter("txt", "exe");
  ASSERT_FALSE(f.has_value());
  EXPECT_EQ(f.error().message(), texts::BothFilterLists);
}

// The cast gives the null pointer its type and so selects the overload that takes a pointer; the
// table's tests pass the filter itself. A null filter acts like one with all set.
TEST(Match, AbsentFilterPassesEverything) {
  EXPECT_TRUE(Match(static_cast<const ExtFilter*>(nullptr), "a.exe"));
}

}  // namespace
}  // namespace velmorin::copier
