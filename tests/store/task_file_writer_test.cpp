// The encoded forms kept between writes must never make the file differ from a fresh
// encoding, whatever happens to the lists in between.
#include "store/task_file_writer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "model/sample_task.hpp"
#include "store/store.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::store {
namespace {

using model::KeyList;
using model::Task;
using model::TaskFile;
using model::testing::filesTask;
using model::testing::folderTask;

std::string joined(std::span<const std::string_view> pieces) {
  std::string out;
  for (auto p : pieces) out.append(p);
  return out;
}

std::string fresh(const TaskFile& file) {
  std::string out;
  model::appendTaskFile(out, file);
  return out;
}

// Every 13th key needs escapes, which take more room than their bytes.
std::string key(int i) {
  std::string k = "d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".dat";
  if (i % 13 == 0) k += "\"q\"\n\x01\\";
  return k;
}

void append(std::optional<KeyList>& list, int from, int count) {
  if (!list) list.emplace();
  for (int i = from; i < from + count; ++i) list->push_back(key(i));
}

TEST(TaskFileWriter, AppendResetAndRefillMatchAFreshEncoding) {
  TaskFile file{1, std::vector<Task>{folderTask("a"), filesTask("b")}};
  Task& a = (*file.Tasks)[0];
  TaskFileWriter w;
  append(a.DoneKeys, 0, 50);
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
  append(a.DoneKeys, 50, 3);
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
  model::ResetProgress(a);
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
  // As long as before, different keys: only the lineage tells them apart.
  append(a.DoneKeys, 1000, 53);
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
  a.DoneKeys->push_back("tail \"quoted\"\n");
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
}

TEST(TaskFileWriter, ForgetsListsThatAreGone) {
  TaskFile file{1, std::vector<Task>{folderTask("a")}};
  append((*file.Tasks)[0].DoneKeys, 0, 5000);
  TaskFileWriter w;
  w.encode(file);
  EXPECT_GT(w.cachedBytes(), 5000u * 10);
  file.Tasks->clear();
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
  EXPECT_EQ(w.cachedBytes(), 0u);
}

TEST(TaskFileWriter, LongListsCrossBlocksIntact) {
  TaskFile file{3, std::vector<Task>{folderTask("a")}};
  auto& keys = (*file.Tasks)[0].SkippedKeys;
  keys.emplace();
  keys->push_back(std::string(300000, 'x'));  // longer than one block
  TaskFileWriter w;
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
  append(keys, 0, 40000);
  EXPECT_EQ(joined(w.encode(file)), fresh(file));
}

// Every kind of change to tasks and lists, in random order, compared after each step. When
// `revised`, with revisions as the store gives them (every task touched gets a new one), so
// that whole tasks are kept too.
void changeAtRandom(bool revised) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    TaskFile file{1, std::vector<Task>{folderTask("a"), filesTask("b"), folderTask("c")}};
    std::vector<uint64_t> revisions{1, 2, 3};
    uint64_t lastRevision = 3;
    TaskFileWriter w;
    int next = 0;
    for (int step = 0; step < 400; ++step) {
      auto& tasks = *file.Tasks;
      if (tasks.empty()) {
        tasks.push_back(folderTask("n" + std::to_string(step)));
        revisions.push_back(++lastRevision);
      }
      const size_t ti = pick(tasks.size()), ui = pick(tasks.size());
      Task& t = tasks[ti];
      Task& u = tasks[ui];
      revisions[ti] = ++lastRevision;
      revisions[ui] = ++lastRevision;
      auto& list = pick(2) ? t.DoneKeys : t.SkippedKeys;
      auto& other = pick(2) ? u.DoneKeys : u.SkippedKeys;
      switch (pick(11)) {
        case 0:
        case 1:
        case 2: {
          const int n = static_cast<int>(pick(40));
          append(list, next, n);
          next += n;
          break;
        }
        case 3:
          model::ResetProgress(t);
          break;
        case 4:
          list = other;
          break;
        case 5:
          if (&list != &other) list = std::move(other);
          break;
        case 6:
          if (list) list->clear();
          break;
        case 7:
          if (list && other) list->insert(list->begin(), other->begin(), other->end());
          break;
        case 8:
          std::swap(t, u);
          break;
        case 9: {
          const auto at = static_cast<std::ptrdiff_t>(pick(tasks.size()));
          tasks.erase(tasks.begin() + at);
          revisions.erase(revisions.begin() + at);
          break;
        }
        case 10:
          tasks.push_back(model::Clone(t));
          revisions.push_back(++lastRevision);
          break;
      }
      if (pick(3) == 0) continue;  // let several changes pile up between writes
      const auto pieces = revised ? w.encode(file, revisions) : w.encode(file);
      ASSERT_EQ(joined(pieces), fresh(file))
          << "seed " << seed << " step " << step << (revised ? " with revisions" : "");
    }
  }
}

TEST(TaskFileWriter, RandomChangesNeverShowInTheBytes) { changeAtRandom(false); }
TEST(TaskFileWriter, RandomChangesNeverShowInTheBytesWithTasksKept) { changeAtRandom(true); }

TEST(TaskFileWriter, KeptTasksAreForgottenWithTheirRevisions) {
  TaskFile file{1, std::vector<Task>{folderTask("a"), filesTask("b")}};
  TaskFileWriter w;
  const std::vector<uint64_t> first{1, 2};
  EXPECT_EQ(joined(w.encode(file, first)), fresh(file));
  const size_t both = w.cachedBytes();
  EXPECT_GT(both, 0u);
  (*file.Tasks)[1].Name = "changed";
  const std::vector<uint64_t> second{1, 3};
  EXPECT_EQ(joined(w.encode(file, second)), fresh(file));
  file.Tasks->clear();
  EXPECT_EQ(joined(w.encode(file, {})), fresh(file));
  EXPECT_EQ(w.cachedBytes(), 0u);
}

// A change function that answers false still changed the task in memory: the next write
// carries it, though the text of every other task is the one kept.
TEST(TaskFileWriter, TheStoresFileHoldsChangesAnsweredFalse) {
  testing::TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  Store& store = **s;
  for (const char* id : {"a", "b", "c"}) store.Upsert(folderTask(id));
  ASSERT_TRUE(store.Flush().has_value());
  store.Update("b", [](Task& t) {
    t.Name = "changed anyway";
    return false;
  });
  store.Upsert(folderTask("a"));
  EXPECT_TRUE(store.Delete("c"));
  ASSERT_TRUE(store.Flush().has_value());
  const std::string file = testing::slurp(dir / "tasks.json");
  EXPECT_EQ(file, fresh(TaskFile{1, store.List()}));
  EXPECT_NE(file.find("changed anyway"), std::string::npos);
}

TEST(TaskFileWriter, TheStoresFileMatchesAFreshEncodingAcrossRuns) {
  testing::TempDir dir;
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  Store& store = **s;
  store.Upsert(folderTask("a"));
  auto check = [&] {
    ASSERT_TRUE(store.Flush().has_value());
    EXPECT_EQ(testing::slurp(dir / "tasks.json"), fresh(TaskFile{1, store.List()}));
  };
  auto appendKeys = [&](int from, int n) {
    store.Update("a", [&](Task& t) {
      append(t.DoneKeys, from, n);
      return true;
    });
  };
  appendKeys(0, 100);
  check();
  appendKeys(100, 10);
  check();
  store.Update("a", [](Task& t) {
    model::ResetProgress(t);
    return true;
  });
  appendKeys(500, 110);  // a restarted run, written only after it has caught up
  check();
  auto copy = store.Get("a");
  store.Update("a", [&](Task& t) {
    t.DoneKeys = copy->DoneKeys;  // a whole-list copy, as a first persist makes
    t.DoneKeys->push_back("last");
    return true;
  });
  check();
}

}  // namespace
}  // namespace velmorin::store
