// RunMirror against the plain definition of a persist: after every Apply the stored
// record's run-state fields equal a full copy of the run's, and nothing else changed.
#include <gtest/gtest.h>

#include <functional>

#include "scheduler/run_mirror.hpp"

namespace velmorin::scheduler {
namespace {

// A persist done the slow, obvious way.
void fullCopy(const model::Task& copy, model::Task& stored) {
  stored.Status = copy.Status;
  stored.LastError = copy.LastError;
  stored.FilteredOut = copy.FilteredOut;
  stored.Stats = copy.Stats;
  auto list = [](const std::optional<model::KeyList>& l) -> std::optional<model::KeyList> {
    if (l && !l->empty()) return *l;
    return std::nullopt;
  };
  stored.DoneKeys = list(copy.DoneKeys);
  stored.SkippedKeys = list(copy.SkippedKeys);
  stored.FailedKeys = copy.FailedKeys.value_or(model::FailureMap{});
  if (copy.Items && stored.Items) {
    for (size_t i = 0; i < std::min(copy.Items->size(), stored.Items->size()); ++i) {
      (*stored.Items)[i].Done = (*copy.Items)[i].Done;
    }
  }
}

copier::FileEvent event(std::string relPath, model::FileAction action) {
  copier::FileEvent e;
  e.RelPath = std::move(relPath);
  e.Action = action;
  return e;
}

// One step of a run: changes the copy as an engine would, and names the file events.
using Step = std::function<std::vector<copier::FileEvent>(model::Task& copy)>;

struct MirrorCase {
  std::string name;
  model::Task start;  // the stored record when the run begins (the copy starts equal)
  std::vector<Step> steps;
  std::function<void(model::Task& stored)> meddle;  // changes made to the stored record
};

model::Task folderTask() {
  model::Task t;
  t.ID = "t";
  t.Name = "name";
  t.Type = model::TaskType::Folder;
  t.ShutdownAfter = true;
  t.Status = model::TaskStatus::Running;
  return t;
}

model::Task filesTask(std::vector<std::pair<std::string, bool>> items) {
  model::Task t = folderTask();
  t.Type = model::TaskType::Files;
  t.Items.emplace();
  for (auto& [path, done] : items) t.Items->push_back({path, "/out", "", done});
  return t;
}

Step done(std::string key) {
  return [key](model::Task& c) {
    if (!c.DoneKeys) c.DoneKeys.emplace();
    c.DoneKeys->push_back(key);
    c.Stats.FilesDone++;
    return std::vector{event(key, model::FileAction::Copied)};
  };
}
Step skipped(std::string key) {
  return [key](model::Task& c) {
    if (!c.DoneKeys) c.DoneKeys.emplace();
    if (!c.SkippedKeys) c.SkippedKeys.emplace();
    c.SkippedKeys->push_back(key);
    c.DoneKeys->push_back(key);
    return std::vector{event(key, model::FileAction::Skipped)};
  };
}
Step failed(std::string key, std::string text) {
  return [key, text](model::Task& c) {
    if (!c.FailedKeys) c.FailedKeys.emplace();
    (*c.FailedKeys)[key] = text;
    return std::vector{event(key, model::FileAction::Failed)};
  };
}
Step quiet() {
  return [](model::Task& c) {
    c.Stats.BytesDone += 7;
    return std::vector<copier::FileEvent>{};
  };
}
// A file-list item: its Done flag and failure, reported by the file name.
Step item(size_t i, model::FileAction action, std::string name) {
  return [i, action, name](model::Task& c) {
    auto& it = (*c.Items)[i];
    if (action == model::FileAction::Failed) {
      if (!c.FailedKeys) c.FailedKeys.emplace();
      (*c.FailedKeys)[it.SourcePath] = "boom " + std::to_string(i);
    } else {
      it.Done = true;
    }
    if (action == model::FileAction::Skipped) {
      if (!c.SkippedKeys) c.SkippedKeys.emplace();
      c.SkippedKeys->push_back(it.SourcePath);
    }
    return std::vector{event(name, action)};
  };
}

class RunMirrorTest : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(RunMirrorTest, EveryApplyEqualsAFullCopy) {
  const MirrorCase& c = GetParam();
  model::Task stored = c.start;
  stored.Name = "renamed by the user";
  stored.ShutdownAfter = false;
  model::Task copy = c.start;
  RunMirror mirror(copy);

  auto check = [&](const std::string& when) {
    mirror.Apply(copy, stored);
    model::Task expected = stored;
    fullCopy(copy, expected);
    EXPECT_EQ(stored, expected) << when;
    EXPECT_EQ(stored.Name, "renamed by the user") << when;
    EXPECT_FALSE(stored.ShutdownAfter) << when;
  };
  check("admission");
  for (size_t i = 0; i < c.steps.size(); ++i) {
    for (const auto& e : c.steps[i](copy)) mirror.NoteFile(copy, e);
    if (i == c.steps.size() / 2 && c.meddle) c.meddle(stored);
    check("after step " + std::to_string(i));
  }
  copy.Status = model::TaskStatus::Done;
  copy.FilteredOut = 3;  // what the filter left out stands with the outcome
  check("end");
}

// A run makes room in its own list for every key it can add; the stored list takes the same
// room at once instead of growing by doubling (at a million keys a doubling's spare room and
// the moment both arrays live cost tens of megabytes).
TEST(RunMirror, StoredKeysTakeTheRoomTheRunMade) {
  model::Task stored = folderTask();
  stored.DoneKeys = model::KeyList{"a", "b"};
  model::Task copy = stored;
  RunMirror mirror(copy);
  mirror.Apply(copy, stored);
  constexpr size_t kRoom = 1000;
  copy.DoneKeys->reserve(kRoom);
  for (size_t i = copy.DoneKeys->size(); i < kRoom; ++i) {
    copy.DoneKeys->push_back("k" + std::to_string(i));
    mirror.Apply(copy, stored);
  }
  EXPECT_EQ(*stored.DoneKeys, *copy.DoneKeys);
  EXPECT_EQ(stored.DoneKeys->capacity(), kRoom);
}

model::Task resumedFolder() {
  model::Task t = folderTask();
  t.DoneKeys = model::KeyList{"a", "b"};
  t.FailedKeys = model::FailureMap{{"x", "old text"}};
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunMirrorTest,
    ::testing::Values(
        MirrorCase{"FreshFolder",
                   folderTask(),
                   {done("a"), quiet(), skipped("b"), failed("c", "denied"), done("d"), quiet()},
                   {}},
        MirrorCase{"ResumedFolderFailsAgainWithNewText",
                   resumedFolder(),
                   {failed("x", "new text"), done("y"), failed("z", "gone"), done("x")},
                   {}},
        MirrorCase{"StoredListReplacedByOthers",
                   resumedFolder(),
                   {done("c"), done("d"), done("e"), done("f")},
                   [](model::Task& s) { s.DoneKeys = model::KeyList{"q"}; }},
        MirrorCase{"FileListWithItemsDoneBefore",
                   filesTask({{"/in/a.txt", true},
                              {"/in/sub/a.txt", false},
                              {"/in/b.txt", true},
                              {"/in/c.txt", false},
                              {"/in/d.txt", false}}),
                   {item(1, model::FileAction::Copied, "a.txt"), quiet(),
                    item(3, model::FileAction::Failed, "c.txt"),
                    item(4, model::FileAction::Skipped, "d.txt")},
                   {}},
        MirrorCase{"FileListEngineReportsUnexpectedNames",
                   filesTask({{"/in/a.txt", false}, {"/in/b.txt", false}}),
                   {item(0, model::FileAction::Failed, "other.txt"),
                    item(1, model::FileAction::Copied, "b.txt")},
                   {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::scheduler
