// bench_bridge: the program as the page meets it. Starts `velmorin --headless
// --no-browser` and times the way to its listening line, reads its resident memory once
// a page is connected and nothing runs, and runs a 20,000-file folder task over the bridge
// with one event stream open, against the same run through the scheduler alone in this
// process. Times a call while 256 event streams are open, and the page's periodic list
// answer (its size and time) for one task of a million done files. Prints the figures
// last as "figure: value" lines.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../common/ratio.hpp"
#include "../common/run_end.hpp"
#include "fixtures.hpp"
#include "program.hpp"
#include "scheduler/adapters.hpp"
#include "scheduler/scheduler.hpp"
#include "store/store.hpp"
#include "support/http.hpp"

namespace velmorin::bench {
namespace {

using app::testing::Program;
using nlohmann::json;

constexpr int kStarts = 5;
constexpr int kRuns = 9;
constexpr int kFiles = 20'000;
constexpr int kStreams = 256;
constexpr int kCalls = 50;
constexpr int kDoneKeys = 1'000'000;
constexpr int kLists = 15;

namespace http = testing::http;

// The program's world inside the scratch folder: data, home, temporary folder, and a
// `shutdown` that does nothing.
class World {
 public:
  explicit World(const Scratch& s) : s_(s) {
    for (const char* d : {"config", "home", "tmp", "bin"}) ::mkdir(s.path(d).c_str(), 0755);
    std::ofstream(s.path("bin/shutdown")) << "#!/bin/sh\nexit 0\n";
    ::chmod(s.path("bin/shutdown").c_str(), 0755);
  }
  std::unique_ptr<Program> start() const {
    const char* path = std::getenv("PATH");
    return std::make_unique<Program>(
        VELMORIN_BINARY, std::vector<std::string>{"--headless", "--no-browser", "--port", "0"},
        std::vector<std::string>{"XDG_CONFIG_HOME=" + s_.path("config"), "HOME=" + s_.path("home"),
                                 "TMPDIR=" + s_.path("tmp"),
                                 "PATH=" + s_.path("bin") + ":" + (path ? path : "/usr/bin:/bin")},
        s_.path("stderr"));
  }
  void clearData() const { removeTree(s_.path("config/velmorin")); }
  std::string scratchPath(const std::string& rel) const { return s_.path(rel); }

 private:
  const Scratch& s_;
};

double residentMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

double middle(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Start {
  double ms;
  double rssMiB;
};

// One start: milliseconds to the listening line, then the resident memory a second after
// a page has connected (which runs the page-ready step).
Start startOnce(const World& world) {
  world.clearData();
  const auto t0 = std::chrono::steady_clock::now();
  auto program = world.start();
  check(program->readListeningLine(), "listening line");
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  check(program->openEvents({}, false), "event stream");
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double rss = residentMiB(program->pid());
  check(program->terminate() == 0, "quit");
  return {ms, rss};
}

// Waits for the end of one run as the page sees it: the task's final "task:status".
class PageRunEnd {
 public:
  void onEvent(const Program::Event& e) {
    if (e.name != "task:status" || e.payload["status"] == "running") return;
    std::lock_guard lock(mu_);
    final_ = e.payload["status"];
    cv_.notify_all();
  }
  std::string wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !final_.empty(); });
    std::string s;
    s.swap(final_);
    return s;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string final_;
};

// The same run through a scheduler in this process, with the real store and every event
// encoded as the program encodes it for the page.
class SchedulerAlone {
 public:
  Sample run(const std::string& src, const std::string& dst, const std::string& data) {
    removeTree(data);
    auto opened = store::Store::Open(data);
    check(opened.has_value(), "store open");
    store::Store& st = **opened;
    model::Task task = folderTask(src, dst);
    st.Upsert(task);
    scheduler::StoreTaskStore tasks(st);
    scheduler::CopierEngine engine;
    scheduler::PlatformShutdown shutdown;  // never reached: no shutdown wish
    scheduler::Deps deps;
    deps.store = &tasks;
    deps.engine = &engine;
    deps.shutdown = &shutdown;
    deps.emit = [this](std::string_view, const scheduler::EventPayload& p) {
      std::string json;
      scheduler::appendPayloadJson(json, p);
      end_.onEvent(p);
    };
    Sample seconds;
    {
      scheduler::Scheduler sched(std::move(deps));
      seconds = timeOnce([&] {
        check(sched.Submit(task.ID, false).has_value(), "submit");
        check(end_.wait() == model::TaskStatus::Done, "scheduler run");
      });
    }
    st.Close();
    return seconds;
  }

 private:
  RunEnd end_;
};

struct Pair {
  Sample bridge;  // medians
  Sample sched;
  std::vector<Sample> bridgeRuns, schedRuns;  // one per repetition
};

// Both over kRuns repetitions, alternating which goes first, after one untimed round each.
Pair race(const World& world, const std::string& src, const std::string& dst,
          const std::string& data) {
  world.clearData();
  PageRunEnd end;
  auto program = world.start();
  check(program->readListeningLine(), "listening line");
  check(program->openEvents([&](const Program::Event& e) { end.onEvent(e); }, false),
        "event stream");
  auto added = program->call("AddFolderTask", json::array({"bench", src, dst, json::object()}));
  check(added.status == 200, "AddFolderTask");
  const std::string id = added.body["result"]["id"];
  auto bridgeRun = [&](const char* method) {
    removeTree(dst);
    return timeOnce([&] {
      check(program->call(method, json::array({id})).status == 200, method);
      check(end.wait() == "done", "bridge run");
    });
  };

  SchedulerAlone alone;
  bridgeRun("RunTaskNow");
  removeTree(dst);
  alone.run(src, dst, data);
  std::vector<Sample> b, s;
  for (int r = 0; r < kRuns; ++r) {
    for (int k = 0; k < 2; ++k) {
      if ((k + r) % 2 == 0) {
        b.push_back(bridgeRun("RestartTask"));
      } else {
        removeTree(dst);
        s.push_back(alone.run(src, dst, data));
      }
    }
  }
  check(program->terminate() == 0, "quit");
  removeTree(dst);
  return {median(b), median(s), b, s};
}

std::vector<double> wallOf(const std::vector<Sample>& v) {
  std::vector<double> w;
  for (const auto& x : v) w.push_back(x.wall);
  return w;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The median time of a call (a settings read, as the page makes at start) while kStreams
// pages hold their event streams open and one more reads its own.
double callMsBesideStreams(const World& world) {
  world.clearData();
  auto program = world.start();
  check(program->readListeningLine(), "listening line");
  check(program->openEvents({}, false), "event stream");
  std::vector<std::unique_ptr<http::Stream>> streams;
  for (int i = 0; i < kStreams; ++i) {
    streams.push_back(
        std::make_unique<http::Stream>(program->port(), "/api/events", program->headers()));
    check(streams.back()->open(std::chrono::seconds(10)) == 200, "one of the open streams");
  }
  std::vector<double> ms;
  for (int i = 0; i < kCalls; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    check(program->call("GetSettings").status == 200, "GetSettings");
    ms.push_back(msSince(t0));
  }
  streams.clear();
  check(program->terminate() == 0, "quit");
  return middle(ms);
}

struct ListFigures {
  double kib;
  double ms;
};

// The page's periodic reload when the data folder holds one finished task of kDoneKeys
// done files: the answer's size, and the median time from request to its last byte.
ListFigures listOfAMillionDoneFiles(const World& world, const std::string& dataFolder) {
  world.clearData();
  {
    auto opened = store::Store::Open(dataFolder);
    check(opened.has_value(), "store open");
    store::Store& st = **opened;
    model::Task task = folderTask(world.scratchPath("src"), world.scratchPath("dst"));
    std::vector<std::string> keys;
    keys.reserve(kDoneKeys);
    char key[64];
    for (int i = 0; i < kDoneKeys; ++i) {
      std::snprintf(key, sizeof key, "d%03d/file-%07d.bin", i % 1000, i);
      keys.emplace_back(key);
    }
    task.DoneKeys = model::KeyList(std::move(keys));
    task.Status = model::TaskStatus::Done;
    st.Upsert(task);
    check(st.Flush().has_value(), "store flush");
    st.Close();
  }
  auto program = world.start();
  check(program->readListeningLine(std::chrono::seconds(120)), "listening line");
  auto list = [&] {
    return http::request(http::Verb::post, program->port(), "/api/call/ListTaskRows",
                         program->headers(), "[]", "application/json");
  };
  const http::Response first = list();
  check(first.status == 200 && first.body.find("\"doneCount\":1000000") != std::string::npos,
        "ListTaskRows");
  std::vector<double> ms;
  for (int i = 0; i < kLists; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    check(list().status == 200, "ListTaskRows");
    ms.push_back(msSince(t0));
  }
  check(program->terminate() == 0, "quit");
  world.clearData();
  return {static_cast<double>(first.body.size()) / 1024.0, middle(ms)};
}

}  // namespace
}  // namespace velmorin::bench

int main() {
  using namespace velmorin::bench;
  Scratch scratch;
  World world(scratch);

  std::vector<double> ms, rss;
  for (int i = 0; i < kStarts; ++i) {
    auto s = startOnce(world);
    ms.push_back(s.ms);
    rss.push_back(s.rssMiB);
  }
  std::printf("start: %.1f ms to the listening line, %.1f MiB resident when idle\n", middle(ms),
              middle(rss));
  std::fflush(stdout);

  const std::string src = scratch.path("src");
  makeTree(src, 100, kFiles, 4096);
  const Pair p = race(world, src, scratch.path("dst"), scratch.path("data"));
  std::printf("20k x 4 KiB: over the bridge %.3f s, scheduler alone %.3f s\n", p.bridge.wall,
              p.sched.wall);

  const double callMs = callMsBesideStreams(world);
  std::printf("a call beside %d open event streams: %.2f ms\n", kStreams, callMs);
  std::fflush(stdout);
  const ListFigures list = listOfAMillionDoneFiles(world, scratch.path("config/velmorin"));
  std::printf("the list answer for %d done files: %.2f KiB in %.2f ms\n", kDoneKeys, list.kib,
              list.ms);

  std::printf("bridge_idle_rss_mib: %.1f\n", middle(rss));
  std::printf("bridge_start_ms: %.1f\n", middle(ms));
  printRatio("bridge_run_vs_sched", ratioOf(wallOf(p.bridgeRuns), wallOf(p.schedRuns)));
  std::printf("bridge_call_ms_256_streams: %.2f\n", callMs);
  std::printf("bridge_list_kib_1m: %.2f\n", list.kib);
  std::printf("bridge_list_ms_1m: %.2f\n", list.ms);
  return 0;
}
