/*
 * Fills the method table with one handler, which owns the version string and answers with it.
 */
#include "shell/standin_app.hpp"

namespace velmorin::shell {

StandInApp::StandInApp(std::string version) {
  methods_.Add("GetAppVersion", [version = std::move(version)](const Args& args) {
    if (auto n = args.Count(0); !n) return CallReply::BadArguments(n.error().message());
    return CallReply::Ok(version);
  });
}

}  // namespace velmorin::shell
