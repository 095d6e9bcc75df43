/*
 * Writes each of the two event records as one JSON object at the end of the caller's string,
 * keeping what is already there. Both appendJson overloads alternate appendMember with a value
 * writer; the first member's '{' opens the object and the last push_back closes it.
 */
#include "copier/events.hpp"

#include <charconv>
#include <cmath>

#include "model/task_json.hpp"

namespace velmorin::copier {
namespace {

template <typename N>
void appendNumber(std::string& out, N v) {
  // 32 bytes hold the longest int64_t (20 characters) and the longest shortest-form double (24),
  // so to_chars cannot run out of room.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

// `sep` is '{' for the first member and ',' for the others.
void appendMember(std::string& out, char sep, std::string_view name) {
  out.push_back(sep);
  out.push_back('"');
  // The name goes in unescaped, so it must hold no quote, backslash or control character.
  out += name;
  out += "\":";
}

}  // namespace

void appendJson(std::string& out, const ProgressPayload& p) {
  appendMember(out, '{', "taskId");
  model::appendJsonString(out, p.TaskID);
  appendMember(out, ',', "filesDone");
  appendNumber(out, p.FilesDone);
  appendMember(out, ',', "filesTotal");
  appendNumber(out, p.FilesTotal);
  appendMember(out, ',', "bytesDone");
  appendNumber(out, p.BytesDone);
  appendMember(out, ',', "bytesTotal");
  appendNumber(out, p.BytesTotal);
  appendMember(out, ',', "currentFile");
  model::appendJsonString(out, p.CurrentFile);
  appendMember(out, ',', "speedBps");
  // JSON has no NaN or infinity; a speed is finite anyway, this only guards the format.
  appendNumber(out, std::isfinite(p.SpeedBps) ? p.SpeedBps : 0.0);
  out.push_back('}');
}

void appendJson(std::string& out, const FileEvent& e) {
  appendMember(out, '{', "taskId");
  model::appendJsonString(out, e.TaskID);
  appendMember(out, ',', "relPath");
  model::appendJsonString(out, e.RelPath);
  appendMember(out, ',', "action");
  model::appendJsonString(out, model::toText(e.Action));
  appendMember(out, ',', "size");
  appendNumber(out, e.Size);
  appendMember(out, ',', "error");
  model::appendJsonString(out, e.Error);
  appendMember(out, ',', "at");
  // The time is appended as bare text, so its quotes are added here.
  out.push_back('"');
  e.At.appendRFC3339(out);
  out.push_back('"');
  out.push_back('}');
}

}  // namespace velmorin::copier
