/*
 * Gives shells a common set of bridge options and ties a host to its bridge: emitted events go out
 * through the bridge's hub, and the hub's first subscriber is reported to the lifecycle.
 */
#include "shell/bridged_host.hpp"

#include "bridge/page_files.hpp"
#include "shell/lifecycle.hpp"

namespace velmorin::shell {

bridge::BridgeOptions BridgedHost::bridgeOptions(std::string_view mode, const std::string& token,
                                                 std::function<void()> onShow) {
  bridge::BridgeOptions b;
  b.mode = mode;
  b.token = token;
  b.pages = bridge::embeddedPageFiles();
  b.onShow = std::move(onShow);
  return b;
}

void BridgedHost::serveThrough(bridge::BridgeServer& bridge, Lifecycle& lifecycle) {
  pageEvents_ = &bridge.events();
  bridge.events().SetFirstSubscriberHook([&lifecycle] { lifecycle.pageConnected(); });
}

}  // namespace velmorin::shell
