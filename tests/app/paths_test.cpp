#include "app/paths.hpp"

#include <gtest/gtest.h>

namespace velmorin::app {
namespace {

struct CleanCase {
  const char* name;
  const char* in;
  const char* out;
};

class CleanWindows : public ::testing::TestWithParam<CleanCase> {};
TEST_P(CleanWindows, Cleans) { EXPECT_EQ(cleanWindowsPath(GetParam().in), GetParam().out); }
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
TEST_P(CleanPosix, Cleans) { EXPECT_EQ(cleanPosixPath(GetParam().in), GetParam().out); }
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
  EXPECT_EQ(dstInsideSrcWindows(cleanWindowsPath(c.source), cleanWindowsPath(c.target)), c.inside);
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
  EXPECT_EQ(dstInsideSrcPosix(cleanPosixPath(c.source), cleanPosixPath(c.target)), c.inside);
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
  EXPECT_EQ(relWindowsPath("C:\\a\\b", "C:\\a\\c\\d").value_or("?"), "..\\c\\d");
  EXPECT_EQ(relWindowsPath("C:\\a", "c:\\A\\x").value_or("?"), "x");
  EXPECT_FALSE(relWindowsPath("..\\a", "b").has_value());
}

struct AbsCase {
  const char* name;
  const char* path;
  bool absolute;
};

class AbsWindows : public ::testing::TestWithParam<AbsCase> {};
TEST_P(AbsWindows, Decides) { EXPECT_EQ(isAbsWindowsPath(GetParam().path), GetParam().absolute); }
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
  EXPECT_EQ(windowsPathKey(c.a) == windowsPathKey(c.b), c.same);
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
  EXPECT_EQ(windowsLastElement(cleanWindowsPath(GetParam().path)), GetParam().base);
}
INSTANTIATE_TEST_SUITE_P(Cases, LastElementWindows,
                         ::testing::Values(BaseCase{"folder", "D:\\Work\\Photos\\", "Photos"},
                                           BaseCase{"driveRoot", "C:\\", "\\"},
                                           BaseCase{"chinese", "C:\\用户\\照片", "照片"},
                                           BaseCase{"share", "\\\\srv\\share\\x", "x"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  const char* path;
  const char* refused;  // null: every element passes
};

// Elements after the volume only: a share's or a long path's volume is not a name.
class RefusedWindows : public ::testing::TestWithParam<RefusedCase> {};
TEST_P(RefusedWindows, NamesTheFirstBadElement) {
  const auto got = windowsRefusedElement(cleanWindowsPath(GetParam().path));
  if (GetParam().refused == nullptr) {
    EXPECT_EQ(got, std::nullopt);
  } else {
    EXPECT_EQ(got, std::optional<std::string>(GetParam().refused));
  }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedWindows,
    ::testing::Values(RefusedCase{"plain", "C:\\Data\\照片\\2024", nullptr},
                      RefusedCase{"driveRoot", "D:\\", nullptr},
                      RefusedCase{"share", "\\\\srv\\share\\x", nullptr},
                      RefusedCase{"device", "C:\\out\\CON", "CON"},
                      RefusedCase{"deviceAsFolder", "C:\\out\\AUX\\x", "AUX"},
                      RefusedCase{"deviceWithExtension", "C:\\nul.txt\\x", "nul.txt"},
                      RefusedCase{"trailingDot", "C:\\out\\trail.", "trail."},
                      RefusedCase{"trailingSpace", "C:\\out\\spdir \\x", "spdir "},
                      RefusedCase{"streamColon", "C:\\out\\a.txt:evil", "a.txt:evil"},
                      RefusedCase{"firstOfTwo", "C:\\COM1\\LPT9", "COM1"},
                      RefusedCase{"question", "C:\\a?b", "a?b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DriveRootWindows, OnlyADrivesRootHasALetter) {
  EXPECT_EQ(windowsDriveRoot("D:\\"), 'D');
  EXPECT_EQ(windowsDriveRoot("d:\\"), 'D');
  EXPECT_EQ(windowsDriveRoot("D:\\x"), '\0');
  EXPECT_EQ(windowsDriveRoot("D:."), '\0');
  EXPECT_EQ(windowsDriveRoot("\\\\srv\\share"), '\0');
  EXPECT_EQ(windowsDriveRoot("/"), '\0');
}

}  // namespace
}  // namespace velmorin::app
