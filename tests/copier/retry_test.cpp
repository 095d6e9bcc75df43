// A copy that fails for want of descriptors or memory is tried again a few times; any other
// failure, or a cancelled run, ends it at once.
#include <gtest/gtest.h>

#include <cerrno>

#include "copier/fs.hpp"
#include "copier/run_support.hpp"

namespace velmorin::copier {
namespace {

#ifdef _WIN32
constexpr int kTooManyFiles = ERROR_TOO_MANY_OPEN_FILES;
constexpr int kNoSuchFile = ERROR_FILE_NOT_FOUND;
#else
constexpr int kTooManyFiles = EMFILE;
constexpr int kNoSuchFile = ENOENT;
#endif

struct RetryCase {
  const char* name;
  int failures;  // attempts that fail before one succeeds
  int err;       // the system error they fail with
  bool cancelled;
  int attempts;  // attempts made
  bool ok;
};

class WithRetries : public ::testing::TestWithParam<RetryCase> {};

TEST_P(WithRetries, TriesAgainOnlyWhatMayPass) {
  const RetryCase& c = GetParam();
  auto ctx = RunContext::Background().Derive();
  if (c.cancelled) ctx.Cancel();
  int attempts = 0;
  const Status st = withRetries(ctx, [&]() -> Status {
    if (++attempts <= c.failures) return fail(pathError("open", "/x", c.err));
    return {};
  });
  EXPECT_EQ(attempts, c.attempts);
  EXPECT_EQ(st.has_value(), c.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WithRetries,
    ::testing::Values(RetryCase{"succeeds_at_once", 0, kTooManyFiles, false, 1, true},
                      RetryCase{"passes_on_the_third_try", 2, kTooManyFiles, false, 3, true},
                      RetryCase{"gives_up_after_three_more", 9, kTooManyFiles, false, 4, false},
                      RetryCase{"other_errors_are_not_retried", 9, kNoSuchFile, false, 1, false},
                      RetryCase{"a_cancelled_run_is_not_kept", 9, kTooManyFiles, true, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::copier
