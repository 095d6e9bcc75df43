#pragma once
// The fixture of the folder-run tests: a source and a target folder and a recorder.
#include <gtest/gtest.h>

#include "copier/run.hpp"
#include "recorder.hpp"
#include "temp_tree.hpp"

namespace velmorin::copier::testing {

class RunFolderTest : public ::testing::Test {
 protected:
  TempTree tree;
  RunContext ctx = RunContext::Background().Derive();
  Control ctrl;
  Recorder rec;
  model::Task task;
  std::string src = tree.path("src");
  std::string dst = tree.path("dst");

  void SetUp() override {
    task.ID = "0123456789abcdef";
    task.Type = model::TaskType::Folder;
    task.SourceDir = src;
    task.TargetDir = dst;
    task.Options.Mode = model::CompareMode::Overwrite;
    fs::create_directories(src);
    fs::create_directories(dst);
  }

  Status run(NanoClock clock = frozenClock()) {
    return RunFolder(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, clock);
  }
};

}  // namespace velmorin::copier::testing
