// The atomic replacement of a file, on every system.
#include "base/files.hpp"
#include "base/paths.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "support/temp_folder.hpp"

namespace velmorin::base {
namespace {

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = joinPath(dir_, "data.json"); }
  static std::string read(const std::string& path) {
    auto text = readWholeFile(path);
    return text ? *text : "<" + text.error().message() + ">";
  }
  static bool exists(const std::string& path) {
    return std::filesystem::exists(testing::pathOf(path));
  }
  Status put(std::string_view text, const ReplaceOptions& options = {}) {
    const std::array<std::string_view, 2> pieces{text, "\n"};
    return replaceFile(path_, pieces, options);
  }

  testing::TempDir folder_;
  const std::string& dir_ = folder_.path();
  std::string path_;
};

TEST_F(ReplaceFileTest, WritesANewFileAndReplacesAnOldOne) {
  EXPECT_EQ(temporaryOf(path_), path_ + ".tmp");
  ASSERT_TRUE(put("first"));
  EXPECT_EQ(read(path_), "first\n");
  ASSERT_TRUE(put("second, longer"));
  EXPECT_EQ(read(path_), "second, longer\n");
  ASSERT_TRUE(put(""));
  EXPECT_EQ(read(path_), "\n");
  EXPECT_FALSE(exists(temporaryOf(path_)));
}

// A failed write never touches the file, and the temporary goes or stays as asked.
TEST_F(ReplaceFileTest, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(put("old"));
  for (const bool keep : {false, true}) {
    const auto st = replaceFile(path_,
                                [&](const std::string& tmp) -> Status {
                                  EXPECT_EQ(tmp, temporaryOf(path_));
                                  const std::array<std::string_view, 1> part{"half"};
                                  if (auto w = writeFile(tmp, part); !w) return w;
                                  return fail("disk full");
                                },
                                {.keepTemporary = keep});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().message(), "disk full");
    EXPECT_EQ(read(path_), "old\n");
    EXPECT_EQ(exists(temporaryOf(path_)), keep) << keep;
  }
}

TEST_F(ReplaceFileTest, AFailedRenameReadsAsAskedAndKeepsTheOldName) {
  // A folder with something in it cannot be replaced by a file.
  std::filesystem::create_directories(testing::pathOf(path_) / "inner");
  struct Case {
    std::string renameWhat;
    bool keep;
    std::string prefix;
  };
  const Case cases[] = {
      {"", false, "rename " + temporaryOf(path_) + " " + path_ + ": "},
      {"write " + path_, false, "write " + path_ + ": "},
      {"store: rename tmp", true, "store: rename tmp: "},
  };
  for (const auto& c : cases) {
    ReplaceOptions options;
    options.renameWhat = c.renameWhat;
    options.keepTemporary = c.keep;
    const auto st = put("new", options);
    ASSERT_FALSE(st) << c.prefix;
    EXPECT_TRUE(st.error().message().starts_with(c.prefix)) << st.error().message();
    EXPECT_GT(st.error().message().size(), c.prefix.size()) << c.prefix;
    EXPECT_TRUE(std::filesystem::is_directory(testing::pathOf(path_)));
    EXPECT_EQ(exists(temporaryOf(path_)), c.keep) << c.prefix;
  }
}

TEST_F(ReplaceFileTest, RemoveIfRegularLeavesFoldersAlone) {
  ASSERT_TRUE(put("x"));
  removeIfRegular(path_);
  EXPECT_FALSE(exists(path_));
  removeIfRegular(path_);  // nothing there: nothing happens
  const std::string folder = joinPath(dir_, "folder");
  std::filesystem::create_directory(testing::pathOf(folder));
  removeIfRegular(folder);
  EXPECT_TRUE(exists(folder));
}

}  // namespace
}  // namespace velmorin::base
