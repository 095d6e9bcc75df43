#pragma once
// The task store keeps every task in memory and persists the whole set to "tasks.json"
// in the data folder. Changes are written by a flush loop, every 300 ms or, when writes
// take long, ten times a write's duration apart (store/flush_pacing.hpp), or at once by
// Flush; every write goes through "tasks.json.tmp" and a rename, so the file always holds
// either the old or the new content. A file that does not decode is set aside under a name
// of its own ("tasks.json.bak", "tasks.json.bak.1", …; store/set_aside.hpp), which the
// store tells, and the store starts empty. Nothing in the folder is waited on: a FIFO,
// socket or device in the task file's place is taken for no file, and one in the place of
// "tasks.json.tmp" fails each write and stays.
//
// Writing a million recorded keys would stall every caller while the lock is held, so
// the store keeps the encoded form of each DoneKeys and SkippedKeys list between writes,
// keyed by the list's lineage (model::KeyList). A list that has only been appended to
// (push_back, emplace_back, append, insert at end()) costs only its new keys at the next
// write; a list that was replaced by a copy, cleared, reset or edited elsewhere has a new
// lineage and is encoded in full once. The bytes written are always those of a fresh
// encoding. So a caller persisting a run appends the new keys to the stored lists inside
// Update instead of assigning whole lists each time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.hpp"
#include "model/task.hpp"

namespace velmorin::store {

// The data folder: $XDG_CONFIG_HOME/velmorin (an absolute path; a relative one is ignored),
// else $HOME/.config/velmorin; neither set: "%AppData% is not defined".
// (Windows: %AppData%\velmorin.)
Result<std::string> DefaultDir();

struct StoreOptions {
  // Runs at the start of every write of the task file, under the write lock (tests make
  // writes slow with it).
  std::function<void()> beforeWrite;
};

class Store {
 public:
  // Creates the data folder (0755), loads the task file, starts the flush loop. Fails
  // without a data folder or when the file exists but cannot be read (a folder in its
  // place too); nothing is moved. A file that does not decode and cannot be set aside
  // fails it too, and stays where it was: a store that went on would write over it.
  static Result<std::unique_ptr<Store>> New();
  // The same in a given folder (tests, benchmarks).
  static Result<std::unique_ptr<Store>> Open(const std::string& dir, StoreOptions options = {});
  ~Store();  // Close()s if still open

  // The name the task file was set aside under when the store opened, because it did not
  // decode ("tasks.json.bak", "tasks.json.bak.1", …); empty when there was nothing to set
  // aside.
  const std::string& setAsideName() const;

  // Applies change to the stored record under the write lock; when it returns true the
  // record's UpdatedAt is stamped and the store marked dirty. False when no such task, or
  // when change returned false (what it changed anyway stays in memory, unmarked).
  // change must not call back into the store.
  bool Update(std::string_view id, const std::function<bool(model::Task&)>& change);
  // Stamps UpdatedAt; replaces the task with the same ID in place, or appends.
  void Upsert(model::Task task);
  bool Delete(std::string_view id);
  std::vector<model::Task> List() const;
  // Calls read with each task in store order under the read lock, copying nothing, so that
  // a reader that needs only part of a task does not pay for its key lists. Writers wait
  // meanwhile: read should be brief, and must not call back into the store.
  void ForEach(const std::function<void(const model::Task&)>& read) const;
  std::optional<model::Task> Get(std::string_view id) const;
  // Writes the file now, even when nothing changed. On failure memory keeps every change,
  // the store stays dirty (the loop tries again) and "tasks.json" its old content.
  Status Flush();
  // Stops the flush loop and writes once more. Called once.
  void Close();

  const std::string& path() const;
  // The data folder the task file is in.
  const std::string& dir() const;

 private:
  struct Impl;
  explicit Store(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmorin::store
