#include "app/drop.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "app/paths.hpp"
#include "model/task_json.hpp"

namespace velmorin::app {
namespace {

bool isRegularEntry(const std::string& dir, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_REG;
  // Some file systems leave the type out of the listing.
  struct stat st {};
  const std::string path = dir + "/" + entry.d_name;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The regular files directly in `dir`, joined to it, in byte order of their names;
// nothing when the folder cannot be listed.
std::vector<std::string> filesIn(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return {};
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(d.get())) {
    if (isRegularEntry(dir, *entry)) names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  for (auto& name : names) name = cleanPath(dir + "/" + name);
  return names;
}

void add(std::optional<std::vector<std::string>>& list, std::string path) {
  if (!list) list.emplace();
  list->push_back(std::move(path));
}

void appendList(std::string& out, const std::optional<std::vector<std::string>>& list) {
  if (!list) {
    out += "null";
    return;
  }
  out += '[';
  for (size_t i = 0; i < list->size(); ++i) {
    if (i > 0) out += ',';
    model::appendJsonString(out, (*list)[i]);
  }
  out += ']';
}

}  // namespace

DropResult ProcessDrop(const std::vector<std::string>& paths, std::string_view tab) {
  DropResult r;
  for (const auto& path : paths) {
    // stat would look up only the part before a NUL: such a path cannot be looked up.
    if (hasNul(path)) continue;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode)) {
      add(r.Files, path);
    } else if (tab == "files") {
      for (auto& file : filesIn(path)) add(r.Files, std::move(file));
    } else {
      add(r.Dirs, path);
    }
  }
  return r;
}

std::string dropResultJson(const DropResult& r) {
  std::string out = "{\"dirs\":";
  appendList(out, r.Dirs);
  out += ",\"files\":";
  appendList(out, r.Files);
  out += '}';
  return out;
}

}  // namespace velmorin::app
