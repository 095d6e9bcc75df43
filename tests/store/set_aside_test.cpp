// Setting aside a task file that does not decode: every one keeps a name of its own, the
// newest ten stay, and the store tells which name it gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/set_aside.hpp"
#include "store/store.hpp"
#include "store/store_fixture.hpp"

namespace velmorin::store {
namespace {

// One start of the store over `content`: the name the file was set aside under.
std::string startOver(const TempDir& dir, const std::string& content) {
  // Each call writes over the empty task file that the previous call's Close left, so every start
  // meets content it has to decode anew.
  spit(dir / "tasks.json", content);
  auto s = Store::Open(dir.path());
  EXPECT_TRUE(s.has_value()) << s.error().message();
  // The empty name equals none of the names callers expect, so a failed Open also fails their
  // comparison, and the code below never dereferences a missing store.
  if (!s) return "";
  EXPECT_TRUE((*s)->List().empty());
  std::string name = (*s)->setAsideName();
  (*s)->Close();  // writes an empty task file, as every end does
  return name;
}

// Both contents are well-formed JSON that does not decode as tasks: a count given as text, then a
// null task. The second also starts with a byte-order mark, which has to survive in its set-aside
// file because the bytes are compared whole.
TEST(SetAside, TwoBadStartsInARowKeepBothFiles) {
  TempDir dir;
  const std::string first = R"({"version":1,"tasks":[{"id":"a","stats":{"filesDone":"12"}}]})";
  const std::string second = "\xEF\xBB\xBF{\"version\":1,\"tasks\":[null]}";
  EXPECT_EQ(startOver(dir, first), "tasks.json.bak");
  EXPECT_EQ(startOver(dir, second), "tasks.json.bak.1");
  EXPECT_EQ(slurp(dir / "tasks.json.bak"), first);
  EXPECT_EQ(slurp(dir / "tasks.json.bak.1"), second);
  EXPECT_EQ(slurp(dir / "tasks.json"), fileWith("1", "null"));
}

TEST(SetAside, AGoodStartSetsNothingAsideAndTouchesNoSetAsideFile) {
  TempDir dir;
  spit(dir / "tasks.json.bak", "kept");
  spit(dir / "tasks.json", R"({"version":1,"tasks":[{"id":"a"}]})");
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ((*s)->setAsideName(), "");
  EXPECT_EQ((*s)->List().size(), 1u);
  EXPECT_EQ(slurp(dir / "tasks.json.bak"), "kept");
}

// Start 0 gives the bare ".bak", start 1 gives ".bak.1" and start 11 gives ".bak.11". Twelve files
// less ten means the two oldest go, and the bare name counts as the oldest of all.
TEST(SetAside, TwelveBadStartsKeepTheNewestTen) {
  TempDir dir;
  for (int i = 0; i < 12; ++i) {
    const std::string want = i == 0 ? "tasks.json.bak" : "tasks.json.bak." + std::to_string(i);
    EXPECT_EQ(startOver(dir, "bad " + std::to_string(i)), want);
  }
  EXPECT_FALSE(exists(dir / "tasks.json.bak"));
  EXPECT_FALSE(exists(dir / "tasks.json.bak.1"));
  for (int i = 2; i < 12; ++i) {
    EXPECT_EQ(slurp(dir / ("tasks.json.bak." + std::to_string(i))), "bad " + std::to_string(i));
  }
  // The freed names are not taken again: the numbers keep telling the order.
  EXPECT_EQ(startOver(dir, "bad 12"), "tasks.json.bak.12");
  // The thirteenth file pushes out number 2, so 3 to 12 remain, which is ten again.
  EXPECT_FALSE(exists(dir / "tasks.json.bak.2"));
  EXPECT_EQ(slurp(dir / "tasks.json.bak.3"), "bad 3");
}

TEST(SetAside, OtherFilesInTheFolderAreLeftAlone) {
  TempDir dir;
  const std::vector<const char*> others = {
      "tasks.json.bak.01", "tasks.json.bak.x", "other.bak", "settings.json.bak.3",
#ifndef _WIN32
      "tasks.json.bak.",  // Windows drops a name's trailing dot: it would be "tasks.json.bak"
#endif
  };
  // Each file holds its own name as content, so the last loop notices one that was removed,
  // renamed or overwritten.
  for (const char* name : others) spit(dir / name, name);
  // Numbering goes on from the highest number present, not from the first free one: after 40 the
  // ten starts give 41 to 50. That makes eleven files, so 40 goes and 41 stays. If a look-alike
  // name counted towards the ten, 41 would be gone too.
  spit(dir / "tasks.json.bak.40", "old");
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(startOver(dir, "{"), "tasks.json.bak." + std::to_string(41 + i));
  }
  EXPECT_FALSE(exists(dir / "tasks.json.bak.40"));
  EXPECT_TRUE(exists(dir / "tasks.json.bak.41"));
  for (const char* name : others) EXPECT_EQ(slurp(dir / name), name);
}

// An empty `number` means that the candidate is not a set-aside name. `name` becomes the end of
// the test's name, so it has to be unique and made of letters, digits or underscores.
struct NumberCase {
  const char* name;
  std::string candidate;
  std::optional<uint64_t> number;
};

class SetAsideNumber : public ::testing::TestWithParam<NumberCase> {};

// The bare ".bak" reads as 0, which is why ".bak.0" and leading zeros are refused: each number has
// one spelling. Eighteen digits are accepted and nineteen are not, although 1234567890123456789
// would still fit in 64 bits, so the limit is on length and not on overflow.
TEST_P(SetAsideNumber, ReadsOnlyTheNamesSetAsideGives) {
  EXPECT_EQ(setAsideNumber(GetParam().candidate, "tasks.json"), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetAsideNumber,
    ::testing::Values(NumberCase{"first", "tasks.json.bak", 0},
                      NumberCase{"numbered", "tasks.json.bak.1", 1},
                      NumberCase{"large", "tasks.json.bak.123456789012345678", 123456789012345678},
                      NumberCase{"tooLong", "tasks.json.bak.1234567890123456789", std::nullopt},
                      NumberCase{"leadingZero", "tasks.json.bak.01", std::nullopt},
                      NumberCase{"zero", "tasks.json.bak.0", std::nullopt},
                      NumberCase{"noDigits", "tasks.json.bak.", std::nullopt},
                      NumberCase{"letters", "tasks.json.bak.1a", std::nullopt},
                      NumberCase{"otherSuffix", "tasks.json.bakx", std::nullopt},
                      NumberCase{"taskFile", "tasks.json", std::nullopt},
                      NumberCase{"temporary", "tasks.json.tmp", std::nullopt},
                      NumberCase{"otherFile", "settings.json.bak", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::store
