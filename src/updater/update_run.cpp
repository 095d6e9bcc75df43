/*
 * Runs Apply to its end on the calling thread, for a given host or for this process, and hands its
 * status to one shared ending that reports the error or quits the program.
 */
#include "updater/update_run.hpp"

#include <thread>

namespace velmorin::updater {
namespace {

void finish(const Status& applied, const UpdateHooks& hooks) {
  if (!applied) {
    if (hooks.error) hooks.error(applied.error().message());
    return;
  }
  if (hooks.markQuitting) hooks.markQuitting();
  std::this_thread::sleep_for(quitDelay);
  if (hooks.quit) hooks.quit();
}

}  // namespace

void runUpdate(const Config& config, const Host& host, const UpdateHooks& hooks) {
  finish(Apply(config, host, hooks.stage), hooks);
}

void runUpdate(const Config& config, std::string_view version, const UpdateHooks& hooks) {
  finish(Apply(config, version, hooks.stage), hooks);
}

}  // namespace velmorin::updater
