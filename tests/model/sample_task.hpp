/*
 * Builds two contrasting tasks that tests compare, write out and change. The files task starts
 * from the folder task and overrides what differs.
 */
#pragma once
// Tasks with every field set, for the JSON and store tests.
#include "model/task.hpp"

namespace velmorin::model::testing {

// Takes the parsed value without a check, so the text must be valid RFC 3339.
inline Moment at(const char* rfc3339) { return *parseRFC3339(rfc3339); }

inline Task folderTask(std::string id = "0123456789abcdef") {
  Task t;
  t.ID = std::move(id);
  t.Name = "n";
  t.Type = std::string(TypeFolder);
  t.SourceDir = "/src";
  t.TargetDir = "/dst";
  t.Options.Mode = std::string(ModeOverwrite);
  t.Status = std::string(StatusPending);
  t.CreatedAt = at("2026-01-02T03:04:05.5+08:00");
  t.UpdatedAt = t.CreatedAt;
  return t;
}

// DoneKeys stays absent here, and the failures are listed "b" before "a" so that a writer's
// sorting shows.
inline Task filesTask(std::string id = "fedcba9876543210") {
  Task t = folderTask(std::move(id));
  t.Type = std::string(TypeFiles);
  t.SourceDir.clear();
  t.TargetDir.clear();
  t.Items = std::vector<FileItem>{{"/a/x.txt", "/t", "", true}, {"/a/y.txt", "/u", "z.txt", false}};
  t.ScheduleAt = at("2026-12-15T09:30:00-05:00");
  t.ShutdownAfter = true;
  t.Options = {std::string(ModeTwoWay), ".tmp, .bak", ""};
  t.Status = std::string(StatusFailed);
  t.SkippedKeys = KeyList{"/a/y.txt"};
  t.FailedKeys = FailureMap{{"b", "x"}, {"a", "y"}};
  t.Stats = {1, 2, 3, 4};
  t.LastError = "boom";
  return t;
}

}  // namespace velmorin::model::testing
