// The list of runs an update stopped: read back once, whatever it holds.
#include "app/update_resume.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.hpp"

namespace velmorin::app::testing {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;

TEST(UpdateResume, IsReadBackOnceAndReplacedByALaterList) {
  Sandbox box;
  const std::string dir = box.path("data");
  fs::create_directories(dir);
  EXPECT_EQ(takeUpdateResume(dir), Ids{});  // none kept

  // A later save takes the place of the earlier one and adds nothing to it: after aa and bb, then
  // cc, the list read back is cc alone.
  ASSERT_TRUE(saveUpdateResume(dir, {"00000000000000aa", "00000000000000bb"}));
  ASSERT_TRUE(saveUpdateResume(dir, {"00000000000000cc"}));
  EXPECT_FALSE(fs::exists(dir + "/update-resume.json.tmp"));
  EXPECT_EQ(takeUpdateResume(dir), Ids{"00000000000000cc"});
  EXPECT_FALSE(fs::exists(dir + "/update-resume.json"));
  // The first read took the file with it, so the same runs cannot be handed out a second time.
  EXPECT_EQ(takeUpdateResume(dir), Ids{});
}

struct BadList {
  const char* name;
  std::string text;
};

class UpdateResumeBad : public ::testing::TestWithParam<BadList> {};

TEST_P(UpdateResumeBad, CountsAsEmptyAndIsRemoved) {
  Sandbox box;
  const std::string dir = box.path("data");
  writeFile(dir + "/update-resume.json", GetParam().text);
  EXPECT_EQ(takeUpdateResume(dir), Ids{});
  // Removal matters as much as the empty answer: a bad list left in place would be met again by
  // the next read.
  EXPECT_FALSE(fs::exists(dir + "/update-resume.json"));
}

// The rows fail one step later each time: no text, JSON that breaks off, a top level that is no
// object, `tasks` that is no list, a list without strings.
INSTANTIATE_TEST_SUITE_P(Lists, UpdateResumeBad,
                         ::testing::Values(BadList{"empty", ""},
                                           BadList{"cut_short", R"({"tasks":["a)"},
                                           BadList{"not_an_object", R"(["a"])"},
                                           BadList{"tasks_not_a_list", R"({"tasks":"a"})"},
                                           BadList{"only_numbers", R"({"tasks":[1,2]})"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::app::testing
