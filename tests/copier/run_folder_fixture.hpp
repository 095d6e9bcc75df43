#pragma once
// The fixture of the folder-run tests: a source and a target folder and a recorder.
#include <gtest/gtest.h>

#include "copier/run.hpp"
#include "run_fixture.hpp"

namespace velmorin::copier::testing {

class RunFolderTest : public RunFixture {
 protected:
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
