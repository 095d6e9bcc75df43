#pragma once
// The temporaries a deleted task's copies may have left behind, and the cleaner that
// removes them on a thread of its own, so that deleting a task never waits for a walk over
// a large folder. A temporary still held by a copy is never removed (copier/temp_file.hpp).
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "copier/temp_file.hpp"
#include "model/task.hpp"

namespace velmorin::app {

// A place to clean: one temporary (a whole path) or every leftover in a tree.
struct LeftoverPlace {
  std::string path;
  copier::TempSide side;
  bool tree;
};

// Where the runs of t write temporaries: its target folder or each entry's target file,
// and in two-way mode the source side too, where the copy back writes. A path that is
// blank or not absolute (a hand-edited task file) names nothing here.
std::vector<LeftoverPlace> leftoverPlaces(const model::Task& t);

// Cleans the places handed over, in order, one at a time. The destructor finishes all
// that was handed over before it joins, so nothing queued is left for good.
class LeftoverCleaner {
 public:
  LeftoverCleaner();
  ~LeftoverCleaner();
  LeftoverCleaner(const LeftoverCleaner&) = delete;
  LeftoverCleaner& operator=(const LeftoverCleaner&) = delete;

  void Add(std::vector<LeftoverPlace> places);

 private:
  void loop();

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<LeftoverPlace> queue_;  // guarded by mu_
  // A plain flag, not a stop_token: with mingw's library a wait that a stop_token ends
  // could hang.
  bool ending_ = false;  // guarded by mu_
  std::thread thread_;
};

}  // namespace velmorin::app
