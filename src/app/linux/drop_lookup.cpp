#include "app/drop_lookup.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "base/paths.hpp"

namespace velmorin::app {

using base::cleanPath;

namespace {

bool isRegularEntry(const std::string& dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_REG;
  // Some file systems leave the type out of the listing.
  struct stat st {};
  const std::string path = dir + "/" + entry.d_name;
  // lstat, not stat: stat would report a link to a regular file as regular.
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<EntryKind> lookUp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return S_ISDIR(st.st_mode) ? EntryKind::kFolder : EntryKind::kOther;
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return {};
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(d.get())) {
    if (isRegularEntry(dir, *entry)) names.emplace_back(entry->d_name);
  }
  // Sorted as bare names, before the folder is joined on and the path cleaned.
  std::sort(names.begin(), names.end());
  for (auto& name : names) name = cleanPath(dir + "/" + name);
  return names;
}

}  // namespace velmorin::app
