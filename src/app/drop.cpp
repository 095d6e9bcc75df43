/*
 * Sorts dropped paths into folders and files, in the order given, and writes the two lists as JSON
 * for the page.
 */
#include "app/drop.hpp"

#include "app/drop_lookup.hpp"
#include "app/paths.hpp"
#include "base/text.hpp"
#include "model/task_json.hpp"

namespace velmorin::app {
namespace {

// The list comes into being with its first entry, so one that got nothing is written as null, not
// [].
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
    if (base::hasNul(path)) continue;
    const auto kind = lookUp(path);
    // A failed lookup skips this path only; the rest still count.
    if (!kind) continue;
    if (*kind != EntryKind::kFolder) {
      add(r.Files, path);
    } else if (tab == "files") {
      // An empty result from filesIn adds nothing, so Files may stay unset.
      for (auto& file : filesIn(path)) add(r.Files, std::move(file));
    } else {
      add(r.Dirs, path);
    }
  }
  return r;
}

// One folder /a dropped on another tab gives {"dirs":["/a"],"files":null}.
std::string dropResultJson(const DropResult& r) {
  std::string out = "{\"dirs\":";
  appendList(out, r.Dirs);
  out += ",\"files\":";
  appendList(out, r.Files);
  out += '}';
  return out;
}

}  // namespace velmorin::app
