/*
 * Checks trimming of Unicode white space, which must leave format characters and broken bytes
 * alone, and the search for NUL bytes in a text.
 */
#include "base/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmorin::base {
namespace {

TEST(TrimSpace, UnicodeWhiteSpaceOnBothEnds) {
  EXPECT_EQ(trimSpace("\u3000\t a b\u00a0\n\u2003"), "a b");
  EXPECT_EQ(trimSpace("\u3000\u00a0"), "");
  EXPECT_EQ(trimSpace("\u2028\u205f\u1680x\u0085\u202f\u2029"), "x");
  EXPECT_EQ(trimSpace("\u200bx\ufeff"), "\u200bx\ufeff");  // format characters, not space
  EXPECT_EQ(trimSpace("\xff x \xfe"), "\xff x \xfe");      // bytes that are not UTF-8 stay
}

TEST(HasNul, AnywhereInTheText) {
  using namespace std::string_literals;
  EXPECT_FALSE(hasNul("/t/a.txt"));
  EXPECT_FALSE(hasNul(""));
  // The s suffix keeps the NUL in the string; a plain literal would be cut at it.
  EXPECT_TRUE(hasNul("/t/a.txt\0"s));
  EXPECT_TRUE(hasNul("/t\0x/a"s));
  EXPECT_TRUE(hasNul("\0"s));
}

}  // namespace
}  // namespace velmorin::base
