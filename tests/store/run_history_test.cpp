// The run history's file: lines listed newest first per task, the cap (small in the tests
// of its rule, the real one on a synthetic file), a line torn by a crash, and runs ending
// at the same moment on many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

#include "model/run_record.hpp"
#include "store/run_history.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::store {
namespace {

using velmorin::testing::exists;
using velmorin::testing::slurp;
using velmorin::testing::spit;

// Builds the same record for the same arguments, so a test can compare what it reads back with a
// fresh run(task, n). Copied carries n and serves as the run's number in the checks. Start moves
// by one second per n, which lets Find tell the runs of a task apart. The quotes and comma in the
// failure's path, and the non-ASCII name, have to survive the trip through JSON.
model::RunRecord run(const std::string& task, int n) {
  model::RunRecord r;
  r.TaskID = task;
  r.Name = "任务 " + task;
  r.Start = model::Moment{1'800'000'000 + n, 0, 8 * 3600};
  r.End = model::Moment{1'800'000'010 + n, 0, 8 * 3600};
  r.Outcome = model::RunOutcome::Done;
  r.Copied = n;
  r.Failures = {{"dir/a,\"b\".txt", "reason " + std::to_string(n)}};
  return r;
}

// The exact bytes a run takes in the file, newline included; used both to lay out files by hand
// and to check written ones.
std::string line(const model::RunRecord& r) {
  std::string out;
  model::appendRunRecordJson(out, r);
  return out + "\n";
}

// getline drops the newlines, so callers add one back before comparing with line(). A last piece
// without a newline still counts as a line, while a final newline adds no empty one.
std::vector<std::string> fileLines(const std::string& path) {
  std::istringstream in(slurp(path));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::vector<int64_t> copiedOf(const std::vector<model::RunRecord>& runs) {
  std::vector<int64_t> out;
  for (const auto& r : runs) out.push_back(r.Copied);
  return out;
}

class RunHistoryTest : public ::testing::Test {
 protected:
  std::string file() const { return dir_ / std::string(HistoryFileName); }
  velmorin::testing::TempDir dir_;
};

TEST_F(RunHistoryTest, ListsATasksRunsNewestFirstUpToTheLimitQueuedOrWritten) {
  {
    RunHistory h(dir_.path());
    for (int i = 1; i <= 5; ++i) {
      h.Append(run("a", i));
      if (i <= 2) h.Append(run("b", 10 + i));
    }
    // Whether the writer has reached the file yet or not.
    EXPECT_EQ(copiedOf(h.List("a", 3)), (std::vector<int64_t>{5, 4, 3}));
    EXPECT_EQ(copiedOf(h.List("b", 10)), (std::vector<int64_t>{12, 11}));
    EXPECT_TRUE(h.List("c", 10).empty());
  }
  // The file is read only after the inner scope has ended: destroying the history must first write
  // out what is still queued. Five runs of "a" and two of "b" make the seven lines.
  const auto lines = fileLines(file());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0] + "\n", line(run("a", 1)));

  RunHistory again(dir_.path());
  const auto a = again.List("a", 10);
  EXPECT_EQ(copiedOf(a), (std::vector<int64_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(a[0], run("a", 5));
  auto found = again.Find("b", run("b", 11).Start);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, run("b", 11));
  // Task and start must both match: the start exists in the file, but only for "b".
  EXPECT_FALSE(again.Find("a", run("b", 11).Start));
}

TEST_F(RunHistoryTest, PastTheCapTheFileIsRewrittenWithTheNewest) {
  // Eight lines do not exceed rewriteAbove, so they all stay. The ninth does, and the rewrite
  // leaves the newest five, 5 to 9.
  const HistoryOptions cap{.keep = 5, .rewriteAbove = 8};
  {
    RunHistory h(dir_.path(), cap);
    for (int i = 1; i <= 8; ++i) h.Append(run("a", i));
  }
  EXPECT_EQ(fileLines(file()).size(), 8u);  // not past the cap yet
  {
    // A new object on the existing file: the eight lines already there have to count towards the
    // cap, or this single append would not set off the rewrite.
    RunHistory h(dir_.path(), cap);
    h.Append(run("a", 9));
  }
  EXPECT_EQ(fileLines(file()).size(), 5u);
  EXPECT_FALSE(exists(file() + ".tmp"));
  RunHistory h(dir_.path(), cap);
  EXPECT_EQ(copiedOf(h.List("a", 100)), (std::vector<int64_t>{9, 8, 7, 6, 5}));
}

TEST_F(RunHistoryTest, TheRealCapKeepsTenThousandOfElevenThousandAndOne) {
  std::string text;
  // The file is laid out directly, at exactly 11,000 lines, so that the one append below goes past
  // the default cap.
  for (int i = 1; i <= 11'000; ++i) text += line(run(i % 2 == 0 ? "a" : "b", i));
  spit(file(), text);
  {
    RunHistory h(dir_.path());
    h.Append(run("a", 11'001));
  }
  const auto lines = fileLines(file());
  ASSERT_EQ(lines.size(), 10'000u);
  // Of runs 1 to 11,001 the newest 10,000 start at 11,001 - 10,000 + 1 = 1,002, an even number and
  // so a run of "a".
  EXPECT_EQ(lines.front() + "\n", line(run("a", 1'002)));
  EXPECT_EQ(lines.back() + "\n", line(run("a", 11'001)));
}

TEST_F(RunHistoryTest, ATornLastLineIsPassedOverAndSpoilsNoLaterLine) {
  // Half a line and no newline, as a write cut short would leave it.
  const std::string torn = line(run("a", 3));
  spit(file(), line(run("a", 1)) + line(run("a", 2)) + torn.substr(0, torn.size() / 2));
  {
    RunHistory h(dir_.path());
    EXPECT_EQ(copiedOf(h.List("a", 10)), (std::vector<int64_t>{2, 1}));
    h.Append(run("a", 4));
  }
  RunHistory h(dir_.path());
  EXPECT_EQ(copiedOf(h.List("a", 10)), (std::vector<int64_t>{4, 2, 1}));
  const auto lines = fileLines(file());
  // The torn piece stays in the file as the third line. The append has to end it with a newline
  // first; otherwise run 4 would be glued to it and lost as well.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3] + "\n", line(run("a", 4)));
}

// What a listing gives, read the plain way: the whole file split at its newlines (a last
// piece without one counts), the task's lines that read, newest first.
std::vector<model::RunRecord> listedPlainly(const std::string& text, const std::string& task,
                                            size_t limit) {
  std::vector<model::RunRecord> all;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    auto r = model::runRecordFromJson(l);
    if (!l.empty() && r && r->TaskID == task) all.push_back(std::move(*r));
  }
  // The file holds the oldest run first, so the order is turned round before the limit cuts, and
  // what is dropped is the oldest.
  std::vector<model::RunRecord> out(all.rbegin(), all.rend());
  if (out.size() > limit) out.resize(limit);
  return out;
}

struct FileCase {
  const char* name;
  std::string text;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class HistoryFileCases : public RunHistoryTest, public ::testing::WithParamInterface<FileCase> {};

// However the file is cut into the blocks it is read in from its end, a listing gives what
// reading the whole file gives.
TEST_P(HistoryFileCases, ListAsTheWholeFileReadsInAnyBlockSize) {
  const FileCase& c = GetParam();
  spit(file(), c.text);
  // A block of one byte puts a cut between every two bytes, the middle sizes cut lines at varying
  // places, and 65,536 bytes take in each of these small files whole.
  for (size_t block : {size_t{1}, size_t{2}, size_t{7}, size_t{64}, size_t{333}, size_t{1} << 16}) {
    RunHistory h(dir_.path(), {.readBlock = block});
    // "ab" shares its letters with "a" and "b", so a match on only part of the task's name would
    // show up as extra runs.
    for (const char* task : {"a", "ab", "b"}) {
      for (size_t limit : {size_t{1}, size_t{2}, size_t{3}, size_t{100}}) {
        EXPECT_EQ(h.List(task, limit), listedPlainly(c.text, task, limit))
            << "block " << block << ", task " << task << ", limit " << limit;
      }
    }
    auto found = h.Find("a", run("a", 1).Start);
    // In the cases that hold it, run 1 is the oldest of "a" and so last in the plain listing. The
    // check for empty comes first because back() needs an element.
    const bool hasFirst = !listedPlainly(c.text, "a", 100).empty() &&
                          listedPlainly(c.text, "a", 100).back() == run("a", 1);
    EXPECT_EQ(found.has_value(), hasFirst) << "block " << block;
  }
}

const std::string kTorn = line(run("a", 9)).substr(0, 40);
// A complete record that lacks only its newline: unlike the torn one, it has to be listed.
const std::string kWholeWithoutNewline = [] {
  std::string l = line(run("a", 9));
  l.pop_back();
  return l;
}();

// size() - 1 is the position of the newline, so the carriage return lands just before it.
const std::string kEndedByCrLf = [] {
  std::string l = line(run("a", 3));
  l.insert(l.size() - 1, "\r");
  return l;
}();

// The cases carry no expected runs: listedPlainly works them out from the same text.
INSTANTIATE_TEST_SUITE_P(
    Files, HistoryFileCases,
    ::testing::Values(
        FileCase{"NoLines", ""}, FileCase{"OnlyNewlines", "\n\n\n"},
        FileCase{"OneLine", line(run("a", 1))},
        FileCase{"TasksInTurn", line(run("a", 1)) + line(run("b", 2)) + line(run("ab", 3)) +
                                    line(run("a", 4)) + line(run("b", 5)) + line(run("a", 6))},
        FileCase{"TornEnd", line(run("a", 1)) + line(run("ab", 2)) + line(run("a", 3)) + kTorn},
        FileCase{"WholeLastLineWithoutNewline", line(run("a", 1)) + kWholeWithoutNewline},
        FileCase{"OnlyATornLine", kTorn},
        FileCase{"TornLineMendedByTheNextAppend",
                 line(run("a", 1)) + kTorn + "\n" + line(run("a", 2))},
        FileCase{"EmptyLinesAndLineEndsOfWindows",
                 "\n" + line(run("a", 1)) + "\n\n" + line(run("b", 2)) + "\n" + kEndedByCrLf},
        FileCase{"LinesThatDoNotRead", "{\"taskId\":\"a\",\n" + line(run("a", 1)) +
                                           "{\"taskId\":\"a\",\"name\":1}\n" + "garbage\n" +
                                           line(run("a", 2)) + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A writer appending (and rewriting past the cap) while listings go on: each listing is the
// task's newest runs at one moment, without a gap, a repeat or a torn line.
TEST_F(RunHistoryTest, ListingsWhileRunsAreWrittenSeeWholeRunsInOrder) {
  constexpr int kRuns = 3000;
  constexpr size_t kLimit = 20;
  // keep is larger than kLimit, so even straight after a rewrite the file holds enough runs for a
  // full listing. The low cap and small blocks make rewrites and block edges frequent while
  // listings go on.
  RunHistory h(dir_.path(), {.keep = 50, .rewriteAbove = 80, .readBlock = 97});
  std::thread writer([&h] {
    for (int i = 1; i <= kRuns; ++i) h.Append(run("a", i));
  });
  int64_t newest = 0;
  while (newest < kRuns) {
    const auto runs = h.List("a", kLimit);
    // The writer may not have appended its first run yet.
    if (runs.empty()) continue;
    const auto copied = copiedOf(runs);
    ASSERT_GE(copied.front(), newest);
    newest = copied.front();
    // Until 20 runs exist a listing holds all of them: 7 entries when the newest is 7, but 20 when
    // it is 25, and those run from 25 down to 6.
    const size_t want = static_cast<size_t>(std::min<int64_t>(newest, kLimit));
    ASSERT_EQ(copied.size(), want) << "newest " << newest;
    for (size_t i = 0; i < copied.size(); ++i) {
      ASSERT_EQ(copied[i], newest - static_cast<int64_t>(i));
      ASSERT_EQ(runs[i], run("a", static_cast<int>(copied[i])));
    }
  }
  writer.join();
}

TEST_F(RunHistoryTest, RunsEndingAtOnceAreEachWrittenWhole) {
  constexpr int kThreads = 8;
  constexpr int kEach = 50;
  {
    RunHistory h(dir_.path());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&h, t] {
        for (int i = 0; i < kEach; ++i) h.Append(run("t" + std::to_string(t), i));
      });
    }
    // The threads use h by reference, so they must end before the scope destroys it; that in turn
    // writes the rest of the queue before the file is read.
    for (auto& t : threads) t.join();
  }
  const auto lines = fileLines(file());
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
  for (const auto& l : lines) EXPECT_TRUE(model::runRecordFromJson(l)) << l;
  RunHistory h(dir_.path());
  for (int t = 0; t < kThreads; ++t) {
    // The limit is far above 50, so a repeated run would show as well as a lost one.
    EXPECT_EQ(h.List("t" + std::to_string(t), 1000).size(), static_cast<size_t>(kEach));
  }
}

}  // namespace
}  // namespace velmorin::store
