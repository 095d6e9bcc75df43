#pragma once
// The JSON form of tasks, shared by the task file, method results and event payloads.
// Writing is hand-made and streams into one buffer (the task file can hold millions of
// keys); reading rejects a member of the wrong JSON type.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/task.hpp"

namespace velmorin::model {

// Appends the task object. indent < 0: compact; otherwise pretty, with `indent` the
// nesting level of the object itself (two spaces per level, ": " after names).
void appendTaskJson(std::string& out, const Task& t, int indent = -1);
std::string taskToJson(const Task& t);  // compact

// Appends the task as the page's list shows it, compact: the members of the task object in
// the same order, with "doneCount" (the number of DoneKeys) in the place of "doneKeys". It
// costs nothing per done key, however many a run has recorded.
void appendTaskRowJson(std::string& out, const Task& t);

// Appends a JSON string literal with the escapes JSON requires; well-formed UTF-8 is written
// as it is, and a byte that is not part of a character (a file name on Linux may hold any)
// as U+FFFD, so the output is always valid JSON.
void appendJsonString(std::string& out, std::string_view s);

// Writes null for an absent collection and `empty` ("[]" or "{}") for an empty one; true
// when it wrote, false when the collection has elements for the caller to write.
template <typename C>
bool appendNullOrEmpty(std::string& out, const std::optional<C>& c, std::string_view empty) {
  if (c && !c->empty()) return false;
  out.append(c ? empty : std::string_view("null"));
  return true;
}

// Reads one task object. Missing members keep their zero values, unknown ones are ignored,
// null gives a member its zero value (absent for lists, the map and "scheduleAt"), and a
// member of any other wrong type is an error.
Result<Task> taskFromJson(std::string_view json);

// The content of the task file: "version" kept as read (0 when missing) and "tasks"
// (absent when null or missing).
struct TaskFile {
  int64_t Version = 0;
  std::optional<std::vector<Task>> Tasks;
};

// Writes the value of one key list ("null", "[]" or the array) during pretty encoding.
// The task file's writer brings its own, which splices in the encoded form it kept.
class KeyListWriter {
 public:
  // `level` is the nesting level of the array itself; its keys sit one level deeper.
  virtual void write(std::string& out, const std::optional<KeyList>& keys, int level) = 0;
  // Writes one element of the task file's "tasks", the task object at `level`; the task
  // file's writer may put in a form it kept instead. The default encodes it, with its key
  // lists written by write().
  virtual void writeTask(std::string& out, const Task& t, int level);

 protected:
  ~KeyListWriter() = default;
};

// The task object in pretty form with its DoneKeys and SkippedKeys written by `lists`.
void appendTaskJson(std::string& out, const Task& t, int indent, KeyListWriter& lists);

// The pretty array elements of key lists at `level` (the array's own level plus one): each
// is "\n", the indentation, the JSON string and a ",". Joined after "[" and with the final
// "," dropped they are the array's inside, so a list's elements can be encoded once and
// extended as the list grows.
//
// keyElementBound is the most bytes one element can take; writeKeyElement writes it at
// `at`, which must have that room, and returns where it ended.
size_t keyElementBound(size_t keySize, int level);
char* writeKeyElement(char* at, std::string_view key, int level);
// Appends the elements of keys[from, to).
void appendKeyElements(std::string& out, const KeyList& keys, size_t from, int level,
                       size_t to = SIZE_MAX);

// The task file, byte for byte: one object with "version" and "tasks", a newline before
// every member and element, two spaces per level, ": ", [] and {}, no final newline.
void appendTaskFile(std::string& out, const TaskFile& file);
void appendTaskFile(std::string& out, const TaskFile& file, KeyListWriter& lists);

// Reads the task file from `read`, which fills the buffer it is given and returns how many
// bytes it put there (0 at the end). A leading UTF-8 byte-order mark is passed over; the
// text reads as without it. Any non-object element of "tasks" (null included),
// a wrong-typed member anywhere, or text that is not one JSON object is an error; an
// error of `read` ends the input, and the caller, who knows it, tells it apart.
using ReadFunc = std::function<size_t(char* buf, size_t cap)>;
Result<TaskFile> readTaskFile(const ReadFunc& read);
Result<TaskFile> taskFileFromJson(std::string_view json);

}  // namespace velmorin::model
