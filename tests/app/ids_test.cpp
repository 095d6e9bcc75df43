/*
 * Draws 1000 ids from newID and requires each to be present, 16 lowercase hex digits long, and
 * different from all the others.
 */
#include "app/ids.hpp"

#include <gtest/gtest.h>

#include <set>

namespace velmorin::app {
namespace {

TEST(NewID, SixteenLowercaseHexDigitsAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    auto id = newID();
    ASSERT_TRUE(id.has_value());
    ASSERT_EQ(id->size(), 16u);
    for (char c : *id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << *id;
    seen.insert(*id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace velmorin::app
