/*
 * Keeps a list of task identifiers as one line of JSON in the given folder and reads it back
 * leniently: a missing file or text of another shape gives an empty list, not an error.
 */
#include "app/update_resume.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/files.hpp"
#include "base/paths.hpp"

namespace velmorin::app {

Status saveUpdateResume(const std::string& dir, const std::vector<std::string>& ids) {
  const std::string path = base::joinPath(dir, UpdateResumeFile);
  const std::string text = nlohmann::json{{"tasks", ids}}.dump() + "\n";
  const std::array<std::string_view, 1> pieces{text};
  return base::replaceFile(path, pieces);
}

std::vector<std::string> takeUpdateResume(const std::string& dir) {
  const std::string path = base::joinPath(dir, UpdateResumeFile);
  auto text = base::readWholeFile(path);
  if (!text) return {};
  (void)base::removeFile(path);
  std::vector<std::string> ids;
  // With exceptions off, text that does not parse gives a discarded value, which is no object, so
  // the test below catches it too.
  auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object() || !doc.contains("tasks") || !doc["tasks"].is_array()) return ids;
  for (const auto& id : doc["tasks"]) {
    // Other entries are passed over: ["a", 7, "b"] gives a and b.
    if (id.is_string()) ids.push_back(id.get<std::string>());
  }
  return ids;
}

}  // namespace velmorin::app
