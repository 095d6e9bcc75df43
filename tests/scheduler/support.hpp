#pragma once
// What the scheduler tests share: a real store in a temporary folder, the real copy engine
// behind a wrapper that counts runs and can hold a run at a chosen point (at its start, or
// in the middle of a file), a recorder of the events sent, and task builders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "copier/run.hpp"
#include "copier/temp_tree.hpp"
#include "scheduler/adapters.hpp"
#include "scheduler/scheduler.hpp"
#include "store/store.hpp"

namespace velmorin::scheduler::testing {

using copier::testing::readFile;
using copier::testing::TempTree;
using copier::testing::writeFile;

// Generous bound on any wait, so that a broken test fails instead of hanging; no test
// relies on it for its timing.
inline constexpr auto kGuard = std::chrono::seconds(60);

// Named points at which a run thread stops until the test lets it go on.
class Holds {
 public:
  void hold(const std::string& point) {
    std::lock_guard lock(mu_);
    held_.insert(point);
  }
  // Called by the run thread; blocks while `point` is held.
  void reach(const std::string& point) {
    std::unique_lock lock(mu_);
    reached_.insert(point);
    cv_.notify_all();
    cv_.wait(lock, [&] { return !held_.contains(point); });
  }
  bool waitReached(const std::string& point) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kGuard, [&] { return reached_.contains(point); });
  }
  bool reached(const std::string& point) {
    std::lock_guard lock(mu_);
    return reached_.contains(point);
  }
  void release(const std::string& point) {
    std::lock_guard lock(mu_);
    held_.erase(point);
    cv_.notify_all();
  }
  void releaseAll() {
    std::lock_guard lock(mu_);
    held_.clear();
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::set<std::string> held_;
  std::set<std::string> reached_;
};

// The real copy engine with a clock that lets every chunk report progress, so that a run
// can be held in the middle of a file. Hold points: "enter:<id>" before the engine runs,
// "mid:<id>" at the first progress report inside the file named by midFile.
class TestEngine final : public Engine {
 public:
  Holds holds;
  std::string midFile = "big.bin";
  // Called on the run thread after each file event has reached the scheduler.
  std::function<void(const copier::FileEvent&)> afterFile;
  // Called on the run thread as a run enters the engine, before its "enter:" hold point.
  std::function<void(const std::string& id)> onEnter;

  Status RunFolder(const copier::RunContext& ctx, model::Task& task, copier::Control& ctrl,
                   const copier::EmitFunc& emit, const copier::FileDoneFunc& onFileDone,
                   const copier::FileFunc& onFile) override {
    return runWith(task, emit, onFile, [&](auto& e, auto& f) {
      return copier::RunFolder(ctx, task, ctrl, e, onFileDone, f, clock());
    });
  }
  Status RunFiles(const copier::RunContext& ctx, model::Task& task, copier::Control& ctrl,
                  const copier::EmitFunc& emit, const copier::FileDoneFunc& onFileDone,
                  const copier::FileFunc& onFile) override {
    return runWith(task, emit, onFile, [&](auto& e, auto& f) {
      return copier::RunFiles(ctx, task, ctrl, e, onFileDone, f, clock());
    });
  }

  int calls(const std::string& id) {
    std::lock_guard lock(mu_);
    return calls_[id];
  }
  std::vector<std::string> entered() {
    std::lock_guard lock(mu_);
    return entered_;
  }
  // What the task copy held when its latest run entered the engine.
  model::Task lastInput(const std::string& id) {
    std::lock_guard lock(mu_);
    return inputs_[id];
  }

 private:
  copier::NanoClock clock() {
    return [this] { return ticks_.fetch_add(1'000'000'000, std::memory_order_relaxed); };
  }

  template <typename Run>
  Status runWith(model::Task& task, const copier::EmitFunc& emit, const copier::FileFunc& onFile,
                 Run&& run) {
    const std::string id = task.ID;
    {
      std::lock_guard lock(mu_);
      ++calls_[id];
      entered_.push_back(id);
      inputs_[id] = task;
    }
    if (onEnter) onEnter(id);
    holds.reach("enter:" + id);
    bool heldOnce = false;
    copier::EmitFunc e = [&](copier::ProgressPayload p) {
      const bool inside = p.CurrentFile.ends_with(midFile);
      emit(p);
      if (inside && !heldOnce) {
        heldOnce = true;
        holds.reach("mid:" + id);
      }
    };
    copier::FileFunc f = [&](const copier::FileEvent& ev) {
      onFile(ev);
      if (afterFile) afterFile(ev);
    };
    return run(e, f);
  }

  std::atomic<int64_t> ticks_{0};
  std::mutex mu_;
  std::map<std::string, int> calls_;
  std::vector<std::string> entered_;
  std::map<std::string, model::Task> inputs_;
};

class FakeShutdown final : public ShutdownService {
 public:
  std::atomic<int> scheduled{0};
  Status ScheduleShutdown(int) override {
    ++scheduled;
    return {};
  }
  Status AbortShutdown() override { return {}; }
};

struct Sent {
  std::string name;
  OwnedPayload payload;
};

// Every event the scheduler sent, in order; each is also encoded, as the app would.
class EventLog {
 public:
  EmitEvent emitter() {
    return [this](std::string_view name, const EventPayload& p) {
      std::string json;
      appendPayloadJson(json, p);
      std::lock_guard lock(mu_);
      sent_.push_back({std::string(name), ownPayload(p)});
      cv_.notify_all();
    };
  }
  size_t mark() {
    std::lock_guard lock(mu_);
    return sent_.size();
  }
  std::vector<Sent> since(size_t from = 0) {
    std::lock_guard lock(mu_);
    return {sent_.begin() + static_cast<std::ptrdiff_t>(from), sent_.end()};
  }
  // The first status event of task id after `from` whose status is not "running".
  StatusPayload waitEnd(const std::string& id, size_t from = 0) {
    std::unique_lock lock(mu_);
    StatusPayload found;
    const bool ok = cv_.wait_for(lock, kGuard, [&] {
      for (size_t i = from; i < sent_.size(); ++i) {
        auto* s = std::get_if<StatusPayload>(&sent_[i].payload);
        if (s && s->TaskID == id && s->Status != model::TaskStatus::Running) {
          found = *s;
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(ok) << "no end of run for " << id;
    return found;
  }
  std::vector<StatusPayload> statuses(const std::string& id, size_t from = 0) {
    std::vector<StatusPayload> out;
    for (auto& s : since(from)) {
      if (auto* p = std::get_if<StatusPayload>(&s.payload); p && p->TaskID == id) {
        out.push_back(*p);
      }
    }
    return out;
  }
  std::vector<std::string> filePaths(const std::string& id, size_t from = 0) {
    std::vector<std::string> out;
    for (auto& s : since(from)) {
      if (auto* p = std::get_if<copier::FileEvent>(&s.payload); p && p->TaskID == id) {
        out.push_back(p->RelPath);
      }
    }
    return out;
  }
  std::vector<std::string> names(size_t from = 0) {
    std::vector<std::string> out;
    for (auto& s : since(from)) out.push_back(s.name);
    return out;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Sent> sent_;
};

inline std::vector<std::string> relPaths(const std::vector<copier::FileEvent>& log) {
  std::vector<std::string> out;
  for (const auto& e : log) out.push_back(e.RelPath);
  return out;
}

// A real store in a temporary folder, the test engine, and a scheduler over them.
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Store::Open(tmp.path("data"));
    ASSERT_TRUE(opened) << opened.error().message();
    store = std::move(*opened);
    tasks = std::make_unique<StoreTaskStore>(*store);
  }
  void TearDown() override {
    engine.holds.releaseAll();
    sched.reset();  // waits for every run
    if (store) store->Close();
  }

  // Builds the scheduler; deps may be adjusted before.
  void build(std::function<void(Deps&)> adjust = {}) {
    Deps d;
    d.store = tasks.get();
    d.engine = &engine;
    d.shutdown = shutdownService ? shutdownService : &fakeShutdown;
    d.emit = events.emitter();
    d.setBusy = [this](bool b) {
      std::lock_guard lock(busyMu);
      busy.push_back(b);
      busyCv.notify_all();
    };
    if (adjust) adjust(d);
    sched = std::make_unique<Scheduler>(std::move(d));
  }

  // A folder task over src/<id> → dst/<id> (both made, as task creation does), stored
  // with the given status.
  model::Task addFolderTask(const std::string& id,
                            model::TaskStatus status = model::TaskStatus::Pending) {
    model::Task t;
    t.ID = id;
    t.Name = id;
    t.Type = model::TaskType::Folder;
    t.SourceDir = tmp.path("src/" + id);
    t.TargetDir = tmp.path("dst/" + id);
    t.Options.Mode = model::CompareMode::Overwrite;
    t.Status = status;
    t.CreatedAt = model::Moment::now();
    std::filesystem::create_directories(t.SourceDir);
    std::filesystem::create_directories(t.TargetDir);
    store->Upsert(t);
    return t;
  }
  // A source tree of small files plus "big.bin", large enough to be held mid-file.
  void writeTree(const model::Task& t, const std::vector<std::string>& small, bool big = true) {
    for (const auto& name : small) writeFile(t.SourceDir + "/" + name, "content of " + name);
    if (big) writeFile(t.SourceDir + "/big.bin", bigContent());
  }
  static const std::string& bigContent() {
    static const std::string s = [] {
      std::string b(1 << 20, '\0');
      for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>('a' + i % 23);
      return b;
    }();
    return s;
  }
  model::Task stored(const std::string& id) {
    auto t = store->Get(id);
    EXPECT_TRUE(t) << id;
    return t ? *t : model::Task{};
  }
  // The end of task id's run after `from`, once no run is live any more (the task itself is
  // free by the time its status event goes out).
  StatusPayload finish(const std::string& id, size_t from = 0) {
    StatusPayload end = events.waitEnd(id, from);
    std::unique_lock lock(busyMu);
    // Each clean-up reports the busy state after it has removed its live-run entry.
    EXPECT_TRUE(busyCv.wait_for(lock, kGuard, [&] { return !sched->IsRunning(); }));
    return end;
  }
  bool lastBusy() {
    std::lock_guard lock(busyMu);
    return !busy.empty() && busy.back();
  }

  TempTree tmp;
  std::unique_ptr<store::Store> store;
  std::unique_ptr<StoreTaskStore> tasks;
  TestEngine engine;
  FakeShutdown fakeShutdown;
  ShutdownService* shutdownService = nullptr;
  EventLog events;
  std::mutex busyMu;
  std::condition_variable busyCv;
  std::vector<bool> busy;
  std::unique_ptr<Scheduler> sched;
};

}  // namespace velmorin::scheduler::testing
