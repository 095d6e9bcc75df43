// Runs whose folders overlap never copy at the same time: the later one waits, and the line
// behind it, until the earlier one ends. Real runs over real folders.
#include <filesystem>

#include "support.hpp"

namespace velmorin::scheduler::testing {
namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// Pairs up tasks with overlapping or separate folders and checks both the order in which their
// runs enter the engine and the files left on disk. addPair stores two tasks whose folders a case
// has rearranged, hold points stop one run while the other is submitted, and expectWhole compares
// a target with its source afterwards. The trees hold the same contents under the same names, so a
// shared target can be checked against either source. Holds are set before the submit that could
// reach them.
const std::vector<std::string> kSmallFiles = {"a.txt", "sub/c.txt"};

class SharedTargetTest : public SchedulerTest {
 protected:
  // Folder tasks "a" and "b" over trees of the same content, arranged by `arrange` (their
  // target folders made, as task creation does).
  void addPair(const std::function<void(model::Task&, model::Task&)>& arrange) {
    // Both are stored here with their default folders; arrange edits only these copies, and the
    // Upsert below stores the result.
    a = addFolderTask("a");
    b = addFolderTask("b");
    arrange(a, b);
    for (model::Task* t : {&a, &b}) {
      fs::create_directories(t->TargetDir);
      store->Upsert(*t);
    }
    // Written after arrange, so the files go into the source folders that the case has chosen.
    writeTree(a, kSmallFiles);
    writeTree(b, kSmallFiles);
  }

  // Every file in dst is a whole copy: no temporary is left, and each source file found
  // there equals its source; with `complete`, every source file is there.
  static void expectWhole(const std::string& src, const std::string& dst, bool complete) {
    for (const auto& e : fs::recursive_directory_iterator(dst)) {
      EXPECT_FALSE(e.path().string().ends_with(".velmorin-tmp")) << e.path();
    }
    for (const auto& e : fs::recursive_directory_iterator(src)) {
      if (!e.is_regular_file()) continue;
      const fs::path rel = fs::relative(e.path(), src);
      const fs::path copy = fs::path(dst) / rel;
      if (!fs::exists(copy)) {
        // A run cut short may leave files out; a file that is there must still match in full.
        EXPECT_FALSE(complete) << copy << " missing";
        continue;
      }
      EXPECT_EQ(readFile(copy.string()), readFile(e.path().string())) << copy;
    }
  }

  model::Task a;
  model::Task b;
};

struct SharedCase {
  std::string name;
  std::function<void(model::Task& a, model::Task& b, TempTree& tmp)> arrange;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const SharedCase& c, std::ostream* os) { *os << c.name; }

class OverlappingRunTest : public SharedTargetTest,
                           public ::testing::WithParamInterface<SharedCase> {};

TEST_P(OverlappingRunTest, WaitsUntilTheFirstEndsThenBothAreWhole) {
  build();
  addPair([&](model::Task& x, model::Task& y) { GetParam().arrange(x, y, tmp); });
  engine.holds.hold("mid:a");
  // Stops b as it enters the engine, so a's last event and stored status are read before b copies
  // anything.
  engine.holds.hold("enter:b");
  ASSERT_TRUE(sched->Submit("a", false));
  ASSERT_TRUE(engine.holds.waitReached("mid:a"));

  const size_t mark = events.mark();
  ASSERT_TRUE(sched->Submit("b", false));
  // Admitted and announced at once, with nothing copied.
  EXPECT_EQ(stored("b").Status, model::TaskStatus::Running);
  EXPECT_THAT(events.statuses("b", mark),
              ElementsAre(StatusPayload{"b", model::TaskStatus::Running, ""}));
  EXPECT_EQ(engine.calls("b"), 0);

  engine.holds.release("mid:a");
  ASSERT_TRUE(engine.holds.waitReached("enter:b"));
  // b reached the engine only once a's run was over.
  EXPECT_EQ(events.statuses("a").back(), (StatusPayload{"a", model::TaskStatus::Done, ""}));
  EXPECT_EQ(stored("a").Status, model::TaskStatus::Done);
  engine.holds.release("enter:b");
  EXPECT_EQ(finish("b"), (StatusPayload{"b", model::TaskStatus::Done, ""}));

  expectWhole(a.SourceDir, a.TargetDir, true);
  expectWhole(b.SourceDir, b.TargetDir, true);
  EXPECT_THAT(engine.entered(), ElementsAre("a", "b"));
}

// The cases overlap in different ways: the same target, b's inside a's, a's inside b's, and b
// writing into a folder that a uses as its source.
INSTANTIATE_TEST_SUITE_P(
    Folders, OverlappingRunTest,
    ::testing::Values(SharedCase{"SameTarget", [](model::Task& a, model::Task& b,
                                                  TempTree&) { b.TargetDir = a.TargetDir; }},
                      SharedCase{"TargetInsideTheOthers",
                                 [](model::Task& a, model::Task& b, TempTree&) {
                                   b.TargetDir = a.TargetDir + "/nested";
                                 }},
                      SharedCase{"TargetHoldsTheOthers",
                                 [](model::Task& a, model::Task& b, TempTree& tmp) {
                                   a.TargetDir = tmp.path("dst/shared/inner");
                                   b.TargetDir = tmp.path("dst/shared");
                                 }},
                      SharedCase{"TargetIsTheTwoWaySource",
                                 [](model::Task& a, model::Task& b, TempTree&) {
                                   // In two-way mode a may also write to its source folder, so a
                                   // target of b placed there is a conflict; addFolderTask sets
                                   // Overwrite, hence the change here.
                                   a.Options.Mode = model::CompareMode::TwoWay;
                                   b.TargetDir = a.SourceDir;
                                 }}),
    [](const auto& info) { return info.param.name; });

enum class Interrupt { CancelWhileWaiting, StopWhileWaiting, CancelWhileCopying };

std::string nameOf(Interrupt i) {
  switch (i) {
    case Interrupt::CancelWhileWaiting:
      return "CancelWhileWaiting";
    case Interrupt::StopWhileWaiting:
      return "StopWhileWaiting";
    case Interrupt::CancelWhileCopying:
      return "CancelWhileCopying";
  }
  return "?";
}
void PrintTo(Interrupt i, std::ostream* os) { *os << nameOf(i); }

class InterruptedOverlapTest : public SharedTargetTest,
                               public ::testing::WithParamInterface<Interrupt> {};

TEST_P(InterruptedOverlapTest, TearsNothingOfTheFirst) {
  build();
  addPair([](model::Task& x, model::Task& y) { y.TargetDir = x.TargetDir; });
  engine.holds.hold("mid:a");
  // Reached only when b gets to copy; in the two waiting cases b ends without copying a file.
  engine.holds.hold("mid:b");
  ASSERT_TRUE(sched->Submit("a", false));
  ASSERT_TRUE(engine.holds.waitReached("mid:a"));
  ASSERT_TRUE(sched->Submit("b", false));

  model::TaskStatus aEnds = model::TaskStatus::Done;
  switch (GetParam()) {
    case Interrupt::CancelWhileWaiting:
    case Interrupt::StopWhileWaiting:
      if (GetParam() == Interrupt::StopWhileWaiting) {
        // Stop cancels a as well, but a sits at its hold point and can end only after the release
        // below; its expected end therefore changes too.
        sched->Stop();
        aEnds = model::TaskStatus::Interrupted;
      } else {
        ASSERT_TRUE(sched->Cancel("b"));
      }
      // b ends while a still copies: a cancelled run does not wait for the run it overlaps.
      EXPECT_EQ(events.waitEnd("b"), (StatusPayload{"b", model::TaskStatus::Interrupted, ""}));
      // a has sent no status but its start, which proves that b's end did not wait for it.
      EXPECT_THAT(events.statuses("a"),
                  ElementsAre(StatusPayload{"a", model::TaskStatus::Running, ""}));
      EXPECT_TRUE(events.filePaths("b").empty());
      engine.holds.release("mid:a");
      EXPECT_EQ(finish("a").Status, aEnds);
      break;
    case Interrupt::CancelWhileCopying:
      engine.holds.release("mid:a");
      EXPECT_EQ(events.waitEnd("a").Status, model::TaskStatus::Done);
      // b is now partway through replacing big.bin, a file that a has already finished in the same
      // folder.
      ASSERT_TRUE(engine.holds.waitReached("mid:b"));
      ASSERT_TRUE(sched->Cancel("b"));
      engine.holds.release("mid:b");
      EXPECT_EQ(finish("b"), (StatusPayload{"b", model::TaskStatus::Interrupted, ""}));
      break;
  }
  // After Stop a may have left files out, so only whole copies are required; in the other cases
  // a's full result must stand, even where b was cut off while writing over it.
  expectWhole(a.SourceDir, a.TargetDir, aEnds == model::TaskStatus::Done);
}

INSTANTIATE_TEST_SUITE_P(Ways, InterruptedOverlapTest,
                         ::testing::Values(Interrupt::CancelWhileWaiting,
                                           Interrupt::StopWhileWaiting,
                                           Interrupt::CancelWhileCopying),
                         [](const auto& info) { return nameOf(info.param); });

class ApartRunTest : public SharedTargetTest, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(ApartRunTest, BothHoldSlotsAtOnce) {
  build();
  addPair([&](model::Task& x, model::Task& y) { GetParam().arrange(x, y, tmp); });
  engine.holds.hold("enter:a");
  engine.holds.hold("enter:b");
  ASSERT_TRUE(sched->Submit("a", false));
  ASSERT_TRUE(sched->Submit("b", false));
  ASSERT_TRUE(engine.holds.waitReached("enter:a"));
  // Neither point has been released yet, so reaching both shows two runs inside the engine at the
  // same time.
  ASSERT_TRUE(engine.holds.waitReached("enter:b"));
  engine.holds.releaseAll();
  EXPECT_EQ(events.waitEnd("a").Status, model::TaskStatus::Done);
  EXPECT_EQ(finish("b").Status, model::TaskStatus::Done);
  // Only a's target is checked: in the file-list case b copies just a.txt, so its target would not
  // hold its whole source.
  expectWhole(a.SourceDir, a.TargetDir, true);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ApartRunTest,
    ::testing::Values(SharedCase{"SiblingsWithACommonPrefix",
                                 [](model::Task& a, model::Task& b, TempTree& tmp) {
                                   // dst/set is a prefix of dst/settings as text, but neither
                                   // folder lies inside the other, so comparing the bare strings
                                   // would hold b back for nothing.
                                   a.TargetDir = tmp.path("dst/set");
                                   b.TargetDir = tmp.path("dst/settings");
                                 }},
                      SharedCase{"SameSource", [](model::Task& a, model::Task& b,
                                                  TempTree&) { b.SourceDir = a.SourceDir; }},
                      SharedCase{"FileListBesideTheFolder",
                                 [](model::Task&, model::Task& b, TempTree& tmp) {
                                   b.Type = model::TaskType::Files;
                                   b.TargetDir = tmp.path("dst/a-files");
                                   b.Items = std::vector<model::FileItem>{
                                       {b.SourceDir + "/a.txt", b.TargetDir, "", false}};
                                 }}),
    [](const auto& info) { return info.param.name; });

TEST_F(SharedTargetTest, AWaitingRunHoldsTheLineBehindIt) {
  build();
  addPair([](model::Task& x, model::Task& y) { y.TargetDir = x.TargetDir; });
  writeTree(addFolderTask("c"), {"a.txt"}, false);  // apart from both
  for (const char* id : {"a", "b", "c"}) engine.holds.hold(std::string("enter:") + id);
  // Written on c's run thread and read by the test thread, hence atomic.
  std::atomic<bool> cAfterA{false};
  engine.onEnter = [&](const std::string& id) {
    // Records a's state at the moment c enters. The calls check below could pass merely because
    // c's thread is slow to start; this one cannot.
    if (id == "c") cAfterA = events.statuses("a").back().Status == model::TaskStatus::Done;
  };
  ASSERT_TRUE(sched->Submit("a", false));
  ASSERT_TRUE(engine.holds.waitReached("enter:a"));
  ASSERT_TRUE(sched->Submit("b", false));
  ASSERT_TRUE(sched->Submit("c", false));
  EXPECT_EQ(engine.calls("c"), 0);

  // A slot is free all along, but c comes after b, which waits for a.
  engine.holds.release("enter:a");
  EXPECT_EQ(events.waitEnd("a").Status, model::TaskStatus::Done);
  ASSERT_TRUE(engine.holds.waitReached("enter:b"));
  ASSERT_TRUE(engine.holds.waitReached("enter:c"));  // b and c copy side by side
  // Already set by now: onEnter runs before the enter point that has just been reached.
  EXPECT_TRUE(cAfterA);
  engine.holds.releaseAll();
  EXPECT_EQ(events.waitEnd("b").Status, model::TaskStatus::Done);
  EXPECT_EQ(finish("c").Status, model::TaskStatus::Done);
}

}  // namespace
}  // namespace velmorin::scheduler::testing
