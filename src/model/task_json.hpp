#pragma once
// The JSON form of tasks, shared by the task file, method results and event payloads.
// Writing is hand-made and streams into one buffer (the task file can hold millions of
// keys); reading rejects a member of the wrong JSON type.
#include <string>
#include <string_view>

#include "model/task.hpp"

namespace velmorin::model {

// Appends the task object. indent < 0: compact; otherwise pretty, with `indent` the
// nesting level of the object itself (two spaces per level, ": " after names).
void appendTaskJson(std::string& out, const Task& t, int indent = -1);
std::string taskToJson(const Task& t);  // compact

// Appends a JSON string literal with the escapes JSON requires.
void appendJsonString(std::string& out, std::string_view s);

// Reads one task object. Missing members keep their zero values, unknown ones are ignored,
// a member of the wrong type is an error.
Result<Task> taskFromJson(std::string_view json);

}  // namespace velmorin::model
