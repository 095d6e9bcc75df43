/*
 * Checks that wrapping an error prefixes its text and hands on its tag, that `is` compares tags
 * and not words, and that `fail` carries both into a `Status` or `Result`.
 */
#include "base/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace velmorin {
namespace {

// Both tags hold 0, so it is their addresses that tell them apart.
constexpr char kTag = 0;
constexpr char kOtherTag = 0;

TEST(Error, WrapKeepsTheIdentityAndPrefixesTheText) {
  const Error paused = Error::sentinel(&kTag, "paused");
  const Error wrapped = Error::wrap("copy a: ", Error::wrap("rename tmp: ", paused));
  EXPECT_EQ(wrapped.message(), "copy a: rename tmp: paused");
  EXPECT_TRUE(wrapped.is(paused));
  EXPECT_TRUE(wrapped.is(Error::sentinel(&kTag, "another text, same tag")));
  EXPECT_FALSE(wrapped.is(Error::sentinel(&kOtherTag, "paused")));
}

TEST(Error, PlainErrorsAreNoSentinel) {
  const Error plain("paused");
  const Error other("paused");
  EXPECT_FALSE(plain.is(other));
  // With no tag there is nothing to match, so a plain error does not even equal itself.
  EXPECT_FALSE(plain.is(plain));
  EXPECT_FALSE(Error::sentinel(&kTag, "x").is(plain));
}

TEST(Error, SystemErrorsReadWhatThenTheSystemsText) {
  struct Case {
    std::string what;
    int err;
    std::string want;
  };
  const std::string noEntry = errnoText(ENOENT);
  ASSERT_FALSE(noEntry.empty());
  EXPECT_NE(noEntry, errnoText(EACCES));
  // With an empty `what` the ": " goes too and the system's text stands alone.
  const Case cases[] = {
      {"open /a", ENOENT, "open /a: " + noEntry},
      {"", ENOENT, noEntry},
      {"rename a b", EACCES, "rename a b: " + errnoText(EACCES)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sysError(c.what, c.err).message(), c.want) << c.what;
  }
}

TEST(Error, FailMakesAnUnexpectedValue) {
  const Status st = fail("out of luck");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "out of luck");
  const Result<int> r = fail(Error::sentinel(&kTag, "tagged"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().is(Error::sentinel(&kTag, "")));
}

}  // namespace
}  // namespace velmorin
