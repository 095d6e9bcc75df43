// The run history's commands of App: the list of a task's runs and the export of a run's
// failures.
#include <algorithm>

#include "app/app.hpp"
#include "app/failure_list.hpp"
#include "app/texts.hpp"
#include "base/files.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "copier/fs.hpp"

namespace velmorin::app {

using base::cleanPath;
using base::isAbsPath;
using base::joinPath;

namespace {

constexpr int64_t kMaxLimit = 10'000;

std::unexpected<Error> refuse(std::string_view code, std::string_view field,
                              std::string_view text) {
  return fail(Error(std::string(text)).concerning({std::string(code), std::string(field), -1}));
}

}  // namespace

bool App::hasTask(std::string_view id) const {
  // Without copying a task: its key lists may run to millions.
  bool found = false;
  store_->ForEach([&](const model::Task& t) { found = found || t.ID == id; });
  return found;
}

Result<std::vector<model::RunRecord>> App::ListRunHistory(std::string_view id,
                                                          int64_t limit) const {
  if (!hasTask(id)) return refuse("taskNotFound", "id", texts::NoSuchTask);
  if (limit < 1 || limit > kMaxLimit) return refuse("badLimit", "limit", texts::BadLimit);
  return history_->List(id, static_cast<size_t>(limit));
}

Result<std::string> App::ExportRunFailures(std::string_view id, std::string_view start,
                                           std::string_view folder) const {
  if (!hasTask(id)) return refuse("taskNotFound", "id", texts::NoSuchTask);
  auto at = model::parseRFC3339(base::trimSpace(start));
  if (!at) {
    return fail(Error::wrap(texts::BadTime, at.error()).concerning({"badTime", "start", -1}));
  }
  const std::string_view given = base::trimSpace(folder);
  if (given.empty()) return refuse("folderEmpty", "folder", texts::ExportFolderEmpty);
  if (base::hasNul(given)) return refuse("pathHasNul", "folder", texts::PathHasNul);
  const std::string dir = cleanPath(given);
  if (!isAbsPath(dir)) return refuse("notAbsolute", "folder", texts::NotAbsolute);
  auto info = copier::lookup(dir);
  if (!info || !info->isDir) return refuse("folderMissing", "folder", texts::ExportFolderMissing);

  auto run = history_->Find(id, *at);
  if (!run) return refuse("runNotFound", "start", texts::NoSuchRun);
  if (run->Failures.empty()) return refuse("noFailures", "start", texts::RunWithoutFailures);

  const std::string path = joinPath(dir, failureListName(*run));
  const std::string csv = failureListCsv(*run);
  const std::string_view pieces[] = {csv};
  if (auto s = base::replaceFile(path, pieces); !s) {
    return fail(Error::wrap(texts::ExportFailed, s.error()));
  }
  return path;
}

}  // namespace velmorin::app
