#pragma once
// What the run tests share, for both kinds of run: a fresh folder, a context, the run's
// control, a recorder of its callbacks, and the task it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copier/run.hpp"
#include "recorder.hpp"
#include "temp_tree.hpp"

namespace velmorin::copier::testing {

// The lists the run tests compare: the recorder's log and the task's keys.
using Strings = std::vector<std::string>;

class RunFixture : public ::testing::Test {
 protected:
  TempTree tree;
  RunContext ctx = RunContext::Background().Derive();
  Control ctrl;
  Recorder rec;
  model::Task task;
};

}  // namespace velmorin::copier::testing
