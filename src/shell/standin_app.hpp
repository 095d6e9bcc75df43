#pragma once
// A stand-in for the application until the real one is linked: it answers GetAppVersion
// and knows no other method, so the shell and the bridge can be run and tried as they are.
#include <string>

#include "shell/application.hpp"
#include "shell/method_table.hpp"

namespace velmorin::shell {

class StandInApp final : public Application {
 public:
  explicit StandInApp(std::string version);

  void Startup(ShellHost&, copier::RunContext) override {}
  void DomReady() override {}
  bool BeforeClose() override { return false; }
  void Shutdown() override {}
  CallReply Call(std::string_view method, const nlohmann::json& args) override {
    return methods_.Call(method, args);
  }

 private:
  MethodTable methods_;
};

}  // namespace velmorin::shell
