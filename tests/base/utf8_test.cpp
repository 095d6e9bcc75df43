/*
 * Checks the UTF-8 helpers from both sides: measuring and validating existing bytes, and producing
 * bytes by repair or by encoding a code point. The repaired text is fed back to the validator, so
 * the two must agree on what is valid.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace velmorin::base {
namespace {

struct Sequence {
  const char* name;
  std::string text;
  size_t length;  // of the sequence it starts with; 0 when none
};

TEST(Utf8, SequenceLengths) {
  const Sequence cases[] = {
      {"empty", "", 0},
      {"ascii", "a", 1},
      {"nul", std::string(1, '\0'), 1},
      {"two bytes", "\xC3\xA9", 2},
      {"three bytes", "\xE4\xB8\xAD", 3},
      {"four bytes", "\xF0\x9F\x98\x80", 4},
      {"largest code point", "\xF4\x8F\xBF\xBF", 4},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"stray continuation", "\x80", 0},
      {"overlong two bytes", "\xC0\xAF", 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 0},
      {"surrogate", "\xED\xA0\x80", 0},
      {"cut off", "\xE4\xB8", 0},
      {"bad continuation", "\xE4\x41\xAD", 0},
      {"invalid lead", "\xFF", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8SequenceLength(c.text), c.length) << c.name;
    // Works because a case holds at most one sequence: the text is valid when that sequence fills
    // it. The empty text passes as 0 == 0.
    EXPECT_EQ(isValidUtf8(c.text), c.length == c.text.size()) << c.name;
  }
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  // Each broken byte gets its own U+FFFD: the two bytes of a cut-off sequence give two. The
  // literals are split after \xFF because the escape would otherwise take the "b" as another hex
  // digit.
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain 中文", "plain 中文"},
      {"a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"\xE4\xB8", "\uFFFD\uFFFD"},
      {"\xED\xA0\x80x", "\uFFFD\uFFFD\uFFFDx"},
  };
  for (const auto& c : cases) {
    const std::string got = toValidUtf8(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_TRUE(isValidUtf8(got)) << c.in;
  }
}

TEST(Utf8, AppendsEachLengthAndMarksALoneSurrogate) {
  const struct {
    char32_t c;
    std::string want;
  } cases[] = {
      {U'a', "a"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u4E2D', "\xE4\xB8\xAD"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {0xD800, "\xED\xA0\x80"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.c);
    EXPECT_EQ(out, "x" + c.want) << static_cast<uint32_t>(c.c);
  }
  std::string lone;
  appendUtf8(lone, 0xDC00);
  EXPECT_FALSE(isValidUtf8(lone));
}

}  // namespace
}  // namespace velmorin::base
