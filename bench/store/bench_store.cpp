// The task store with 10 tasks holding 1,000,000 DoneKeys in all: the time of Flush while
// a run appends keys (the flush loop's case), of a Flush that encodes everything anew, and
// of loading the file; the file's size and the process's peak memory. Then the store beside
// runs: a 20,000-file folder run through the scheduler beside 100,000 stored tasks against
// the same run beside none (alternated pairs, the median ratio), and the task-file bytes
// the flush loop writes per second while a run persists into a task of 1,000,000 done keys.
// Last the run history: a task's newest 50 runs (what the drawer asks for) listed from a
// history of 10,000 runs with 100 failures each. With the argument "history" only that.
// Figures last.
#include <stdlib.h>
#include <sys/stat.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "../common/ratio.hpp"
#include "../common/run_end.hpp"
#include "fixtures.hpp"
#include "model/task_json.hpp"
#include "scheduler/adapters.hpp"
#include "scheduler/scheduler.hpp"
#include "store/run_history.hpp"
#include "store/store.hpp"

namespace {

namespace model = velmorin::model;
using velmorin::bench::check;
using velmorin::model::Task;
using velmorin::store::Store;
using Clock = std::chrono::steady_clock;

constexpr int kTasks = 10;
constexpr int kKeysPerTask = 100'000;
constexpr int kRuns = 7;
constexpr int kKeysPerTick = 100;  // what a run adds between two ticks of the flush loop

std::string key(int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "d%04d/sub/f%06d.dat", n / 1000, n % 1'000'000);
  return buf;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of the calling thread: on a busy machine the wall time also counts the wait
// for a core, this does not.
double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double peakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

std::string taskId(int t) { return "00000000000000" + std::to_string(10 + t); }

Task makeTask(int t) {
  Task task;
  task.ID = taskId(t);
  task.Name = "bench " + std::to_string(t);
  task.Type = model::TaskType::Folder;
  task.SourceDir = "/data/src" + std::to_string(t);
  task.TargetDir = "/data/dst" + std::to_string(t);
  task.Options.Mode = model::CompareMode::Overwrite;
  task.Status = model::TaskStatus::Running;
  task.FailedKeys.emplace();
  task.CreatedAt = velmorin::model::Moment::now();
  task.DoneKeys.emplace();
  for (int i = 0; i < kKeysPerTask; ++i) task.DoneKeys->push_back(key(t * kKeysPerTask + i));
  return task;
}

// ---- A run beside many stored tasks.

constexpr int kStoredTasks = 100'000;
constexpr int kRunFiles = 20'000;
constexpr int kPairs = 9;

// A finished task as the page leaves many behind: a done key, a failure, its times. A
// hundred thousand of them make a task file of about 72 MiB.
Task storedTask(int n) {
  Task task;
  char id[17];
  std::snprintf(id, sizeof id, "%016x", 0x10000000 + n);
  task.ID = id;
  task.Name = "备份 " + std::to_string(n);
  task.Type = model::TaskType::Folder;
  task.SourceDir = "/home/me/photos/" + std::to_string(n);
  task.TargetDir = "/media/backup/" + std::to_string(n);
  task.Options.Mode = model::CompareMode::Overwrite;
  task.Status = model::TaskStatus::Done;
  task.DoneKeys = velmorin::model::KeyList{"IMG_0001.jpg"};
  task.FailedKeys.emplace();
  (*task.FailedKeys)["IMG_0002.jpg"] = "open: Permission denied";
  task.Stats = {2, 2, 2 * 2'000'000, 2 * 2'000'000};
  task.CreatedAt = velmorin::model::Moment::now();
  task.UpdatedAt = task.CreatedAt;
  return task;
}

// One run of the bench task from its start, through the scheduler, with `store` behind it.
// Only Submit to the run's end (its last write included) is timed.
double scheduledRun(Store& store, const std::string& src, const std::string& dst) {
  using namespace velmorin;
  bench::removeTree(dst);
  store.Upsert(bench::folderTask(src, dst));
  check(store.Flush().has_value(), "flush before the run");
  scheduler::StoreTaskStore tasks(store);
  scheduler::CopierEngine engine;
  scheduler::PlatformShutdown shutdown;  // never reached: the task has no shutdown wish
  velmorin::bench::RunEnd end;
  scheduler::Deps deps;
  deps.store = &tasks;
  deps.engine = &engine;
  deps.shutdown = &shutdown;
  deps.emit = end.emitter();
  deps.setBusy = [](bool) {};
  scheduler::Scheduler sched(std::move(deps));
  return bench::timeOnce([&] {
           check(sched.Submit("0123456789abcdef", false).has_value(), "submit");
           check(end.wait() == model::TaskStatus::Done, "the run");
         })
      .wall;
}

struct BesideFigures {
  velmorin::bench::Ratio ratio;
  double lone = 0, beside = 0, fileMiB = 0;
};

BesideFigures runBesideManyTasks(const velmorin::bench::Scratch& scratch) {
  using namespace velmorin;
  const std::string src = scratch.path("src"), dst = scratch.path("dst");
  const std::string loneDir = scratch.path("lone"), crowdDir = scratch.path("crowd");
  bench::makeTree(src, 100, kRunFiles, 4096);
  // Written as the store writes it, then loaded: inserting them one by one is not the case.
  std::filesystem::create_directories(crowdDir);
  {
    model::TaskFile file{1, std::vector<Task>{}};
    file.Tasks->reserve(kStoredTasks);
    for (int n = 0; n < kStoredTasks; ++n) file.Tasks->push_back(storedTask(n));
    std::string text;
    model::appendTaskFile(text, file);
    std::ofstream(crowdDir + "/tasks.json", std::ios::binary) << text;
  }
  BesideFigures out;
  out.fileMiB =
      static_cast<double>(std::filesystem::file_size(crowdDir + "/tasks.json")) / (1024.0 * 1024.0);
  auto lone = Store::Open(loneDir);
  auto crowd = Store::Open(crowdDir);
  check(lone && crowd, "open");
  // The run's task is the newest: the last in store order, as the page adds them.
  scheduledRun(**lone, src, dst);
  scheduledRun(**crowd, src, dst);
  std::vector<double> loneRuns, crowdRuns;
  for (int r = 0; r < kPairs; ++r) {
    if (r % 2 == 0) {
      loneRuns.push_back(scheduledRun(**lone, src, dst));
      crowdRuns.push_back(scheduledRun(**crowd, src, dst));
    } else {
      crowdRuns.push_back(scheduledRun(**crowd, src, dst));
      loneRuns.push_back(scheduledRun(**lone, src, dst));
    }
  }
  (*lone)->Close();
  (*crowd)->Close();
  bench::removeTree(dst);
  bench::removeTree(src);
  out.ratio = bench::ratioOf(crowdRuns, loneRuns);
  out.lone = bench::medianOf(loneRuns);
  out.beside = bench::medianOf(crowdRuns);
  return out;
}

// ---- What the flush loop writes while a run persists into a task of a million keys.

constexpr int kMillion = 1'000'000;
constexpr auto kWatch = std::chrono::seconds(10);
constexpr int kFilesPerSecond = 5'000;  // a run of small files

// Bytes this process has handed to write calls so far (/proc/self/io "wchar").
double bytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.rfind("wchar:", 0) == 0) return std::stod(line.substr(6));
  }
  return 0;
}

struct WrittenFigures {
  double mibPerSecond = 0;
  int writes = 0;
  double fileMiB = 0;
};

WrittenFigures writtenDuringARun(const velmorin::bench::Scratch& scratch) {
  const std::string dir = scratch.path("million");
  std::atomic<int> writes{0};
  velmorin::store::StoreOptions options;
  options.beforeWrite = [&writes] { ++writes; };
  auto opened = Store::Open(dir, std::move(options));
  check(opened.has_value(), "open");
  Store& store = **opened;
  Task task = makeTask(0);
  task.ID = "0123456789abcdef";
  task.DoneKeys.emplace();
  for (int i = 0; i < kMillion; ++i) task.DoneKeys->push_back(key(i));
  store.Upsert(std::move(task));
  check(store.Flush().has_value(), "flush");

  // Persisting as the scheduler does: one Update per file done, appending its key.
  const double before = bytesWritten();
  const int writesBefore = writes.load();
  const auto start = Clock::now();
  int next = kMillion;
  while (Clock::now() - start < kWatch) {
    for (int i = 0; i < kFilesPerSecond / 100; ++i) {
      store.Update("0123456789abcdef", [&](Task& t) {
        t.DoneKeys->push_back(key(next++));
        t.Stats.FilesDone = static_cast<int64_t>(t.DoneKeys->size());
        return true;
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  WrittenFigures out;
  out.mibPerSecond = (bytesWritten() - before) / (1024.0 * 1024.0) / seconds;
  out.writes = writes.load() - writesBefore;
  store.Close();
  out.fileMiB = static_cast<double>(std::filesystem::file_size(store.path())) / (1024.0 * 1024.0);
  return out;
}

// ---- The run history.

constexpr int kHistoryLines = 10'000;
constexpr int kHistoryTasks = 20;  // their runs alternate through the file

struct HistoryFigures {
  double fileMiB = 0;
  double newestMs = 0;  // the drawer's listing of a task with runs all through the file
  double noneMs = 0;    // a task without any run: the whole file is looked at
};

velmorin::model::RunRecord historyRun(int n) {
  velmorin::model::RunRecord r;
  r.TaskID = taskId(n % kHistoryTasks);
  r.Name = "bench " + std::to_string(n % kHistoryTasks);
  r.Start = velmorin::model::Moment{1'800'000'000 + n * 60, 0, 8 * 3600};
  r.End = velmorin::model::Moment{1'800'000'030 + n * 60, 0, 8 * 3600};
  r.Outcome = velmorin::model::RunOutcome::Done;
  r.Copied = 20'000;
  r.Failed = 100;
  r.Bytes = int64_t{1} << 33;
  for (size_t f = 0; f < velmorin::model::MaxRunFailures; ++f) {
    r.Failures.push_back({key(n * 100 + static_cast<int>(f)), "open source: Permission denied"});
  }
  return r;
}

HistoryFigures historyListing(const std::string& dir) {
  std::string text;
  for (int n = 0; n < kHistoryLines; ++n) {
    velmorin::model::appendRunRecordJson(text, historyRun(n));
    text.push_back('\n');
  }
  const std::string file = dir + "/" + std::string(velmorin::store::HistoryFileName);
  check(static_cast<bool>(std::ofstream(file, std::ios::binary) << text), "history file");
  HistoryFigures out;
  out.fileMiB = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  velmorin::store::RunHistory history(dir);
  std::vector<double> newest, none;
  for (int r = 0; r < kRuns; ++r) {
    auto start = Clock::now();
    check(history.List(taskId(r % kHistoryTasks), 50).size() == 50, "history listing");
    newest.push_back(ms(Clock::now() - start));
    start = Clock::now();
    check(history.List("ffffffffffffffff", 50).empty(), "empty history listing");
    none.push_back(ms(Clock::now() - start));
  }
  out.newestMs = median(newest);
  out.noneMs = median(none);
  return out;
}

std::string scratchDir(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + name;
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return dir;
}

HistoryFigures historyFigures() {
  const std::string dir = scratchDir("velmorin-bench-history-XXXXXX");
  const HistoryFigures out = historyListing(dir);
  std::filesystem::remove_all(dir);
  return out;
}

void printHistory(const HistoryFigures& h) {
  std::printf("history of %d runs with %zu failures each: a %.1f MiB file\n", kHistoryLines,
              velmorin::model::MaxRunFailures, h.fileMiB);
  std::printf("history listing of a task without runs: %.1f ms\n", h.noneMs);
  std::printf("store_history_list_ms_10k: %.2f\n", h.newestMs);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "history") {
    printHistory(historyFigures());
    return 0;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velmorin-bench-store-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }

  std::vector<double> flushes, loads, flushesCpu, loadsCpu;
  double cold = 0;
  {
    auto opened = Store::Open(dir);
    if (!opened) {
      std::fprintf(stderr, "open: %s\n", opened.error().message().c_str());
      return 1;
    }
    Store& store = **opened;
    for (int t = 0; t < kTasks; ++t) store.Upsert(makeTask(t));

    auto start = Clock::now();
    if (auto st = store.Flush(); !st) {
      std::fprintf(stderr, "flush: %s\n", st.error().message().c_str());
      return 1;
    }
    cold = ms(Clock::now() - start);

    int next = kTasks * kKeysPerTask;
    for (int r = 0; r < kRuns; ++r) {
      store.Update(taskId(r % kTasks), [&](Task& t) {
        for (int i = 0; i < kKeysPerTick; ++i) t.DoneKeys->push_back(key(next++));
        t.Stats.FilesDone = static_cast<int64_t>(t.DoneKeys->size());
        return true;
      });
      const double cpu = threadCpuMs();
      start = Clock::now();
      (void)store.Flush();
      flushes.push_back(ms(Clock::now() - start));
      flushesCpu.push_back(threadCpuMs() - cpu);
    }
    store.Close();
  }

  const std::string file = dir + "/tasks.json";
  const double fileMiB = static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
  for (int r = 0; r < kRuns; ++r) {
    const double cpu = threadCpuMs();
    const auto start = Clock::now();
    auto s = Store::Open(dir);
    loads.push_back(ms(Clock::now() - start));
    loadsCpu.push_back(threadCpuMs() - cpu);
    size_t keys = 0;
    if (s) {
      for (int t = 0; t < kTasks; ++t) {
        // A change function that only looks, so that nothing is copied.
        (*s)->Update(taskId(t), [&](const Task& task) {
          keys += task.DoneKeys ? task.DoneKeys->size() : 0;
          return false;
        });
      }
    }
    if (keys < size_t{kTasks} * kKeysPerTask) {
      std::fprintf(stderr, "load failed\n");
      return 1;
    }
  }
  std::filesystem::remove_all(dir);
  const double peak = peakMiB();  // of the million keys, before the runs below

  BesideFigures beside;
  WrittenFigures written;
  {
    velmorin::bench::Scratch scratch;
    beside = runBesideManyTasks(scratch);
    written = writtenDuringARun(scratch);
  }

  std::printf("20k-file run: %.3f s beside no other task, %.3f s beside %d (a %.1f MiB file)\n",
              beside.lone, beside.beside, kStoredTasks, beside.fileMiB);
  std::printf("run persisting into a task of 1m keys: %d writes of a %.1f MiB file in %lld s\n",
              written.writes, written.fileMiB, static_cast<long long>(kWatch.count()));
  std::printf("flush with nothing cached (first write): %.1f ms\n", cold);
  std::printf("cpu time of the same calls: flush %.1f ms, load %.1f ms\n", median(flushesCpu),
              median(loadsCpu));
  std::printf("store_flush_1m_ms: %.1f\n", median(flushes));
  std::printf("store_load_1m_ms: %.1f\n", median(loads));
  std::printf("store_file_mib: %.1f\n", fileMiB);
  std::printf("store_peak_mib: %.1f\n", peak);
  velmorin::bench::printRatio("store_run_vs_empty_100k_tasks", beside.ratio);
  std::printf("store_written_mib_per_s_1m_keys: %.1f\n", written.mibPerSecond);
  printHistory(historyFigures());
  return 0;
}
