#pragma once
// What the scheduler benchmark needs around the runs: a scratch folder removed afterwards,
// generated trees, and timings (clock and processor time) with their medians.
#include <functional>
#include <string>
#include <vector>

namespace velmorin::bench {

// A folder under $TMPDIR, removed with its contents when the object goes.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

 private:
  std::string root_;
};

// `files` files of `size` bytes spread evenly over `folders` folders below root.
void makeTree(const std::string& root, int folders, int files, size_t size);
void removeTree(const std::string& path);

// Seconds on the clock, and seconds of processor time of the whole process (every thread),
// which other work on the machine disturbs less.
struct Sample {
  double wall = 0;
  double cpu = 0;
};
// Times fn after the dirty pages of earlier steps are written out.
Sample timeOnce(const std::function<void()>& fn);
// The median of each figure on its own.
Sample median(std::vector<Sample> v);

}  // namespace velmorin::bench
