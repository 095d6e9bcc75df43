// bench_copy: the folder run against cp and rsync on the same trees, in one process, with
// the ratios printed last as "figure: value" lines (engine time divided by the other's).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "copier/run.hpp"
#include "fixtures.hpp"

namespace velmorin::bench {
namespace {

using CopyFn = std::function<void(const std::string& src, const std::string& dst)>;

struct Tool {
  const char* name;
  CopyFn copy;
};

void check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "bench_copy: %s failed\n", what.c_str());
  std::exit(1);
}

// One folder run with callbacks that only count, the way the scheduler's cost is left out.
void engineRun(const std::string& src, const std::string& dst, const char* mode) {
  model::Task task = folderTask(src, dst, mode);
  copier::Control ctrl;
  int64_t emits = 0, done = 0, failed = 0;
  auto st = copier::RunFolder(
      copier::RunContext::Background(), task, ctrl, [&](copier::ProgressPayload) { ++emits; },
      [&] { ++done; },
      [&](const copier::FileEvent& e) { failed += e.Action == copier::ActionFailed; });
  check(st.has_value() && failed == 0, std::string("engine run (") + mode + ")");
}

const Tool kEngine{"engine", [](const std::string& s, const std::string& d) { engineRun(s, d, "overwrite"); }};
const Tool kCp{"cp", [](const std::string& s, const std::string& d) {
                 check(runProgram({"cp", "-r", "--preserve=timestamps", s, d}), "cp");
               }};
const Tool kRsync{"rsync", [](const std::string& s, const std::string& d) {
                    check(runProgram({"rsync", "-a", "--whole-file", s + "/", d + "/"}), "rsync");
                  }};

// Median times of each tool copying src into a fresh dst, `runs` times each after one
// untimed round that warms the page cache and the programs for all of them alike. The
// order of the tools turns from run to run.
std::vector<Sample> race(const std::vector<Tool>& tools, const std::string& src,
                         const std::string& dst, int runs) {
  for (const auto& t : tools) {
    removeTree(dst);
    t.copy(src, dst);
  }
  std::vector<std::vector<Sample>> times(tools.size());
  for (int r = 0; r < runs; ++r) {
    for (size_t k = 0; k < tools.size(); ++k) {
      const size_t j = (k + r) % tools.size();
      removeTree(dst);
      times[j].push_back(timeOnce([&] { tools[j].copy(src, dst); }));
    }
  }
  removeTree(dst);
  std::vector<Sample> medians;
  for (auto& t : times) medians.push_back(median(t));
  return medians;
}

// Median time of fn over `runs` runs after one untimed run.
Sample repeat(const std::function<void()>& fn, int runs) {
  fn();
  std::vector<Sample> t;
  for (int r = 0; r < runs; ++r) t.push_back(timeOnce(fn));
  return median(t);
}

void report(const std::string& scenario, const std::vector<const char*>& names,
            const std::vector<Sample>& t) {
  std::printf("%s:", scenario.c_str());
  for (size_t i = 0; i < names.size(); ++i) {
    std::printf(" %s %.3f s (cpu %.3f s)", names[i], t[i].wall, t[i].cpu);
  }
  std::printf("\n");
  std::fflush(stdout);
}

std::vector<const char*> namesOf(const std::vector<Tool>& tools) {
  std::vector<const char*> names;
  for (const auto& t : tools) names.push_back(t.name);
  return names;
}

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

int main() {
  Scratch scratch;
  std::vector<std::pair<std::string, double>> figures;
  // The ratios are of clock time; processor time is printed beside it, since on a shared
  // machine it varies less from run to run.
  const int runs = envInt("VELMORIN_BENCH_RUNS", 5);
  const int longRuns = envInt("VELMORIN_BENCH_RUNS", 3);
  const std::vector<Tool> all{kEngine, kCp, kRsync};

  // 20,000 files of 4 KiB in 200 folders.
  const std::string small = scratch.path("small");
  makeTree(small, 200, 20'000, 4096);
  auto t = race(all, small, scratch.path("out"), runs);
  report("20000 x 4 KiB", namesOf(all), t);
  figures.emplace_back("copy_small_vs_cp", t[0].wall / t[1].wall);
  figures.emplace_back("copy_small_vs_rsync", t[0].wall / t[2].wall);

  // A second "twoway" run over the copied tree finds every file equal, against an rsync
  // that has nothing to do.
  {
    const std::string byEngine = scratch.path("noop-engine"), byRsync = scratch.path("noop-rsync");
    kEngine.copy(small, byEngine);
    kRsync.copy(small, byRsync);
    const Sample engine = repeat([&] { engineRun(small, byEngine, "twoway"); }, runs);
    const Sample rsync = repeat(
        [&] { check(runProgram({"rsync", "-a", small + "/", byRsync + "/"}), "rsync"); }, runs);
    report("20000 files, nothing to do", {"engine twoway", "rsync"}, {engine, rsync});
    figures.emplace_back("copy_noop_twoway_vs_rsync", engine.wall / rsync.wall);
    removeTree(byEngine);
    removeTree(byRsync);
  }

  // One file of 1 GiB, when the disk holds it twice over with room to spare.
  constexpr unsigned long long kBig = 1ull << 30;
  if (scratch.freeBytes() > 3 * kBig) {
    const std::string big = scratch.path("big");
    ::mkdir(big.c_str(), 0755);
    makeFile(big + "/one.bin", kBig);
    t = race(all, big, scratch.path("out"), longRuns);
    report("1 x 1 GiB", namesOf(all), t);
    figures.emplace_back("copy_big_vs_cp", t[0].wall / t[1].wall);
    figures.emplace_back("copy_big_vs_rsync", t[0].wall / t[2].wall);
    removeTree(big);
  } else {
    std::printf("1 x 1 GiB: skipped, the disk has %.1f GiB free and needs 3\n",
                static_cast<double>(scratch.freeBytes()) / kBig);
  }

  // Time per file with 200,000 files of 1 KiB against 20,000 of the same kind.
  {
    const std::vector<Tool> engine{kEngine};
    const std::string few = scratch.path("few"), many = scratch.path("many");
    makeTree(few, 200, 20'000, 1024);
    const Sample t20k = race(engine, few, scratch.path("out"), runs)[0];
    removeTree(few);
    makeTree(many, 2000, 200'000, 1024);
    const Sample t200k = race(engine, many, scratch.path("out"), longRuns)[0];
    removeTree(many);
    report("1 KiB files", {"engine 20000", "engine 200000"}, {t20k, t200k});
    figures.emplace_back("copy_scaling_200k_vs_20k", (t200k.wall / 200'000) / (t20k.wall / 20'000));
  }

  for (const auto& [name, value] : figures) std::printf("%s: %.3f\n", name.c_str(), value);
  return 0;
}

}  // namespace
}  // namespace velmorin::bench

int main() { return velmorin::bench::main(); }
