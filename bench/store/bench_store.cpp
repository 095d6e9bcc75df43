// The task store with 10 tasks holding 1,000,000 DoneKeys in all: the time of Flush while
// a run appends keys (the flush loop's case), of a Flush that encodes everything anew, and
// of loading the file; the file's size and the process's peak memory. Figures last.
#include <stdlib.h>
#include <sys/stat.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/store.hpp"

namespace {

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
  task.Type = "folder";
  task.SourceDir = "/data/src" + std::to_string(t);
  task.TargetDir = "/data/dst" + std::to_string(t);
  task.Options.Mode = "overwrite";
  task.Status = "running";
  task.FailedKeys.emplace();
  task.CreatedAt = velmorin::model::Moment::now();
  task.DoneKeys.emplace();
  for (int i = 0; i < kKeysPerTask; ++i) task.DoneKeys->push_back(key(t * kKeysPerTask + i));
  return task;
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                    "/velmorin-bench-store-XXXXXX";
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

  std::printf("flush with nothing cached (first write): %.1f ms\n", cold);
  std::printf("cpu time of the same calls: flush %.1f ms, load %.1f ms\n", median(flushesCpu),
              median(loadsCpu));
  std::printf("store_flush_1m_ms: %.1f\n", median(flushes));
  std::printf("store_load_1m_ms: %.1f\n", median(loads));
  std::printf("store_file_mib: %.1f\n", fileMiB);
  std::printf("store_peak_mib: %.1f\n", peakMiB());
  return 0;
}
