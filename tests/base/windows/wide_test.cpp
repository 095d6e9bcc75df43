/*
 * Checks the conversions between UTF-8 and Windows wide text, the long-path form of file names,
 * the text of system errors and the quoting of command-line arguments.
 */
#include "base/windows/wide.hpp"

#include <gtest/gtest.h>

namespace velmorin::win {
namespace {

TEST(Wide, RoundTripsUtf8AndRefusesBrokenText) {
  const std::string texts[] = {"", "plain", "中文 é \xF0\x9F\x98\x80"};
  for (const auto& t : texts) {
    auto w = toWide(t);
    ASSERT_TRUE(w) << t;
    EXPECT_EQ(toUtf8(*w), t);
  }
  EXPECT_EQ(*toWide("中"), L"\u4E2D");
  EXPECT_FALSE(toWide("a\xFF"));
}

TEST(Wide, LongPathForms) {
  const struct {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"C:\\a\\b", LR"(\\?\C:\a\b)"},
      {"c:/a/b", LR"(\\?\c:\a\b)"},
      {R"(\\server\share\x)", LR"(\\?\UNC\server\share\x)"},
      {"//server/share/x", LR"(\\?\UNC\server\share\x)"},
      {R"(\\?\C:\already)", LR"(\\?\C:\already)"},
      {"relative/name", LR"(relative\name)"},
      {"C:", L"C:"},
  };
  for (const auto& c : cases) {
    auto got = toWidePath(c.in);
    ASSERT_TRUE(got) << c.in;
    EXPECT_EQ(*got, c.out) << c.in;
  }
}

TEST(Wide, ErrorTextNamesWhatFailed) {
  const std::string text = winError("open x", ERROR_FILE_NOT_FOUND).message();
  EXPECT_TRUE(text.starts_with("open x: ")) << text;
  EXPECT_GT(text.size(), std::string("open x: ").size());
  // Windows ends many of its messages with a period and a line break; neither may remain.
  EXPECT_FALSE(text.ends_with(".")) << text;
  EXPECT_FALSE(text.ends_with("\n")) << text;
}

TEST(Wide, QuotesArgumentsAsTheCommandLineReadsThem) {
  // Backslashes are special only before a quote: the last one in "C:\dir with space\" is doubled
  // so that it does not escape the closing quote.
  const struct {
    std::wstring in, out;
  } cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\dir with space\\", L"\"C:\\dir with space\\\\\""},
      {L"C:\\no\\space\\", L"C:\\no\\space\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteArgument(c.in), c.out);
}

}  // namespace
}  // namespace velmorin::win
