/*
 * Builds two sample tasks, the second by altering the first; the golden text in task_json_test.cpp
 * spells out their values, so a change here needs the same change there.
 */
#pragma once
// Tasks with every field set, for the JSON and store tests.
#include "model/task.hpp"
#include "support/kinds_print.hpp"

namespace velmorin::model::testing {

// The text must be valid, because the result is dereferenced unchecked.
inline Moment at(const char* rfc3339) { return *parseRFC3339(rfc3339); }

inline Task folderTask(std::string id = "0123456789abcdef") {
  Task t;
  t.ID = std::move(id);
  t.Name = "n";
  t.Type = model::TaskType::Folder;
  t.SourceDir = "/src";
  t.TargetDir = "/dst";
  t.Options.Mode = model::CompareMode::Overwrite;
  t.Status = model::TaskStatus::Pending;
  t.CreatedAt = at("2026-01-02T03:04:05.5+08:00");
  t.UpdatedAt = t.CreatedAt;
  return t;
}

inline Task filesTask(std::string id = "fedcba9876543210") {
  // Whatever is not overwritten below, such as the name and both timestamps, comes from
  // folderTask.
  Task t = folderTask(std::move(id));
  t.Type = model::TaskType::Files;
  t.SourceDir.clear();
  t.TargetDir.clear();
  t.Items = std::vector<FileItem>{{"/a/x.txt", "/t", "", true}, {"/a/y.txt", "/u", "z.txt", false}};
  t.ScheduleAt = at("2026-12-15T09:30:00-05:00");
  t.ShutdownAfter = true;
  t.Options = {model::CompareMode::TwoWay, ".tmp, .bak", ""};
  t.Status = model::TaskStatus::Failed;
  t.SkippedKeys = KeyList{"/a/y.txt"};
  // Given out of order on purpose: the JSON lists a before b.
  t.FailedKeys = FailureMap{{"b", "x"}, {"a", "y"}};
  t.Stats = {1, 2, 3, 4};
  t.LastError = "boom";
  return t;
}

}  // namespace velmorin::model::testing
