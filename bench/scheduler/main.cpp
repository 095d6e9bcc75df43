// bench_scheduler: a folder task run through Submit, with the real task store (its flush
// loop writing "tasks.json") and an emit that encodes every event to JSON, against the
// copy engine's RunFolder alone on the same tree in the same process. Prints the ratios
// last as "figure: value" lines.
#include <sys/stat.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "../common/ratio.hpp"
#include "../common/run_end.hpp"
#include "copier/run.hpp"
#include "engine_run.hpp"
#include "fixtures.hpp"
#include "scheduler/adapters.hpp"
#include "scheduler/scheduler.hpp"
#include "store/store.hpp"

namespace velmorin::bench {
namespace {

// Repetitions of the small tree; the 200,000-file tree costs tens of seconds a run on a busy
// machine and gets fewer.
constexpr int kRuns = 7;
constexpr int kBigRuns = 3;
const std::string kTaskID = "0123456789abcdef";

// What the app's emit does at the least: every event encoded to JSON.
class EncodingEmit {
 public:
  scheduler::EmitEvent emitter() {
    return [this](std::string_view name, const scheduler::EventPayload& p) {
      thread_local std::string buf;
      buf.clear();
      buf += "[\"";
      buf += name;
      buf += "\",";
      scheduler::appendPayloadJson(buf, p);
      buf += ']';
      bytes_ += buf.size();
      end_.onEvent(p);
    };
  }
  model::TaskStatus waitEnd() { return end_.wait(); }

 private:
  std::atomic<size_t> bytes_ = 0;
  RunEnd end_;
};

// One run through the scheduler with a store of its own in `data`. Only Submit to the
// end of the run is timed.
Sample schedulerRun(const std::string& src, const std::string& dst, const std::string& data) {
  removeTree(data);
  auto opened = store::Store::Open(data);
  check(opened.has_value(), "store open");
  store::Store& st = **opened;
  st.Upsert(folderTask(src, dst));
  check(st.Flush().has_value(), "store flush");
  scheduler::StoreTaskStore tasks(st);
  scheduler::CopierEngine engine;
  scheduler::PlatformShutdown shutdown;  // never reached: the task has no shutdown wish
  EncodingEmit emit;
  scheduler::Deps deps;
  deps.store = &tasks;
  deps.engine = &engine;
  deps.shutdown = &shutdown;
  deps.emit = emit.emitter();
  deps.setBusy = [](bool) {};
  Sample seconds;
  {
    scheduler::Scheduler sched(std::move(deps));
    seconds = timeOnce([&] {
      check(sched.Submit(kTaskID, false).has_value(), "submit");
      check(emit.waitEnd() == model::TaskStatus::Done, "scheduled run");
    });
  }
  st.Close();
  return seconds;
}

struct Pair {
  Sample engine;  // medians
  Sample sched;
  std::vector<Sample> engineRuns, schedRuns;  // one per repetition, in the order taken
};

// Both over `runs` repetitions, alternating which goes first, after one untimed round each.
Pair race(const std::string& src, const std::string& dst, const std::string& data, int runs) {
  engineRun(src, dst);
  removeTree(dst);
  schedulerRun(src, dst, data);
  std::vector<Sample> e, s;
  for (int r = 0; r < runs; ++r) {
    for (int k = 0; k < 2; ++k) {
      removeTree(dst);
      if ((k + r) % 2 == 0) {
        e.push_back(timeOnce([&] { engineRun(src, dst); }));
      } else {
        s.push_back(schedulerRun(src, dst, data));
      }
    }
  }
  removeTree(dst);
  return {median(e), median(s), e, s};
}

std::vector<double> wallOf(const std::vector<Sample>& v) {
  std::vector<double> w;
  for (const auto& x : v) w.push_back(x.wall);
  return w;
}

void report(const char* tree, const Pair& p) {
  std::printf("%s: engine %.3f s (cpu %.3f s), scheduler %.3f s (cpu %.3f s)\n", tree,
              p.engine.wall, p.engine.cpu, p.sched.wall, p.sched.cpu);
  std::fflush(stdout);
}

}  // namespace
}  // namespace velmorin::bench

int main() {
  using namespace velmorin::bench;
  Scratch scratch;
  const std::string small = scratch.path("small"), big = scratch.path("big");
  const std::string dst = scratch.path("dst"), data = scratch.path("data");
  makeTree(small, 100, 20'000, 4096);
  const Pair s = race(small, dst, data, kRuns);
  removeTree(small);
  report("20k x 4 KiB", s);

  makeTree(big, 1000, 200'000, 1024);
  const Pair b = race(big, dst, data, kBigRuns);
  removeTree(big);
  report("200k x 1 KiB", b);

  printRatio("sched_small_vs_engine", ratioOf(wallOf(s.schedRuns), wallOf(s.engineRuns)));
  printRatio("sched_200k_vs_engine", ratioOf(wallOf(b.schedRuns), wallOf(b.engineRuns)));
  // Per file, the big tree's repetitions against the small tree's of the same rank.
  printRatio("sched_scaling_200k_vs_20k", ratioOf(wallOf(b.schedRuns), wallOf(s.schedRuns), 0.1));
  return 0;
}
