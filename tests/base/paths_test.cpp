/*
 * Checks the path functions as operations on text: the drives, shares and folders in the rows need
 * not exist, so both sets of rules can run on one host. Each table feeds its rows to one
 * parameterized test, which compares the answer with the row's. Cleaning is the base of much of
 * the rest: base names are checked on its results too, and containment gets both paths cleaned.
 * Under Windows rules either slash separates elements and letter case is ignored in valid UTF-8;
 * under POSIX rules case counts and a backslash is part of a name.
 */
#include "base/paths.hpp"

#include <gtest/gtest.h>

namespace velmorin::base {
namespace {

constexpr auto kWin = PathRules::windows;
constexpr auto kPosix = PathRules::posix;

// Every table names its rules in each row; a case's name is its rules and what it shows.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  // The prefix keeps names unique within a table: `empty` and `neverAboveRoot` stand in the
  // cleaning table under both rules, and GoogleTest refuses two cases of one name.
  return std::string(info.param.rules == kWin ? "windows_" : "posix_") + info.param.name;
}

// One path in, one text out.
struct PathCase {
  const char* name;
  PathRules rules;
  const char* path;
  const char* want;
};

class Clean : public ::testing::TestWithParam<PathCase> {};
TEST_P(Clean, Cleans) {
  const auto& c = GetParam();
  EXPECT_EQ(cleanPath(c.path, c.rules), c.want);
  // The hard row is `.\c:`. A leading dot is normally dropped, but without it the rest would read
  // as a drive, so a second cleaning has to keep it.
  EXPECT_EQ(cleanPath(c.want, c.rules), c.want) << "cleaning again changes nothing";
}
// In `..\a\..\..\b` the first `..` has nothing before it and stays, `a` goes with the `..` after
// it, and the last `..` stays too, which leaves `..\..\b`. In a share path, server and share
// together are the root. `C:` becomes `C:.` because a drive without a separator means that drive's
// current folder, not its root.
INSTANTIATE_TEST_SUITE_P(
    Cases, Clean,
    ::testing::Values(
        PathCase{"empty", kWin, "", "."},
        PathCase{"slashesBecomeBackslashes", kWin, "C:/Data/sub", "C:\\Data\\sub"},
        PathCase{"runsCollapse", kWin, "C:\\\\Data\\\\\\sub", "C:\\Data\\sub"},
        PathCase{"dotsGo", kWin, "C:\\Data\\.\\sub\\.", "C:\\Data\\sub"},
        PathCase{"dotDotRemovesOne", kWin, "C:\\Data\\x\\..\\sub", "C:\\Data\\sub"},
        PathCase{"neverAboveRoot", kWin, "C:\\..\\..\\Data", "C:\\Data"},
        PathCase{"trailingSeparatorGoes", kWin, "D:\\Work\\Photos\\", "D:\\Work\\Photos"},
        PathCase{"rootKept", kWin, "C:\\", "C:\\"}, PathCase{"driveOnly", kWin, "C:", "C:."},
        PathCase{"uncShareKept", kWin, "\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
        PathCase{"relativeDotDotKept", kWin, "..\\a\\..\\..\\b", "..\\..\\b"},
        PathCase{"dotDotPrefixedNameIsAName", kWin, "C:\\Data\\..x", "C:\\Data\\..x"},
        // A relative path must not clean into one on a drive.
        PathCase{"relativeNeverBecomesADrive", kWin, "a\\..\\c:\\Windows", ".\\c:\\Windows"},
        PathCase{"driveLikeFirstElementStaysRelative", kWin, "x/../c:", ".\\c:"},
        PathCase{"empty", kPosix, "", "."}, PathCase{"root", kPosix, "/", "/"},
        PathCase{"runsAndDots", kPosix, "//home/./u//data/", "/home/u/data"},
        PathCase{"neverAboveRoot", kPosix, "/../x", "/x"},
        PathCase{"dotDot", kPosix, "/a/b/../c", "/a/c"},
        PathCase{"relative", kPosix, "a/../../b", "../b"},
        PathCase{"backslashIsAName", kPosix, "/a\\b", "/a\\b"},
        PathCase{"leadingParentsKept", kPosix, "../../a/b/..", "../../a"},
        PathCase{"allParentsOfTheRootGo", kPosix, "/../..", "/"},
        PathCase{"nothingLeftIsDot", kPosix, "a/..", "."},
        PathCase{"driveKeptWhileDotDotRemovesOne", kWin, "C:/a/../b", "C:\\b"}),
    caseName<PathCase>);

// The last element, of a path as it comes and of the same path cleaned.
class BaseName : public ::testing::TestWithParam<PathCase> {};
TEST_P(BaseName, IsTheLastElement) {
  const auto& c = GetParam();
  EXPECT_EQ(baseName(c.path, c.rules), c.want);
  // Cleaning must not change the last element: `D:\Work\Photos\` ends in a separator, its cleaned
  // form does not, and both give `Photos`.
  EXPECT_EQ(baseName(cleanPath(c.path, c.rules), c.rules), c.want);
}
// A root has no last element and gives its separator, while a bare share, being all volume, gives
// an empty text. `C:x` is `x` under Windows rules, where `C:` is the drive, and the whole `C:x`
// under POSIX rules.
INSTANTIATE_TEST_SUITE_P(Cases, BaseName,
                         ::testing::Values(PathCase{"folder", kWin, "D:\\Work\\Photos\\", "Photos"},
                                           PathCase{"driveRoot", kWin, "C:\\", "\\"},
                                           PathCase{"chinese", kWin, "C:\\用户\\照片", "照片"},
                                           PathCase{"share", kWin, "\\\\srv\\share\\x", "x"},
                                           PathCase{"bareShare", kWin, "\\\\srv\\share", ""},
                                           PathCase{"trailingSeparator", kWin, "C:\\a\\b\\", "b"},
                                           PathCase{"forwardSlash", kWin, "C:/a/b.txt", "b.txt"},
                                           PathCase{"driveRelative", kWin, "C:x", "x"},
                                           PathCase{"trailingSeparators", kPosix, "/a/b//", "b"},
                                           PathCase{"root", kPosix, "/", "/"},
                                           PathCase{"rootWrittenTwice", kPosix, "//", "/"},
                                           PathCase{"relative", kPosix, "a", "a"},
                                           PathCase{"colonIsAName", kPosix, "C:x", "C:x"}),
                         caseName<PathCase>);

// A relative path whose first element only cleaning brings to the front reads as a drive:
// kept relative by default, left as cleaned when asked (a caller that refuses volumes).
struct DriveLikeCase {
  const char* name;
  PathRules rules;
  const char* path;
  const char* keepRelative;
  const char* asCleaned;
};

class DriveLikeStartChoice : public ::testing::TestWithParam<DriveLikeCase> {};
TEST_P(DriveLikeStartChoice, DecidesOnlyWhatADriveLikeStartBecomes) {
  const auto& c = GetParam();
  EXPECT_EQ(cleanPath(c.path, c.rules), c.keepRelative);
  EXPECT_EQ(cleanPath(c.path, c.rules, DriveLikeStart::keepRelative), c.keepRelative);
  EXPECT_EQ(cleanPath(c.path, c.rules, DriveLikeStart::asCleaned), c.asCleaned);
}
// In `a\..\c:\Windows` the `a` and `..` cancel, which brings `c:` to the front; `.\` is put before
// it, or with `asCleaned` it is left as `c:\Windows`. The choice changes nothing where the path
// already began with a drive, where two letters stand before the colon, where a `..` still comes
// first, or under POSIX rules.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveLikeStartChoice,
    ::testing::Values(
        DriveLikeCase{"driveBroughtForward", kWin, "a\\..\\c:\\Windows", ".\\c:\\Windows",
                      "c:\\Windows"},
        DriveLikeCase{"bareDriveBroughtForward", kWin, "x/../c:", ".\\c:", "c:"},
        DriveLikeCase{"driveAsWrittenStaysADrive", kWin, "c:\\a\\..\\x", "c:\\x", "c:\\x"},
        DriveLikeCase{"longerFirstElementIsAName", kWin, "a\\..\\ab:c", "ab:c", "ab:c"},
        DriveLikeCase{"parentsStay", kWin, "..\\a\\..\\c:", "..\\c:", "..\\c:"},
        DriveLikeCase{"noDrivesAtAll", kPosix, "a/../c:/x", "c:/x", "c:/x"}),
    caseName<DriveLikeCase>);

// One separator between a folder and what is joined to it, and the last element back.
struct JoinCase {
  const char* name;
  PathRules rules;
  const char* dir;
  const char* rel;
  const char* joined;
  const char* base;
};

class Join : public ::testing::TestWithParam<JoinCase> {};
TEST_P(Join, JoinsWithOneSeparatorAndSplitsItAgain) {
  const auto& c = GetParam();
  // Filled beforehand to show that this form replaces what the string held and does not append to
  // it.
  std::string out = "earlier content";
  joinPath(out, c.dir, c.rel, c.rules);
  EXPECT_EQ(out, c.joined);
  EXPECT_EQ(joinPath(c.dir, c.rel, c.rules), c.joined);
  EXPECT_EQ(baseName(out, c.rules), c.base);
}
// Joining does not clean the folder: `D:/mixed/` with `x/y` gives `D:/mixed/x\y`, where just the
// slash of the joined part is turned. A folder that ends in a separator, a root included, gets no
// second one. An empty folder adds none either, since `/a` would make a relative path absolute.
INSTANTIATE_TEST_SUITE_P(
    Cases, Join,
    ::testing::Values(JoinCase{"keySlashesBecomeBackslashes", kWin, "C:\\data", "a/b.txt",
                               "C:\\data\\a\\b.txt", "b.txt"},
                      JoinCase{"driveRoot", kWin, "C:\\", "a.txt", "C:\\a.txt", "a.txt"},
                      JoinCase{"dirEndingInSlash", kWin, "D:/mixed/", "x/y", "D:/mixed/x\\y", "y"},
                      JoinCase{"share", kWin, "\\\\server\\share", "文件夹/文件.txt",
                               "\\\\server\\share\\文件夹\\文件.txt", "文件.txt"},
                      JoinCase{"shareRoot", kWin, "\\\\server\\share\\", "f",
                               "\\\\server\\share\\f", "f"},
                      JoinCase{"folder", kPosix, "/t", "a.txt", "/t/a.txt", "a.txt"},
                      JoinCase{"root", kPosix, "/", "a.txt", "/a.txt", "a.txt"},
                      JoinCase{"dirEndingInSlash", kPosix, "/t/", "sub/a", "/t/sub/a", "a"},
                      JoinCase{"backslashIsAName", kPosix, "/t", "a\\b", "/t/a\\b", "a\\b"},
                      JoinCase{"emptyDirAddsNoSeparator", kPosix, "", "a", "a", "a"}),
    caseName<JoinCase>);

// One path in, yes or no out.
struct AbsCase {
  const char* name;
  PathRules rules;
  const char* path;
  bool absolute;
};

class Abs : public ::testing::TestWithParam<AbsCase> {};
TEST_P(Abs, Decides) {
  EXPECT_EQ(isAbsPath(GetParam().path, GetParam().rules), GetParam().absolute);
}
// Under Windows rules a path is absolute with a drive letter and a separator after it, or with a
// server and a share. `C:Data` hangs on that drive's current folder and `\Data` on the current
// drive, so neither is. `.\c:\Windows` is what cleaning makes of `a\..\c:\Windows`, and it must go
// on counting as relative.
INSTANTIATE_TEST_SUITE_P(
    Cases, Abs,
    ::testing::Values(
        AbsCase{"driveRoot", kWin, "C:\\", true}, AbsCase{"driveFolder", kWin, "C:\\Data\\x", true},
        AbsCase{"lowerDriveForwardSlash", kWin, "d:/data", true},
        AbsCase{"uncShare", kWin, "\\\\server\\share", true},
        AbsCase{"uncBelowShare", kWin, "\\\\server\\share\\x", true},
        AbsCase{"uncForwardSlashes", kWin, "//server/share/x", true},
        AbsCase{"driveOnly", kWin, "C:", false}, AbsCase{"driveRelative", kWin, "C:Data", false},
        AbsCase{"rootedWithoutDrive", kWin, "\\Data", false},
        AbsCase{"serverWithoutShare", kWin, "\\\\server", false},
        AbsCase{"relative", kWin, "Data\\x", false}, AbsCase{"dot", kWin, ".", false},
        AbsCase{"empty", kWin, "", false}, AbsCase{"digitIsNoDrive", kWin, "1:\\x", false},
        AbsCase{"cleanedRelativeThatNamesADrive", kWin, ".\\c:\\Windows", false},
        AbsCase{"root", kPosix, "/", true}, AbsCase{"folder", kPosix, "/home/u", true},
        AbsCase{"empty", kPosix, "", false}, AbsCase{"dot", kPosix, ".", false},
        AbsCase{"relative", kPosix, "work/src1", false},
        AbsCase{"dotRelative", kPosix, "./x", false}, AbsCase{"parent", kPosix, "../x", false},
        AbsCase{"windowsDrive", kPosix, "C:\\x", false}),
    caseName<AbsCase>);

// Two paths in, yes or no out.
struct PairCase {
  const char* name;
  PathRules rules;
  const char* a;
  const char* b;
  bool yes;
};

// a is the source, b the target; both are cleaned first.
class AtOrBelow : public ::testing::TestWithParam<PairCase> {};
TEST_P(AtOrBelow, Decides) {
  const auto& c = GetParam();
  // The order of the arguments decides: the question is whether the second path is the first or
  // lies in it. `/data` with `/data/sub/x` is true, `/data/sub` with `/data` is false.
  EXPECT_EQ(isAtOrBelow(cleanPath(c.a, c.rules), cleanPath(c.b, c.rules), c.rules), c.yes);
}
// Whole elements have to match, not leading characters: `C:\Data2` begins with `C:\Data` and is
// still a sibling. A root already ends in its separator, so `C:\x` is below `C:\` with no further
// one asked for. A name such as `..x` leads to no parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtOrBelow,
    ::testing::Values(PairCase{"same", kWin, "C:\\Data", "C:\\Data", true},
                      PairCase{"sameOtherCase", kWin, "C:\\Data", "c:\\data", true},
                      PairCase{"below", kWin, "c:\\data", "C:\\Data\\sub", true},
                      PairCase{"sibling", kWin, "C:\\Data", "C:\\Data2", false},
                      PairCase{"driveRoot", kWin, "C:\\Data", "C:\\", false},
                      PairCase{"dotDotPrefixedName", kWin, "C:\\Data", "C:\\Data\\..x", true},
                      PairCase{"otherDrive", kWin, "C:\\Data", "D:\\Data", false},
                      PairCase{"rootedAgainstRelative", kWin, "C:\\Data", "Data\\x", false},
                      PairCase{"underRoot", kWin, "C:\\", "C:\\x", true},
                      PairCase{"uncBelow", kWin, "\\\\srv\\share", "\\\\SRV\\Share\\x", true},
                      PairCase{"nonAsciiCase", kWin, "C:\\Ärger", "C:\\ärger\\x", true},
                      PairCase{"same", kPosix, "/data", "/data/", true},
                      PairCase{"below", kPosix, "/data", "/data/sub/x", true},
                      PairCase{"caseMatters", kPosix, "/data", "/Data/sub", false},
                      PairCase{"sibling", kPosix, "/data", "/data2", false},
                      PairCase{"parent", kPosix, "/data/sub", "/data", false},
                      PairCase{"root", kPosix, "/data", "/", false},
                      PairCase{"underRoot", kPosix, "/", "/x", true},
                      PairCase{"dotDotPrefixedName", kPosix, "/data", "/data/..x", true}),
    caseName<PairCase>);

// Whether two cleaned paths get one key: they name the same file.
class SameKey : public ::testing::TestWithParam<PairCase> {};
TEST_P(SameKey, Decides) {
  const auto& c = GetParam();
  // The paths go in as written, with no cleaning here, so the rows hold paths that are clean
  // already. Just the equality of two keys is checked, not what a key looks like.
  EXPECT_EQ(pathKey(c.a, c.rules) == pathKey(c.b, c.rules), c.yes);
}
// The byte `\xff` never occurs in valid UTF-8. Such a path keeps its bytes, so `A` and `a` after
// it stay different although Windows rules otherwise ignore case, even for `Ä` and `ä`. The
// literals are split after `\xff` because a following `A` or `a` would be read as another hex
// digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameKey,
    ::testing::Values(PairCase{"identical", kWin, "C:\\t\\a.txt", "C:\\t\\a.txt", true},
                      PairCase{"letterCase", kWin, "C:\\Data\\a.txt", "c:\\DATA\\A.TXT", true},
                      PairCase{"nonAsciiCase", kWin, "C:\\Ärger\\Öl", "c:\\ärger\\öL", true},
                      PairCase{"uncCase", kWin, "\\\\SRV\\Share\\x", "\\\\srv\\share\\X", true},
                      PairCase{"otherName", kWin, "C:\\t\\a.txt", "C:\\t\\b.txt", false},
                      PairCase{"otherDrive", kWin, "C:\\a", "D:\\a", false},
                      PairCase{"longer", kWin, "C:\\a", "C:\\ab", false},
                      PairCase{"invalidUtf8SameBytes", kWin, "C:\\\xff", "C:\\\xff", true},
                      PairCase{"invalidUtf8KeepsItsBytes", kWin,
                               "C:\\\xff"
                               "A",
                               "C:\\\xff"
                               "a",
                               false},
                      PairCase{"identical", kPosix, "/t/a.txt", "/t/a.txt", true},
                      PairCase{"letterCaseMatters", kPosix, "/t/a.txt", "/t/A.txt", false},
                      PairCase{"invalidUtf8SameBytes", kPosix, "/t/\xff", "/t/\xff", true}),
    caseName<PairCase>);

TEST(Rel, WindowsRelativePaths) {
  // Up from `b` to the shared `C:\a`, then down to `c\d`. A missing result would show as `?`
  // instead of being read while empty.
  EXPECT_EQ(relPath("C:\\a\\b", "C:\\a\\c\\d", kWin).value_or("?"), "..\\c\\d");
  EXPECT_EQ(relPath("C:\\a", "c:\\A\\x", kWin).value_or("?"), "x");
  // Getting from `..\a` back to `b` would need the name of the current folder, which the text does
  // not give.
  EXPECT_FALSE(relPath("..\\a", "b", kWin).has_value());
}

}  // namespace
}  // namespace velmorin::base
