#pragma once
// The records the page sends as method arguments, read from their JSON form: members by
// their JSON names, a missing or null member keeps its zero value, members of other names
// are ignored, and a member of another JSON type fails the read (a bad call, not a
// rejection the user sees).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "model/task.hpp"
#include "settings/settings.hpp"

namespace velmorin::app {

Result<model::CopyOptions> readCopyOptions(const nlohmann::json& v);
Result<std::vector<model::FileItem>> readFileItems(const nlohmann::json& v);
Result<settings::Settings> readSettings(const nlohmann::json& v);
// A repeating schedule, or nothing for null. "weekdays" and "hours" take numbers; one that
// is not a whole number in range of a 64-bit integer is read as 0, which the rule refuses.
Result<std::optional<model::RepeatRule>> readRepeat(const nlohmann::json& v);

// {"autoStart":..,"autoRunPlans":..}, then "notifyOnFinish":true when that is on
std::string settingsJson(const settings::Settings& s);

}  // namespace velmorin::app
