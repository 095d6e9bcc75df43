/*
 * Checks two functions that judge Windows paths as text, without touching a disk. One returns the
 * first element Windows would refuse, or nothing, and is given paths already cleaned under Windows
 * rules. The other returns a drive root's letter, or a null character for any other path tried
 * here.
 */
#include "app/paths.hpp"

#include <gtest/gtest.h>

#include "base/paths.hpp"

namespace velmorin::app {
namespace {

struct RefusedCase {
  const char* name;
  const char* path;
  const char* refused;  // null: every element passes
};

// Elements after the volume only: a share's or a long path's volume is not a name.
class RefusedWindows : public ::testing::TestWithParam<RefusedCase> {};
TEST_P(RefusedWindows, NamesTheFirstBadElement) {
  const auto got =
      windowsRefusedElement(base::cleanPath(GetParam().path, base::PathRules::windows));
  // The null case needs its own branch, because building a std::string from a null pointer is
  // undefined.
  if (GetParam().refused == nullptr) {
    EXPECT_EQ(got, std::nullopt);
  } else {
    EXPECT_EQ(got, std::optional<std::string>(GetParam().refused));
  }
}
// Matching ignores case and extension, yet the element comes back as written: "nul.txt" is refused
// as a device. In "C:\COM1\LPT9" both elements are bad, and the leftmost is reported.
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

// The letter comes back in upper case, so "d:\" gives 'D'. "D:." names the drive's current folder,
// not its root.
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
