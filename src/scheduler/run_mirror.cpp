#include "scheduler/run_mirror.hpp"

#include <algorithm>

namespace velmorin::scheduler {

namespace {

// A list without elements is stored absent.
void copyList(const std::optional<model::KeyList>& from, std::optional<model::KeyList>& to) {
  if (from && !from->empty()) {
    to = *from;
  } else {
    to.reset();
  }
}

// Appends from[synced..] to `to`, which should hold exactly `synced` elements.
void appendList(const std::optional<model::KeyList>& from, std::optional<model::KeyList>& to,
                size_t synced) {
  const size_t have = from ? from->size() : 0;
  const size_t stored = to ? to->size() : 0;
  if (have == synced && stored == synced) return;
  if (have < synced || stored != synced) {
    copyList(from, to);
    return;
  }
  if (!to) to.emplace();
  // The run made room for every key it may add; taking the same room at once spares the
  // stored list a doubling's spare room and the moments when both its arrays live.
  if (to->capacity() < from->capacity()) to->reserve(from->capacity());
  to->insert(to->end(), from->begin() + static_cast<std::ptrdiff_t>(synced), from->end());
}

// The event names the item's file: RelPath is the last element of SourcePath.
bool namesItem(const copier::FileEvent& e, const model::FileItem& item) {
  const std::string& src = item.SourcePath;
  if (e.RelPath.empty() || !src.ends_with(e.RelPath)) return false;
  if (src.size() == e.RelPath.size()) return true;
  const char sep = src[src.size() - e.RelPath.size() - 1];
  return sep == '/' || sep == '\\';
}

}  // namespace

RunMirror::RunMirror(const model::Task& copy) {
  if (copy.Type == model::TaskType::Files) {
    files_ = true;
    if (copy.Items) {
      doneAtStart_.reserve(copy.Items->size());
      for (const auto& item : *copy.Items) doneAtStart_.push_back(item.Done);
    }
  }
}

size_t RunMirror::nextItem(const model::Task& copy, const copier::FileEvent& e) {
  const size_t n = doneAtStart_.size();
  size_t k = cursor_;
  while (k < n && doneAtStart_[k]) ++k;
  if (k >= n || !copy.Items || copy.Items->size() != n || !namesItem(e, (*copy.Items)[k])) {
    return n;
  }
  cursor_ = k + 1;
  return k;
}

std::string_view RunMirror::NoteFile(const model::Task& copy, const copier::FileEvent& e) {
  const bool failed = e.Action == model::FileAction::Failed;
  if (!files_) {
    if (failed && !lost_) failed_.push_back(e.RelPath);  // a folder run's RelPath is the key
    return e.RelPath;
  }
  if (lost_) return {};
  const size_t k = nextItem(copy, e);
  if (k == doneAtStart_.size()) {
    lost_ = true;
    failed_.clear();
    items_.clear();
    return {};
  }
  items_.push_back(k);
  if (failed) failed_.push_back((*copy.Items)[k].SourcePath);
  return (*copy.Items)[k].SourcePath;
}

void RunMirror::Apply(const model::Task& copy, model::Task& stored) {
  stored.Status = copy.Status;
  stored.LastError = copy.LastError;
  stored.FilteredOut = copy.FilteredOut;
  stored.Stats = copy.Stats;

  const bool full = full_ || lost_;
  if (full) {
    copyList(copy.DoneKeys, stored.DoneKeys);
    copyList(copy.SkippedKeys, stored.SkippedKeys);
  } else {
    appendList(copy.DoneKeys, stored.DoneKeys, doneKeys_);
    appendList(copy.SkippedKeys, stored.SkippedKeys, skippedKeys_);
  }
  doneKeys_ = copy.DoneKeys ? copy.DoneKeys->size() : 0;
  skippedKeys_ = copy.SkippedKeys ? copy.SkippedKeys->size() : 0;

  // FailedKeys is present from the first persist on, {} without failures.
  bool copyAllFailures = full || !stored.FailedKeys;
  if (!copyAllFailures && copy.FailedKeys) {
    for (const auto& key : failed_) {
      auto it = copy.FailedKeys->find(key);
      if (it == copy.FailedKeys->end()) {
        copyAllFailures = true;
        break;
      }
      (*stored.FailedKeys)[key] = it->second;
    }
  }
  const size_t failures = copy.FailedKeys ? copy.FailedKeys->size() : 0;
  if (copyAllFailures || stored.FailedKeys->size() != failures) {
    stored.FailedKeys = copy.FailedKeys ? *copy.FailedKeys : model::FailureMap{};
  }

  if (copy.Items && stored.Items) {
    auto& to = *stored.Items;
    const auto& from = *copy.Items;
    if (full) {
      const size_t n = std::min(to.size(), from.size());
      for (size_t i = 0; i < n; ++i) to[i].Done = from[i].Done;
    } else {
      for (size_t i : items_) {
        if (i < to.size() && i < from.size()) to[i].Done = from[i].Done;
      }
    }
  }

  full_ = false;
  failed_.clear();
  items_.clear();
}

void RunMirror::Forget() {
  failed_.clear();
  items_.clear();
  lost_ = true;  // nothing more is collected
}

}  // namespace velmorin::scheduler
