#pragma once
// An application for the shell tests: the bridge tests' methods and Quit, and a record of
// the lifecycle calls in the order they came.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/fake_target.hpp"
#include "shell/application.hpp"
#include "shell/shell_host.hpp"

namespace velmorin::shell::testing {

class FakeApp final : public Application {
 public:
  FakeApp() {
    methods_.Add("Quit", [this](const bridge::Args&) {
      host_.load()->Quit();
      return bridge::CallReply::Ok();
    });
  }

  Status Startup(ShellHost& host, copier::RunContext ctx) override {
    host_.store(&host);
    ctx_ = ctx;
    note("startup");
    if (!startupError_.empty()) return fail(startupError_);
    return {};
  }
  void DomReady() override { note("domReady"); }
  bool BeforeClose() override {
    note("beforeClose");
    return refuseQuits_.load() > 0 && refuseQuits_.fetch_sub(1) > 0;
  }
  void Shutdown() override {
    note("shutdown");
    contextCancelledAtShutdown_ = ctx_.Cancelled();
  }
  bridge::CallReply Call(std::string_view method, const nlohmann::json& args) override {
    return methods_.Call(method, args);
  }

  // Waits until `what` has happened (a lifecycle step), with a generous bound that only
  // keeps a broken test from hanging.
  bool WaitFor(const std::string& what) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] {
      return std::find(steps_.begin(), steps_.end(), what) != steps_.end();
    });
  }
  std::vector<std::string> Steps() {
    std::lock_guard lock(mu_);
    return steps_;
  }

  std::atomic<ShellHost*> host_{nullptr};
  std::atomic<int> refuseQuits_{0};
  std::string startupError_;  // Startup fails with it when set
  copier::RunContext ctx_ = copier::RunContext::Background();
  bool contextCancelledAtShutdown_ = true;

 private:
  void note(std::string step) {
    std::lock_guard lock(mu_);
    steps_.push_back(std::move(step));
    cv_.notify_all();
  }

  bridge::MethodTable methods_ = bridge::testing::fakeMethods();
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> steps_;
};

}  // namespace velmorin::shell::testing
