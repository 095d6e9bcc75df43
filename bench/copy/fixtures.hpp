#pragma once
// What the copy benchmark needs around the engine: generated source trees, a scratch
// folder that is removed afterwards, other programs run and timed, and medians.
#include <functional>
#include <string>
#include <vector>

#include "model/task.hpp"

namespace velmorin::bench {

// Ends the benchmark with "<program>: <what> failed" unless ok.
void check(bool ok, const std::string& what);

// A pending folder task from src to dst in the given mode, its target folder made.
model::Task folderTask(const std::string& src, const std::string& dst,
                       model::CompareMode mode = model::CompareMode::Overwrite);

// A folder under $TMPDIR, removed with its contents when the object goes.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  // Free bytes on the scratch folder's file system.
  unsigned long long freeBytes() const;

 private:
  std::string root_;
};

// `files` files of `size` bytes spread evenly over `folders` folders below root, all with
// one modification time, so that every file is written the same way by every tool.
void makeTree(const std::string& root, int folders, int files, size_t size);
// One file of `size` bytes.
void makeFile(const std::string& path, size_t size);
void removeTree(const std::string& path);

// Runs a program found on PATH with its output discarded; false when it did not exit 0.
bool runProgram(const std::vector<std::string>& argv);

// What one timed step cost: seconds on the clock, and seconds of processor time spent by
// this process and the programs it ran (less disturbed when other work shares the machine).
struct Sample {
  double wall = 0;
  double cpu = 0;
};

// Times fn after the dirty pages of earlier steps are written out, so that no run pays
// for the write-back of the one before.
Sample timeOnce(const std::function<void()>& fn);
// The median of each of the two figures on its own.
Sample median(const std::vector<Sample>& v);

}  // namespace velmorin::bench
