/*
 * Checks the contract between a KeyList's contents and its lineage number. While the number stays
 * the same, the keys seen earlier are still there, unchanged and in front, and new ones can only
 * have been added behind them. The lineage tests note the number, change the list and compare; the
 * remaining ones check stored keys and equality.
 */
#include "model/key_list.hpp"

#include <gtest/gtest.h>

namespace velmorin::model {
namespace {

TEST(KeyList, AppendingKeepsTheLineage) {
  KeyList l{"a"};
  const uint64_t lineage = l.lineage();
  l.push_back("b");
  l.emplace_back("c");
  const std::vector<std::string> more{"d", "e"};
  l.append(more.begin(), more.end());
  // An insert at the end counts as appending; the same call at the front renews the lineage, as
  // the next test shows.
  l.insert(l.end(), more.begin(), more.end());
  l.reserve(100);
  EXPECT_EQ(l.lineage(), lineage);
  EXPECT_EQ(l, (std::vector<std::string>{"a", "b", "c", "d", "e", "d", "e"}));
}

TEST(KeyList, WhatMayChangeEarlierKeysRenewsTheLineage) {
  KeyList l{"a", "b"};
  uint64_t lineage = l.lineage();
  const std::vector<std::string> more{"x"};
  l.insert(l.begin(), more.begin(), more.end());
  EXPECT_NE(l.lineage(), lineage);
  EXPECT_EQ(l, (std::vector<std::string>{"x", "a", "b"}));

  // Read afresh before each step: the insert already renewed the number, so comparing with the
  // first one would prove nothing about `clear`.
  lineage = l.lineage();
  l.clear();
  EXPECT_NE(l.lineage(), lineage);
  EXPECT_TRUE(l.empty());

  KeyList other{"z"};
  lineage = l.lineage();
  l = other;
  EXPECT_NE(l.lineage(), lineage);
  EXPECT_NE(l.lineage(), other.lineage());
}

// Two lists with one number could each append different keys, and the number would no longer
// identify one sequence.
TEST(KeyList, ACopyNeverSharesItsSourcesLineage) {
  const KeyList source{"a"};
  const KeyList copy(source);
  EXPECT_EQ(copy, source);
  EXPECT_NE(copy.lineage(), source.lineage());
}

// The number travels with the keys. The emptied source needs another, because it no longer starts
// with the keys the old number stood for.
TEST(KeyList, AMoveTakesTheLineageAndLeavesAnEmptyListWithANewOne) {
  KeyList source{"a", "b"};
  const uint64_t lineage = source.lineage();
  KeyList moved(std::move(source));
  EXPECT_EQ(moved.lineage(), lineage);
  EXPECT_EQ(moved, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(source.empty());  // NOLINT: moved-from state is specified
  EXPECT_NE(source.lineage(), lineage);

  KeyList target{"old"};
  target = std::move(moved);
  EXPECT_EQ(target.lineage(), lineage);
  EXPECT_TRUE(moved.empty());  // NOLINT
  EXPECT_NE(moved.lineage(), lineage);
}

// Keys are packed end to end: empty keys, long ones and multi-byte text read back as they
// went in, also after the buffer grew, a reserve and an insert in the middle.
TEST(KeyList, KeysReadBackAsTheyWentIn) {
  const std::vector<std::string> keys{"", "a", "", "目录/文件.txt", std::string(5000, 'x'), "b"};
  KeyList l;
  for (const auto& k : keys) l.push_back(k);
  l.reserve(1000);
  EXPECT_EQ(l, keys);
  ASSERT_EQ(l.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(l[i], keys[i]) << i;
  EXPECT_EQ(l.front(), "");
  EXPECT_EQ(l.back(), "b");
  // With six keys this is the range from index 3 up to but not including 4, hence a single key.
  EXPECT_EQ(std::vector<std::string>(l.begin() + 3, l.end() - 2),
            std::vector<std::string>{"目录/文件.txt"});

  // Goes in before index 2, so of the two neighbouring empty keys below the first is new and the
  // second was there before.
  const std::vector<std::string> middle{"m", ""};
  l.insert(l.begin() + 2, middle.begin(), middle.end());
  EXPECT_EQ(l, (std::vector<std::string>{"", "a", "m", "", "", "目录/文件.txt",
                                         std::string(5000, 'x'), "b"}));
  EXPECT_EQ(KeyList(l.keys()), l);
}

TEST(KeyList, EqualityIgnoresTheLineage) {
  EXPECT_EQ(KeyList({"a", "b"}), KeyList({"a", "b"}));
  EXPECT_NE(KeyList({"a", "b"}), KeyList({"b", "a"}));
}

}  // namespace
}  // namespace velmorin::model
