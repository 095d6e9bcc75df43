#include "app/leftovers.hpp"

#include "base/paths.hpp"

namespace velmorin::app {

using base::baseName;
using base::isAbsPath;
using base::joinPath;

namespace {

std::string tempOf(std::string path) {
  path += copier::TmpSuffix;
  return path;
}

}  // namespace

std::vector<LeftoverPlace> leftoverPlaces(const model::Task& t) {
  const bool twoWay = t.Options.Mode == model::CompareMode::TwoWay;
  std::vector<LeftoverPlace> places;
  if (t.Type == model::TaskType::Folder) {
    if (isAbsPath(t.TargetDir)) places.push_back({t.TargetDir, copier::TempSide::target, true});
    if (twoWay && isAbsPath(t.SourceDir)) {
      places.push_back({t.SourceDir, copier::TempSide::source, true});
    }
    return places;
  }
  if (!t.Items) return places;
  for (const auto& item : *t.Items) {
    if (!isAbsPath(item.SourcePath)) continue;
    const std::string name =
        item.NewName.empty() ? std::string(baseName(item.SourcePath)) : item.NewName;
    if (isAbsPath(item.TargetDir)) {
      places.push_back({tempOf(joinPath(item.TargetDir, name)), copier::TempSide::target, false});
    }
    if (twoWay) places.push_back({tempOf(item.SourcePath), copier::TempSide::source, false});
  }
  return places;
}

// The thread starts in the initializer, so thread_ must stay the last member: loop uses the mutex,
// queue and flag at once.
LeftoverCleaner::LeftoverCleaner() : thread_([this] { loop(); }) {}

LeftoverCleaner::~LeftoverCleaner() {
  {
    std::lock_guard lock(mu_);
    ending_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void LeftoverCleaner::Add(std::vector<LeftoverPlace> places) {
  if (places.empty()) return;
  {
    std::lock_guard lock(mu_);
    for (auto& p : places) queue_.push_back(std::move(p));
  }
  cv_.notify_all();
}

void LeftoverCleaner::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, and all handed over is done
    LeftoverPlace place = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while removing, so Add need not wait for a long tree walk.
    lock.unlock();
    if (place.tree) {
      (void)copier::removeLeftoversBelow(place.path, place.side);
    } else {
      (void)copier::removeLeftover(place.path, place.side);
    }
    lock.lock();
  }
}

}  // namespace velmorin::app
