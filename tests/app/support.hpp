#pragma once
// What the app tests share: a sandbox that points the data, config, home and temporary
// folders at a fresh folder and puts a fake `shutdown` first on PATH; a shell host that
// records what the App asks of it; and an App started in that sandbox.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "copier/temp_tree.hpp"
#include "settings/settings.hpp"
#include "shell/shell_host.hpp"
#include "store/store.hpp"
#include "support/environment.hpp"

namespace velmorin::app::testing {

using copier::testing::readFile;
using copier::testing::TempTree;
using copier::testing::writeFile;
using nlohmann::json;

// Generous bound on any wait, so that a broken test fails instead of hanging.
inline constexpr auto kGuard = std::chrono::seconds(60);

using velmorin::testing::ScopedEnv;

// A temporary folder that is the program's whole world: XDG_CONFIG_HOME, HOME and PATH's
// first entry, where a fake `shutdown` writes its arguments to shutdown.log; TMPDIR is its
// "tmp" folder.
class Sandbox {
 public:
  Sandbox()
      : config_("XDG_CONFIG_HOME", tree_.path("config")),
        home_("HOME", tree_.path("home")),
        path_("PATH", tree_.path("bin") + ":" + currentPath()),
        tmp_("TMPDIR", tree_.path("tmp")) {
    writeFile(tree_.path("bin/shutdown"),
              "#!/bin/sh\necho \"$@\" >> '" + tree_.path("shutdown.log") + "'\n");
    ::chmod(tree_.path("bin/shutdown").c_str(), 0755);
    std::filesystem::create_directories(tree_.path("home"));
    std::filesystem::create_directories(tree_.path("tmp"));
  }

  std::string path(const std::string& rel) const { return tree_.path(rel); }
  std::string root() const { return tree_.root(); }
  std::string dataDir() const { return tree_.path("config/velmorin"); }
  std::string shutdownLog() const { return readFile(tree_.path("shutdown.log")); }

 private:
  static std::string currentPath() {
    const char* p = std::getenv("PATH");
    return p ? p : "/usr/bin:/bin";
  }

  TempTree tree_;
  ScopedEnv config_;
  ScopedEnv home_;
  ScopedEnv path_;
  ScopedEnv tmp_;
};

// A shell host that records events and requests. The question's answer, or its failure,
// is chosen by the test.
class FakeHost final : public shell::ShellHost {
 public:
  struct Event {
    std::string name;
    json payload;
  };

  std::string_view Mode() const override { return "browser"; }
  void EmitEncoded(std::string_view name, std::string payloadJson) override {
    Event e{std::string(name), json::parse(payloadJson)};
    {
      std::lock_guard lock(mu_);
      events_.push_back(e);
      cv_.notify_all();
    }
    if (onEvent) onEvent(e);
  }
  // Runs on the sending thread once the event is recorded: a page that answers an event
  // the moment it arrives. Set before anything is sent.
  std::function<void(const Event&)> onEvent;
  // Whether a page shows the live log of the task asked about; every task when unset.
  bool WatchesTaskFiles(std::string_view taskId) override {
    std::lock_guard lock(mu_);
    ++watchQuestions_;
    return !watched_ || *watched_ == taskId;
  }
  void watchOnly(std::optional<std::string> taskId) {
    std::lock_guard lock(mu_);
    watched_ = std::move(taskId);
  }
  int watchQuestions() {
    std::lock_guard lock(mu_);
    return watchQuestions_;
  }
  Result<shell::Answer> Question(std::string_view title, std::string_view message) override {
    std::lock_guard lock(mu_);
    questions_.push_back(std::string(title) + "|" + std::string(message));
    if (!answer_) return fail("no dialog");
    return *answer_;
  }
  Result<std::string> SelectFolder(std::string_view title) override {
    {
      std::lock_guard lock(mu_);
      pickerTitles_.emplace_back(title);
    }
    if (whilePicking) whilePicking();  // a user who takes their time
    return std::string("/picked");
  }
  Result<std::vector<std::string>> SelectFiles(std::string_view title) override {
    std::lock_guard lock(mu_);
    pickerTitles_.emplace_back(title);
    return std::vector<std::string>{"/a", "/b"};
  }
  void Quit() override { ++quits; }
  // Runs inside SelectFolder, as long as the user would keep the picker open.
  std::function<void()> whilePicking;
  void Hide() override { ++hides; }
  void Show() override { ++shows; }
  void Unminimise() override {}
  void OnSecondInstance(std::function<void()>) override {}
  void Notify(std::string_view title, std::string_view body) override {
    std::lock_guard lock(mu_);
    notices_.push_back(std::string(title) + "|" + std::string(body));
  }

  void answer(std::optional<shell::Answer> a) {
    std::lock_guard lock(mu_);
    answer_ = a;
  }
  std::vector<std::string> questions() {
    std::lock_guard lock(mu_);
    return questions_;
  }
  std::vector<std::string> pickerTitles() {
    std::lock_guard lock(mu_);
    return pickerTitles_;
  }
  // The notices asked for, as "title|body".
  std::vector<std::string> notices() {
    std::lock_guard lock(mu_);
    return notices_;
  }
  std::vector<Event> events() {
    std::lock_guard lock(mu_);
    return events_;
  }
  std::vector<Event> eventsNamed(std::string_view name) {
    std::vector<Event> out;
    for (auto& e : events()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  // Waits until an event satisfies `match`; false when none came in time.
  bool waitFor(const std::function<bool(const Event&)>& match) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kGuard, [&] {
      for (const auto& e : events_) {
        if (match(e)) return true;
      }
      return false;
    });
  }
  // Waits until task id has reported `status` at least n times.
  bool waitStatusCount(const std::string& id, const std::string& status, size_t n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kGuard, [&] {
      size_t seen = 0;
      for (const auto& e : events_) {
        seen +=
            e.name == "task:status" && e.payload["taskId"] == id && e.payload["status"] == status;
      }
      return seen >= n;
    });
  }
  bool waitStatus(const std::string& id, const std::string& status) {
    return waitFor([&](const Event& e) {
      return e.name == "task:status" && e.payload["taskId"] == id && e.payload["status"] == status;
    });
  }

  std::atomic<int> quits{0};
  std::atomic<int> hides{0};
  std::atomic<int> shows{0};

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  std::vector<std::string> questions_;
  std::vector<std::string> pickerTitles_;
  std::vector<std::string> notices_;
  std::optional<shell::Answer> answer_;
  std::optional<std::string> watched_;
  int watchQuestions_ = 0;
};

// Writes a task file and settings as a previous run of the program left them.
inline void previousRun(const Sandbox& box, model::TaskStatus status, bool autoRunPlans) {
  auto store = store::Store::Open(box.dataDir());
  ASSERT_TRUE(store) << store.error().message();
  model::Task t;
  t.ID = "00000000000000aa";
  t.Name = "left running";
  t.Type = model::TaskType::Folder;
  t.SourceDir = box.path("src");
  t.TargetDir = box.path("dst");
  t.Options.Mode = model::CompareMode::Overwrite;
  t.Status = status;
  t.DoneKeys = model::KeyList{"a.txt"};
  (*store)->Upsert(t);
  (*store)->Close();
  auto settings = settings::Store::Open(box.dataDir());
  ASSERT_TRUE(settings);
  ASSERT_TRUE((*settings)->Set({.AutoStart = false, .AutoRunPlans = autoRunPlans}));
}

// A copy engine whose runs report one copied file, "first.txt", and then only wait until
// they are cancelled, so that a task stays "running" for as long as a test needs.
class WaitingEngine final : public scheduler::Engine {
 public:
  Status RunFolder(const copier::RunContext& ctx, model::Task& task, copier::Control&,
                   const copier::EmitFunc&, const copier::FileDoneFunc&,
                   const copier::FileFunc& onFile) override {
    return wait(ctx, task, onFile);
  }
  Status RunFiles(const copier::RunContext& ctx, model::Task& task, copier::Control&,
                  const copier::EmitFunc&, const copier::FileDoneFunc&,
                  const copier::FileFunc& onFile) override {
    return wait(ctx, task, onFile);
  }
  // Waits until a run has begun; false when none did in time.
  bool waitEntered() {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kGuard, [&] { return entered_; });
  }

 private:
  Status wait(const copier::RunContext& ctx, const model::Task& task,
              const copier::FileFunc& onFile) {
    if (onFile)
      onFile({task.ID, "first.txt", model::FileAction::Copied, 1, "", model::Moment::now()});
    {
      std::lock_guard lock(mu_);
      entered_ = true;
      cv_.notify_all();
    }
    // The run context offers no wait of its own.
    while (!ctx.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return fail(copier::Canceled());
  }

  std::mutex mu_;
  std::condition_variable cv_;
  bool entered_ = false;
};

// An App started against a FakeHost inside a Sandbox. Page calls go through Call, so the
// arguments are read as the bridge hands them over.
class AppFixture : public ::testing::Test {
 protected:
  void start(AppOptions options = {}) {
    app_.emplace(std::move(options));
    auto started = app_->Startup(host_, ctx_);
    ASSERT_TRUE(started) << started.error().message();
  }
  void TearDown() override {
    if (app_) app_->Shutdown();
    app_.reset();
  }
  App& app() { return *app_; }

  bridge::CallReply call(std::string_view method, json args = json::array()) {
    return app_->Call(method, args);
  }
  // The result of a call that must succeed.
  json ok(std::string_view method, json args = json::array()) {
    auto r = call(method, std::move(args));
    EXPECT_EQ(r.kind, bridge::CallReply::Kind::Result) << method << ": " << r.text;
    return r.kind == bridge::CallReply::Kind::Result ? json::parse(r.text) : json();
  }
  // The rejection text of a call that must be rejected.
  std::string rejected(std::string_view method, json args) {
    auto r = call(method, std::move(args));
    EXPECT_EQ(r.kind, bridge::CallReply::Kind::Rejected) << method << ": " << r.text;
    return r.text;
  }

  // A folder in the sandbox holding `files` (relative path, content).
  std::string tree(const std::string& rel,
                   const std::vector<std::pair<std::string, std::string>>& files) {
    std::filesystem::create_directories(box_.path(rel));
    for (const auto& [name, content] : files) writeFile(box_.path(rel + "/" + name), content);
    return box_.path(rel);
  }
  std::string addFolderTask(const std::string& src, const std::string& dst) {
    return ok("AddFolderTask", json::array({"", src, dst, json::object()}))["id"];
  }

  Sandbox box_;
  FakeHost host_;
  copier::RunContext ctx_ = copier::RunContext::Background();
  std::optional<App> app_;
};

}  // namespace velmorin::app::testing
