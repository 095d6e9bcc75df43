// bench_copy: the folder run against cp and rsync on the same trees, in one process, with
// the ratios printed last as "figure: value" lines (engine time divided by the other's),
// each followed by its spread over the repetitions. A run says "done" only once what it
// copied is written out to the target's disk, so cp and rsync are timed with the same
// write-out after them (sync -f on the target): like is compared with like. A verified run
// reads every copy back from the disk and compares it with its source; it is set against
// the way a careful user checks a copy by hand: cp, the write-out, then cmp (for a tree,
// diff -rq, the same byte-for-byte comparison in one program rather than one cmp per file).
// cmp and diff read both sides from the page cache, where the verified run reads the copy
// back from the disk itself.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "../common/ratio.hpp"
#include "copier/run.hpp"
#include "engine_run.hpp"
#include "fixtures.hpp"

namespace velmorin::bench {
namespace {

using CopyFn = std::function<void(const std::string& src, const std::string& dst)>;

struct Tool {
  const char* name;
  CopyFn copy;
};

const Tool kEngine{"engine", [](const std::string& s, const std::string& d) {
                     engineRun(s, d, model::CompareMode::Overwrite);
                   }};
// Writes out the target's file system, as the engine does before it ends a run "done".
void writeOut(const std::string& dst) { check(runProgram({"sync", "-f", dst}), "sync"); }

const Tool kEngineVerify{"engine verify", [](const std::string& s, const std::string& d) {
                           engineRun(s, d, model::CompareMode::Overwrite, true);
                         }};
// cp into dst (which does not exist: dst becomes the copy of s), then the comparison.
const Tool kCpCmp{"cp + cmp", [](const std::string& s, const std::string& d) {
                    check(runProgram({"cp", "-r", "--preserve=timestamps", s, d}), "cp");
                    writeOut(d);
                    check(runProgram({"cmp", s + "/one.bin", d + "/one.bin"}), "cmp");
                  }};
const Tool kCpDiff{"cp + diff -rq", [](const std::string& s, const std::string& d) {
                     check(runProgram({"cp", "-r", "--preserve=timestamps", s, d}), "cp");
                     writeOut(d);
                     check(runProgram({"diff", "-r", "-q", s, d}), "diff");
                   }};

const Tool kCp{"cp", [](const std::string& s, const std::string& d) {
                 check(runProgram({"cp", "-r", "--preserve=timestamps", s, d}), "cp");
                 writeOut(d);
               }};
const Tool kRsync{"rsync", [](const std::string& s, const std::string& d) {
                    check(runProgram({"rsync", "-a", "--whole-file", s + "/", d + "/"}), "rsync");
                    writeOut(d);
                  }};

// Each tool copying src into a fresh dst, `runs` times each after one untimed round that
// warms the page cache and the programs for all of them alike: times[tool][repetition].
// Every repetition times all tools one after the other, their order turned from one
// repetition to the next, so that a slow spell of the machine falls on all of them.
std::vector<std::vector<Sample>> race(const std::vector<Tool>& tools, const std::string& src,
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
  return times;
}

std::vector<double> wallOf(const std::vector<Sample>& v) {
  std::vector<double> w;
  for (const auto& s : v) w.push_back(s.wall);
  return w;
}

std::vector<Sample> mediansOf(const std::vector<std::vector<Sample>>& times) {
  std::vector<Sample> medians;
  for (const auto& t : times) medians.push_back(median(t));
  return medians;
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

// Milliseconds from a cancel, made from another thread halfway through the engine's copy of
// the one file in src (once the progress shows half its bytes copied), to the end of the run;
// the run must end cancelled. The run's progress clock moves 100 ms a reading, so that
// progress is reported every few pieces of the copy, whatever the speed of the disk.
double cancelMs(const std::string& src, const std::string& dst) {
  removeTree(dst);
  model::Task task = folderTask(src, dst);
  copier::Control ctrl;
  const copier::RunContext ctx = copier::RunContext::Background();
  std::promise<void> halfway;
  bool told = false;
  const copier::EmitFunc emit = [&](copier::ProgressPayload p) {
    if (!told && p.BytesDone * 2 >= p.BytesTotal && p.BytesDone < p.BytesTotal) {
      told = true;
      halfway.set_value();
    }
  };
  int64_t ticks = 0;
  const copier::NanoClock clock = [&ticks] { return ticks += 100'000'000; };
  std::atomic<int64_t> cancelledNs{0};
  std::thread canceller([&, half = halfway.get_future()] {
    half.wait();
    cancelledNs = copier::steadyNanos();
    ctx.Cancel();
  });
  const Status st = copier::RunFolder(ctx, task, ctrl, emit, nullptr, nullptr, clock);
  const int64_t endedNs = copier::steadyNanos();
  if (!told) halfway.set_value();  // lets the canceller end; the check below fails the bench
  canceller.join();
  check(!st.has_value() && st.error().is(copier::Canceled()), "cancel in the middle of a file");
  return static_cast<double>(endedNs - cancelledNs) / 1e6;
}

int main() {
  Scratch scratch;
  std::vector<std::pair<std::string, Ratio>> figures;
  std::vector<std::pair<std::string, double>> plain;
  // The ratios are of clock time; processor time is printed beside it, since on a shared
  // machine it varies less from run to run.
  const int runs = envInt("VELMORIN_BENCH_RUNS", 7);
  const int longRuns = envInt("VELMORIN_BENCH_RUNS", 5);
  // The 200,000-file tree takes tens of seconds a copy on a busy machine.
  const int scaleRuns = envInt("VELMORIN_BENCH_RUNS", 3);
  const std::vector<Tool> all{kEngine, kCp, kRsync};

  // 20,000 files of 4 KiB in 200 folders.
  const std::string small = scratch.path("small");
  makeTree(small, 200, 20'000, 4096);
  auto t = race(all, small, scratch.path("out"), runs);
  report("20000 x 4 KiB", namesOf(all), mediansOf(t));
  figures.emplace_back("copy_small_vs_cp", ratioOf(wallOf(t[0]), wallOf(t[1])));
  figures.emplace_back("copy_small_vs_rsync", ratioOf(wallOf(t[0]), wallOf(t[2])));
  {
    const std::vector<Tool> checked{kEngineVerify, kCpDiff};
    t = race(checked, small, scratch.path("out"), runs);
    report("20000 x 4 KiB, checked", namesOf(checked), mediansOf(t));
    figures.emplace_back("copy_verify_small_vs_cp", ratioOf(wallOf(t[0]), wallOf(t[1])));
  }

  // A second "twoway" run over the copied tree finds every file equal, against an rsync
  // that has nothing to do; the two take turns.
  {
    const std::string byEngine = scratch.path("noop-engine"), byRsync = scratch.path("noop-rsync");
    kEngine.copy(small, byEngine);
    kRsync.copy(small, byRsync);
    const std::vector<std::function<void()>> sides{
        [&] { engineRun(small, byEngine, model::CompareMode::TwoWay); },
        [&] {
          check(runProgram({"rsync", "-a", small + "/", byRsync + "/"}), "rsync");
          writeOut(byRsync);
        }};
    for (const auto& side : sides) side();
    std::vector<std::vector<Sample>> noop(2);
    for (int r = 0; r < runs; ++r) {
      for (size_t k = 0; k < 2; ++k) {
        const size_t j = (k + r) % 2;
        noop[j].push_back(timeOnce(sides[j]));
      }
    }
    report("20000 files, nothing to do", {"engine twoway", "rsync"}, mediansOf(noop));
    figures.emplace_back("copy_noop_twoway_vs_rsync", ratioOf(wallOf(noop[0]), wallOf(noop[1])));
    removeTree(byEngine);
    removeTree(byRsync);
  }
  removeTree(small);

  // One file of 1 GiB, when the disk holds it twice over with room to spare.
  constexpr unsigned long long kBig = 1ull << 30;
  if (scratch.freeBytes() > 3 * kBig) {
    const std::string big = scratch.path("big");
    ::mkdir(big.c_str(), 0755);
    makeFile(big + "/one.bin", kBig);
    t = race(all, big, scratch.path("out"), longRuns);
    const auto m = mediansOf(t);
    report("1 x 1 GiB", namesOf(all), m);
    figures.emplace_back("copy_big_vs_cp", ratioOf(wallOf(t[0]), wallOf(t[1])));
    figures.emplace_back("copy_big_vs_rsync", ratioOf(wallOf(t[0]), wallOf(t[2])));
    const std::vector<Tool> checked{kEngineVerify, kCpCmp};
    t = race(checked, big, scratch.path("out"), longRuns);
    report("1 x 1 GiB, checked", namesOf(checked), mediansOf(t));
    figures.emplace_back("copy_verify_big_vs_cp", ratioOf(wallOf(t[0]), wallOf(t[1])));
    std::vector<double> cancels;
    for (int r = 0; r < runs; ++r) cancels.push_back(cancelMs(big, scratch.path("out")));
    std::printf("cancel halfway through 1 GiB: %.1f ms to the end of the run (largest %.1f ms)\n",
                medianOf(cancels), *std::max_element(cancels.begin(), cancels.end()));
    std::fflush(stdout);
    plain.emplace_back("copy_cancel_ms", medianOf(cancels));
    removeTree(big);
  } else {
    std::printf("1 x 1 GiB: skipped, the disk has %.1f GiB free and needs 3\n",
                static_cast<double>(scratch.freeBytes()) / kBig);
  }

  // Time per file with 200,000 files of 1 KiB against 20,000 of the same kind, the two
  // trees copied in turn.
  {
    const std::string few = scratch.path("few"), many = scratch.path("many");
    makeTree(few, 200, 20'000, 1024);
    makeTree(many, 2000, 200'000, 1024);
    const std::string out = scratch.path("out");
    const std::vector<std::string> trees{few, many};
    for (const auto& tree : trees) {
      removeTree(out);
      kEngine.copy(tree, out);
    }
    std::vector<std::vector<Sample>> per(2);
    for (int r = 0; r < scaleRuns; ++r) {
      for (size_t k = 0; k < 2; ++k) {
        const size_t j = (k + r) % 2;
        removeTree(out);
        per[j].push_back(timeOnce([&] { kEngine.copy(trees[j], out); }));
      }
    }
    removeTree(out);
    removeTree(few);
    removeTree(many);
    report("1 KiB files", {"engine 20000", "engine 200000"}, mediansOf(per));
    figures.emplace_back("copy_scaling_200k_vs_20k", ratioOf(wallOf(per[1]), wallOf(per[0]), 0.1));
  }

  for (const auto& [name, value] : figures) printRatio(name, value);
  for (const auto& [name, value] : plain) std::printf("%s: %.1f\n", name.c_str(), value);
  return 0;
}

}  // namespace
}  // namespace velmorin::bench

int main() { return velmorin::bench::main(); }
