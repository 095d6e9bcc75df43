// Self-update behind the page: the check, and the update run on a thread of its own.
#include <thread>

#include "app/app.hpp"
#include "updater/check.hpp"
#include "updater/update_run.hpp"

namespace velmorin::app {

Result<updater::Info> App::CheckUpdate() { return updater::Check(options_.update, Version); }

void App::StartUpdate() {
  // A second run at once would unpack into the same working folder as the first.
  if (link_->updating.exchange(true)) return;
  updater::UpdateHooks hooks;
  // The run may outlive the shell (a download still going when the user quits), so it
  // holds only the shared link, never the App.
  hooks.stage = [link = link_](std::string_view stage) {
    link->emitEncoded("update:stage", bridge::encodeJson(std::string(stage)));
  };
  hooks.error = [link = link_](std::string_view text) {
    link->emitEncoded("update:error", bridge::encodeJson(std::string(text)));
    link->updating.store(false);
  };
  hooks.markQuitting = [link = link_] {
    link->handedOver.store(true);
    link->quitting.store(true);
  };
  hooks.quit = [link = link_] { link->quit(); };
  std::thread([config = options_.update, hooks = std::move(hooks)] {
    updater::runUpdate(config, Version, hooks);
  }).detach();
}

}  // namespace velmorin::app
