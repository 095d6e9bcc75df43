// The atomic replacement of a file, and reading one at any place, on every system.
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

// Reads at places given, as a listing that goes from a file's end towards its start does:
// each read takes what lies at its offset whatever was read before, and stops at the end.
TEST_F(ReplaceFileTest, AReaderReadsAtAnyPlaceAndTellsTheSize) {
  ASSERT_TRUE(put("0123456789"));  // 11 bytes with the newline
  auto reader = openForReading(path_);
  ASSERT_TRUE(reader) << reader.error().message();
  auto size = (*reader)->size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 11u);
  struct At {
    uint64_t offset;
    size_t cap;
    std::string got;
  };
  for (const At& c :
       {At{7, 3, "789"}, At{0, 4, "0123"}, At{9, 10, "9\n"}, At{10, 1, "\n"}, At{11, 5, ""},
        At{1'000'000, 5, ""}, At{3, 0, ""}, At{0, 64, "0123456789\n"}}) {
    std::string buf(c.cap, '\0');
    auto n = (*reader)->readAt(buf.data(), buf.size(), c.offset);
    ASSERT_TRUE(n) << n.error().message();
    EXPECT_EQ(buf.substr(0, *n), c.got) << "at " << c.offset << ", " << c.cap;
  }
  // Grown meanwhile: the size is the file's now, and the new end reads.
  ASSERT_TRUE(appendFile(path_, "abc"));
  size = (*reader)->size();
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, 14u);
  std::string tail(8, '\0');
  auto n = (*reader)->readAt(tail.data(), tail.size(), 10);
  ASSERT_TRUE(n);
  EXPECT_EQ(tail.substr(0, *n), "\nabc");
}

}  // namespace
}  // namespace velmorin::base
