/*
 * Puts one folder task through copier::RunFolder, turns the callbacks into counters and ends the
 * process through check when the run or its counts don't hold.
 */
#include "engine_run.hpp"

#include <cstdint>

#include "copier/run.hpp"
#include "fixtures.hpp"

namespace velmorin::bench {

void engineRun(const std::string& src, const std::string& dst, model::CompareMode mode,
               bool verify) {
  model::Task task = folderTask(src, dst, mode);
  task.Options.Verify = verify;
  copier::Control ctrl;
  int64_t emits = 0, done = 0, failed = 0;
  auto st = copier::RunFolder(
      copier::RunContext::Background(), task, ctrl, [&](copier::ProgressPayload) { ++emits; },
      [&] { ++done; },
      [&](const copier::FileEvent& e) { failed += e.Action == model::FileAction::Failed; });
  check(st.has_value() && failed == 0,
        std::string("engine run (") + std::string(model::toText(mode)) + ")");
  // Without verify the left side is already true, so the two counts are not compared.
  check(!verify || task.Verified == done, "verified run");
}

}  // namespace velmorin::bench
