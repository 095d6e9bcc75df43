#pragma once
// A shell whose pages hear the program's events through its bridge's event hub. The shell
// names the hub once, before the application starts (and with it every thread that emits);
// an event sent before that has no page to reach and is dropped.
#include <functional>
#include <string>
#include <string_view>

#include "bridge/bridge_server.hpp"
#include "bridge/event_hub.hpp"
#include "shell/shell_host.hpp"

namespace velmorin::shell {

class Lifecycle;

class BridgedHost : public ShellHost {
 public:
  void EmitEncoded(std::string_view name, std::string payloadJson) override {
    if (pageEvents_) pageEvents_->Emit(name, payloadJson);
  }
  bool WatchesTaskFiles(std::string_view taskId) override {
    return pageEvents_ && pageEvents_->Watched(taskId);
  }
  void EmitTaskFile(std::string_view taskId, std::string payloadJson) override {
    if (pageEvents_) pageEvents_->EmitWatched(taskId, TaskFileEvent, payloadJson);
  }

 protected:
  // What every shell's bridge starts from: the mode it tells the page, the token, the
  // embedded page, and `onShow` for a second start that asks to see the page.
  static bridge::BridgeOptions bridgeOptions(std::string_view mode, const std::string& token,
                                             std::function<void()> onShow);
  // The pages hear this host's events through `bridge`, and `lifecycle` hears when the first
  // of them listens. Before the application starts; `lifecycle` lasts until the bridge stops.
  void serveThrough(bridge::BridgeServer& bridge, Lifecycle& lifecycle);

 private:
  bridge::EventHub* pageEvents_ = nullptr;
};

}  // namespace velmorin::shell
