#pragma once
// The user's three settings, kept in memory and in "settings.json" in the data folder. A
// missing, unreadable or broken file never stops the program: the defaults stand in for
// whatever cannot be read. Every Set is written at once through "settings.json.tmp".
// Nothing is waited on: a FIFO, socket or device in the file's place is unreadable (and
// stays until a Set replaces it), one in the temporary file's place fails every Set.
#include <memory>
#include <shared_mutex>
#include <string>

#include "base/error.hpp"
#include "base/shared_mutex.hpp"

namespace velmorin::settings {

struct Settings {
  bool AutoStart = true;
  bool AutoRunPlans = false;
  bool NotifyOnFinish = false;  // a desktop notice when a task ends out of the user's sight
  bool operator==(const Settings&) const = default;
};

class Store {
 public:
  // Opens the settings in the data folder (store::DefaultDir), creating the folder.
  // Fails only when there is no data folder or it cannot be created.
  static Result<std::unique_ptr<Store>> New();
  // The same in a given folder (tests).
  static Result<std::unique_ptr<Store>> Open(const std::string& dir);

  Settings Get() const;
  // Keeps `s` in memory and writes the file. On failure memory still holds `s`, the file
  // its old content.
  Status Set(const Settings& s);

  const std::string& path() const { return path_; }

 private:
  explicit Store(std::string path) : path_(std::move(path)) {}
  Status save();  // the caller holds mu_ exclusively or owns the store alone

  mutable base::SharedMutex mu_;
  const std::string path_;
  Settings data_;
};

// The file's text: each member on a line of its own, two spaces in, no final newline;
// "notifyOnFinish" only when it is on.
std::string encode(const Settings& s);
// `text` decoded over `base`: each present boolean member replaces its value; a member of
// another type, or text that is not a JSON object, changes nothing.
Settings decodeOver(Settings base, std::string_view text);

}  // namespace velmorin::settings
