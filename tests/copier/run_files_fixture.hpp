#pragma once
// The fixture of the file-list-run tests: a task of items in a fresh folder and a recorder.
#include <gtest/gtest.h>

#include "copier/run.hpp"
#include "run_fixture.hpp"

namespace velmorin::copier::testing {

class RunFilesTest : public RunFixture {
 protected:
  void SetUp() override {
    task.ID = "fedcba9876543210";
    task.Type = model::TaskType::Files;
    task.Options.Mode = model::CompareMode::Overwrite;
    task.Items.emplace();
  }

  // Adds an item whose source holds content (nothing when content is null).
  model::FileItem& add(const std::string& srcRel, const char* content, const std::string& dstDir,
                       const std::string& newName = "") {
    const std::string path = tree.path(srcRel);
    if (content) writeFile(path, content, at(1'000));
    task.Items->push_back({path, tree.path(dstDir), newName, false});
    return task.Items->back();
  }

  Status run(NanoClock clock = frozenClock()) {
    return RunFiles(ctx, task, ctrl, rec.emit, rec.onFileDone, rec.onFile, clock);
  }
};

}  // namespace velmorin::copier::testing
