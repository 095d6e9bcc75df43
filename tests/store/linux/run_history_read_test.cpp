// How much of the run history's file a listing reads, by the kernel's count of the bytes
// this process has read: a task's newest runs come from the end of a file of heavy lines,
// and only a listing that finds too few runs of the task reads the whole file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model/run_record.hpp"
#include "store/run_history.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::store {
namespace {

using velmorin::testing::spit;

uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// A run of task `task` with the most failures a line holds.
model::RunRecord heavyRun(const std::string& task, int n) {
  model::RunRecord r;
  r.TaskID = task;
  r.Name = task;
  r.Start = model::Moment{1'800'000'000 + n, 0, 0};
  r.End = r.Start;
  r.Outcome = model::RunOutcome::Failed;
  r.Copied = n;
  for (size_t f = 0; f < model::MaxRunFailures; ++f) {
    r.Failures.push_back(
        {"photos/2024/IMG_" + std::to_string(n * 1000 + static_cast<int>(f)) + ".jpg",
         "open source: Permission denied"});
  }
  return r;
}

struct ReadCase {
  const char* name;
  const char* task;
  size_t limit;
  std::vector<int64_t> copied;  // the runs listed, newest first
  bool wholeFile;               // whether the listing has to look at every line
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class HistoryReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HistoryReadTest, ReadsFromTheEndOnlyWhatTheListingNeeds) {
  const ReadCase& c = GetParam();
  velmorin::testing::TempDir dir;
  // 3,000 runs of "b" (about 20 MiB); "a" ran early, once in the middle and 10 times at
  // the end, between runs of "b".
  constexpr int kLines = 3'000;
  std::string text;
  for (int n = 1; n <= kLines; ++n) {
    const bool a = n == 7 || n == kLines / 2 || (n > kLines - 20 && n % 2 == 0);
    model::appendRunRecordJson(text, heavyRun(a ? "a" : "b", n));
    text.push_back('\n');
  }
  spit(dir / std::string(HistoryFileName), text);

  RunHistory history(dir.path());
  const uint64_t before = bytesReadSoFar();
  const auto runs = history.List(c.task, c.limit);
  const uint64_t read = bytesReadSoFar() - before;

  std::vector<int64_t> copied;
  for (const auto& r : runs) copied.push_back(r.Copied);
  EXPECT_EQ(copied, c.copied);
  if (!runs.empty()) {
    EXPECT_EQ(runs.front(), heavyRun(c.task, static_cast<int>(c.copied.front())));
  }
  if (c.wholeFile) {
    EXPECT_GE(read, text.size());
  } else {
    // The lines listed, and the block each end lies in.
    EXPECT_LT(read, 256u << 10) << "of a " << text.size() << "-byte file";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryReadTest,
    ::testing::Values(ReadCase{"Newest", "a", 1, {3000}, false},
                      ReadCase{"NewestFive", "a", 5, {3000, 2998, 2996, 2994, 2992}, false},
                      ReadCase{"AnotherTasksNewest", "b", 3, {2999, 2997, 2995}, false},
                      ReadCase{
                          "MoreThanTheTaskHas",
                          "a",
                          50,
                          {3000, 2998, 2996, 2994, 2992, 2990, 2988, 2986, 2984, 2982, 1500, 7},
                          true},
                      ReadCase{"ATaskWithoutRuns", "c", 50, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::store
