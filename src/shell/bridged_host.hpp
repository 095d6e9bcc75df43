#pragma once
// A shell whose pages hear the program's events through its bridge's event hub. The shell
// names the hub once, before the application starts (and with it every thread that emits);
// an event sent before that has no page to reach and is dropped.
#include "bridge/event_hub.hpp"
#include "shell/shell_host.hpp"

namespace velmorin::shell {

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
  void servePagesThrough(bridge::EventHub& hub) { pageEvents_ = &hub; }

 private:
  bridge::EventHub* pageEvents_ = nullptr;
};

}  // namespace velmorin::shell
