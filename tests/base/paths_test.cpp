#include "base/paths.hpp"

#include <gtest/gtest.h>

namespace velmorin::base {
namespace {

constexpr auto kWin = PathRules::windows;
constexpr auto kPosix = PathRules::posix;

struct CleanCase {
  const char* name;
  const char* in;
  const char* out;
};

class CleanWindows : public ::testing::TestWithParam<CleanCase> {};
TEST_P(CleanWindows, Cleans) { EXPECT_EQ(cleanPath(GetParam().in, kWin), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanWindows,
    ::testing::Values(
        CleanCase{"empty", "", "."},
        CleanCase{"slashesBecomeBackslashes", "C:/Data/sub", "C:\\Data\\sub"},
        CleanCase{"runsCollapse", "C:\\\\Data\\\\\\sub", "C:\\Data\\sub"},
        CleanCase{"dotsGo", "C:\\Data\\.\\sub\\.", "C:\\Data\\sub"},
        CleanCase{"dotDotRemovesOne", "C:\\Data\\x\\..\\sub", "C:\\Data\\sub"},
        CleanCase{"neverAboveRoot", "C:\\..\\..\\Data", "C:\\Data"},
        CleanCase{"trailingSeparatorGoes", "D:\\Work\\Photos\\", "D:\\Work\\Photos"},
        CleanCase{"rootKept", "C:\\", "C:\\"}, CleanCase{"driveOnly", "C:", "C:."},
        CleanCase{"uncShareKept", "\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
        CleanCase{"relativeDotDotKept", "..\\a\\..\\..\\b", "..\\..\\b"},
        CleanCase{"dotDotPrefixedNameIsAName", "C:\\Data\\..x", "C:\\Data\\..x"},
        // A relative path must not clean into one on a drive.
        CleanCase{"relativeNeverBecomesADrive", "a\\..\\c:\\Windows", ".\\c:\\Windows"},
        CleanCase{"driveLikeFirstElementStaysRelative", "x/../c:", ".\\c:"}),
    [](const auto& info) { return std::string(info.param.name); });

class CleanPosix : public ::testing::TestWithParam<CleanCase> {};
TEST_P(CleanPosix, Cleans) { EXPECT_EQ(cleanPath(GetParam().in, kPosix), GetParam().out); }
INSTANTIATE_TEST_SUITE_P(Cases, CleanPosix,
                         ::testing::Values(CleanCase{"empty", "", "."}, CleanCase{"root", "/", "/"},
                                           CleanCase{"runsAndDots", "//home/./u//data/",
                                                     "/home/u/data"},
                                           CleanCase{"neverAboveRoot", "/../x", "/x"},
                                           CleanCase{"dotDot", "/a/b/../c", "/a/c"},
                                           CleanCase{"relative", "a/../../b", "../b"},
                                           CleanCase{"backslashIsAName", "/a\\b", "/a\\b"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InsideCase {
  const char* name;
  const char* source;
  const char* target;
  bool inside;
};

class InsideWindows : public ::testing::TestWithParam<InsideCase> {};
TEST_P(InsideWindows, Decides) {
  const auto& c = GetParam();
  EXPECT_EQ(isAtOrBelow(cleanPath(c.source, kWin), cleanPath(c.target, kWin), kWin), c.inside);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, InsideWindows,
    ::testing::Values(InsideCase{"same", "C:\\Data", "C:\\Data", true},
                      InsideCase{"sameOtherCase", "C:\\Data", "c:\\data", true},
                      InsideCase{"below", "c:\\data", "C:\\Data\\sub", true},
                      InsideCase{"sibling", "C:\\Data", "C:\\Data2", false},
                      InsideCase{"driveRoot", "C:\\Data", "C:\\", false},
                      InsideCase{"dotDotPrefixedName", "C:\\Data", "C:\\Data\\..x", true},
                      InsideCase{"otherDrive", "C:\\Data", "D:\\Data", false},
                      InsideCase{"rootedAgainstRelative", "C:\\Data", "Data\\x", false},
                      InsideCase{"underRoot", "C:\\", "C:\\x", true},
                      InsideCase{"uncBelow", "\\\\srv\\share", "\\\\SRV\\Share\\x", true},
                      InsideCase{"nonAsciiCase", "C:\\Ärger", "C:\\ärger\\x", true}),
    [](const auto& info) { return std::string(info.param.name); });

class InsidePosix : public ::testing::TestWithParam<InsideCase> {};
TEST_P(InsidePosix, Decides) {
  const auto& c = GetParam();
  EXPECT_EQ(isAtOrBelow(cleanPath(c.source, kPosix), cleanPath(c.target, kPosix), kPosix),
            c.inside);
}
INSTANTIATE_TEST_SUITE_P(Cases, InsidePosix,
                         ::testing::Values(InsideCase{"same", "/data", "/data/", true},
                                           InsideCase{"below", "/data", "/data/sub/x", true},
                                           InsideCase{"caseMatters", "/data", "/Data/sub", false},
                                           InsideCase{"sibling", "/data", "/data2", false},
                                           InsideCase{"parent", "/data/sub", "/data", false},
                                           InsideCase{"root", "/data", "/", false},
                                           InsideCase{"underRoot", "/", "/x", true},
                                           InsideCase{"dotDotPrefixedName", "/data", "/data/..x",
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Rel, WindowsRelativePaths) {
  EXPECT_EQ(relPath("C:\\a\\b", "C:\\a\\c\\d", kWin).value_or("?"), "..\\c\\d");
  EXPECT_EQ(relPath("C:\\a", "c:\\A\\x", kWin).value_or("?"), "x");
  EXPECT_FALSE(relPath("..\\a", "b", kWin).has_value());
}

struct AbsCase {
  const char* name;
  const char* path;
  bool absolute;
};

class AbsWindows : public ::testing::TestWithParam<AbsCase> {};
TEST_P(AbsWindows, Decides) { EXPECT_EQ(isAbsPath(GetParam().path, kWin), GetParam().absolute); }
INSTANTIATE_TEST_SUITE_P(
    Cases, AbsWindows,
    ::testing::Values(AbsCase{"driveRoot", "C:\\", true},
                      AbsCase{"driveFolder", "C:\\Data\\x", true},
                      AbsCase{"lowerDriveForwardSlash", "d:/data", true},
                      AbsCase{"uncShare", "\\\\server\\share", true},
                      AbsCase{"uncBelowShare", "\\\\server\\share\\x", true},
                      AbsCase{"uncForwardSlashes", "//server/share/x", true},
                      AbsCase{"driveOnly", "C:", false}, AbsCase{"driveRelative", "C:Data", false},
                      AbsCase{"rootedWithoutDrive", "\\Data", false},
                      AbsCase{"serverWithoutShare", "\\\\server", false},
                      AbsCase{"relative", "Data\\x", false}, AbsCase{"dot", ".", false},
                      AbsCase{"empty", "", false}, AbsCase{"digitIsNoDrive", "1:\\x", false},
                      AbsCase{"cleanedRelativeThatNamesADrive", ".\\c:\\Windows", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct SameCase {
  const char* name;
  const char* a;
  const char* b;
  bool same;
};

class SameWindows : public ::testing::TestWithParam<SameCase> {};
TEST_P(SameWindows, Decides) {
  const auto& c = GetParam();
  EXPECT_EQ(pathKey(c.a, kWin) == pathKey(c.b, kWin), c.same);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, SameWindows,
    ::testing::Values(SameCase{"identical", "C:\\t\\a.txt", "C:\\t\\a.txt", true},
                      SameCase{"letterCase", "C:\\Data\\a.txt", "c:\\DATA\\A.TXT", true},
                      SameCase{"nonAsciiCase", "C:\\Ärger\\Öl", "c:\\ärger\\öL", true},
                      SameCase{"uncCase", "\\\\SRV\\Share\\x", "\\\\srv\\share\\X", true},
                      SameCase{"otherName", "C:\\t\\a.txt", "C:\\t\\b.txt", false},
                      SameCase{"otherDrive", "C:\\a", "D:\\a", false},
                      SameCase{"longer", "C:\\a", "C:\\ab", false},
                      SameCase{"invalidUtf8SameBytes", "C:\\\xff", "C:\\\xff", true},
                      SameCase{"invalidUtf8KeepsItsBytes",
                               "C:\\\xff"
                               "A",
                               "C:\\\xff"
                               "a",
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

struct BaseCase {
  const char* name;
  const char* path;
  const char* base;
};

class LastElementWindows : public ::testing::TestWithParam<BaseCase> {};
TEST_P(LastElementWindows, IsTheLastElement) {
  EXPECT_EQ(baseName(cleanPath(GetParam().path, kWin), kWin), GetParam().base);
}
INSTANTIATE_TEST_SUITE_P(Cases, LastElementWindows,
                         ::testing::Values(BaseCase{"folder", "D:\\Work\\Photos\\", "Photos"},
                                           BaseCase{"driveRoot", "C:\\", "\\"},
                                           BaseCase{"chinese", "C:\\用户\\照片", "照片"},
                                           BaseCase{"share", "\\\\srv\\share\\x", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CleanPath, KeepsLeadingParentsAndRoot) {
  EXPECT_EQ(cleanPath("../../a/b/..", kPosix), "../../a");
  EXPECT_EQ(cleanPath("/../..", kPosix), "/");
  EXPECT_EQ(cleanPath("a/..", kPosix), ".");
  EXPECT_EQ(cleanPath("C:/a/../b", kWin), "C:\\b");
}

// A relative path whose first element only cleaning brings to the front reads as a drive:
// kept relative by default, left as cleaned when asked (a caller that refuses volumes).
struct DriveLikeCase {
  const char* name;
  PathRules rules;
  const char* in;
  const char* keepRelative;
  const char* asCleaned;
};
void PrintTo(const DriveLikeCase& c, std::ostream* os) { *os << c.name; }

class DriveLikeStartChoice : public ::testing::TestWithParam<DriveLikeCase> {};
TEST_P(DriveLikeStartChoice, DecidesOnlyWhatADriveLikeStartBecomes) {
  const auto& c = GetParam();
  EXPECT_EQ(cleanPath(c.in, c.rules), c.keepRelative);
  EXPECT_EQ(cleanPath(c.in, c.rules, DriveLikeStart::keepRelative), c.keepRelative);
  EXPECT_EQ(cleanPath(c.in, c.rules, DriveLikeStart::asCleaned), c.asCleaned);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, DriveLikeStartChoice,
    ::testing::Values(
        DriveLikeCase{"driveBroughtForward", kWin, "a\\..\\c:\\Windows", ".\\c:\\Windows",
                      "c:\\Windows"},
        DriveLikeCase{"bareDriveBroughtForward", kWin, "x/../c:", ".\\c:", "c:"},
        DriveLikeCase{"driveAsWrittenStaysADrive", kWin, "c:\\a\\..\\x", "c:\\x", "c:\\x"},
        DriveLikeCase{"longerFirstElementIsAName", kWin, "a\\..\\ab:c", "ab:c", "ab:c"},
        DriveLikeCase{"parentsStay", kWin, "..\\a\\..\\c:", "..\\c:", "..\\c:"},
        DriveLikeCase{"posixHasNoDrives", kPosix, "a/../c:/x", "c:/x", "c:/x"}),
    [](const auto& info) { return std::string(info.param.name); });

// One separator between a folder and what is joined to it, and the last element back.
struct JoinCase {
  const char* name;
  PathRules rules;
  const char* dir;
  const char* rel;
  const char* joined;
  const char* base;
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinAndBaseName : public ::testing::TestWithParam<JoinCase> {};
TEST_P(JoinAndBaseName, JoinsWithOneSeparatorAndSplitsItAgain) {
  const auto& c = GetParam();
  std::string out = "earlier content";
  joinPath(out, c.dir, c.rel, c.rules);
  EXPECT_EQ(out, c.joined);
  EXPECT_EQ(joinPath(c.dir, c.rel, c.rules), c.joined);
  EXPECT_EQ(baseName(out, c.rules), c.base);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinAndBaseName,
    ::testing::Values(
        JoinCase{"winKeySlashesBecomeBackslashes", kWin, "C:\\data", "a/b.txt",
                 "C:\\data\\a\\b.txt", "b.txt"},
        JoinCase{"winDriveRoot", kWin, "C:\\", "a.txt", "C:\\a.txt", "a.txt"},
        JoinCase{"winDirEndingInSlash", kWin, "D:/mixed/", "x/y", "D:/mixed/x\\y", "y"},
        JoinCase{"winShare", kWin, "\\\\server\\share", "文件夹/文件.txt",
                 "\\\\server\\share\\文件夹\\文件.txt", "文件.txt"},
        JoinCase{"winShareRoot", kWin, "\\\\server\\share\\", "f", "\\\\server\\share\\f", "f"},
        JoinCase{"posixFolder", kPosix, "/t", "a.txt", "/t/a.txt", "a.txt"},
        JoinCase{"posixRoot", kPosix, "/", "a.txt", "/a.txt", "a.txt"},
        JoinCase{"posixDirEndingInSlash", kPosix, "/t/", "sub/a", "/t/sub/a", "a"},
        JoinCase{"posixBackslashIsAName", kPosix, "/t", "a\\b", "/t/a\\b", "a\\b"},
        JoinCase{"emptyDirAddsNoSeparator", kPosix, "", "a", "a", "a"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BaseNameCase {
  const char* name;
  PathRules rules;
  const char* path;
  const char* base;
};
void PrintTo(const BaseNameCase& c, std::ostream* os) { *os << c.name; }

// Paths as they come, not cleaned: trailing separators, roots, volumes.
class BaseNameOfAnyPath : public ::testing::TestWithParam<BaseNameCase> {};
TEST_P(BaseNameOfAnyPath, IsTheLastElement) {
  EXPECT_EQ(baseName(GetParam().path, GetParam().rules), GetParam().base);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseNameOfAnyPath,
    ::testing::Values(BaseNameCase{"winTrailingSeparator", kWin, "C:\\a\\b\\", "b"},
                      BaseNameCase{"winForwardSlash", kWin, "C:/a/b.txt", "b.txt"},
                      BaseNameCase{"winDriveRelative", kWin, "C:x", "x"},
                      BaseNameCase{"winBareShare", kWin, "\\\\srv\\share", ""},
                      BaseNameCase{"posixTrailingSeparators", kPosix, "/a/b//", "b"},
                      BaseNameCase{"posixRoot", kPosix, "/", "/"},
                      BaseNameCase{"posixRootWrittenTwice", kPosix, "//", "/"},
                      BaseNameCase{"posixRelative", kPosix, "a", "a"},
                      BaseNameCase{"posixColonIsAName", kPosix, "C:x", "C:x"}),
    [](const auto& info) { return std::string(info.param.name); });

class AbsPosix : public ::testing::TestWithParam<AbsCase> {};
TEST_P(AbsPosix, Decides) { EXPECT_EQ(isAbsPath(GetParam().path, kPosix), GetParam().absolute); }
INSTANTIATE_TEST_SUITE_P(
    Cases, AbsPosix,
    ::testing::Values(AbsCase{"root", "/", true}, AbsCase{"folder", "/home/u", true},
                      AbsCase{"empty", "", false}, AbsCase{"dot", ".", false},
                      AbsCase{"relative", "work/src1", false}, AbsCase{"dotRelative", "./x", false},
                      AbsCase{"parent", "../x", false}, AbsCase{"windowsDrive", "C:\\x", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathKey, PosixComparesBytes) {
  EXPECT_EQ(pathKey("/t/a.txt", kPosix), pathKey("/t/a.txt", kPosix));
  EXPECT_NE(pathKey("/t/a.txt", kPosix), pathKey("/t/A.txt", kPosix));
  EXPECT_EQ(pathKey("/t/\xff", kPosix), "/t/\xff");
}

}  // namespace
}  // namespace velmorin::base
