/*
 * Encodes tasks and the task file as JSON text, appended to the caller's string. The public
 * functions choose a layout and a way to write key lists, then meet in appendTask, which puts the
 * members in a fixed order and hands nested values to smaller appenders. A KeyListWriter goes with
 * the pretty layout only; a null one means compact lists. Its writeTask leads back into appendTask
 * with the writer itself, so an overridden write() is reached from there. Nesting levels are
 * passed down by hand: a container gets its own level and indents its contents one deeper.
 */
#include "model/task_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "base/utf8.hpp"

namespace velmorin::model {
namespace {

// Bytes that JSON requires to be escaped inside a string (controls, '"' and '\\'), and every
// byte above ASCII, which has to be checked: a file name may be any bytes.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  t['"'] = true;
  t['\\'] = true;
  // 0x7F stays false, since JSON lets that control character stand unescaped.
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  return t;
}();

// Writes s with the escapes JSON requires at `w`, which has room for 6 bytes per byte of s.
// A byte that is not part of well-formed UTF-8 is written as U+FFFD, so the output is
// always valid JSON text.
char* writeEscaped(char* w, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p != end) {
    const char* run = p;
    while (p != end && !kNeedsEscape[static_cast<unsigned char>(*p)]) ++p;
    std::memcpy(w, run, static_cast<size_t>(p - run));
    w += p - run;
    // The text ended with a plain run, so there is no byte at p to look at.
    if (p == end) break;
    if (static_cast<unsigned char>(*p) >= 0x80) {
      const size_t n = base::utf8SequenceLength(std::string_view(p, static_cast<size_t>(end - p)));
      // Only one byte is given up, and the search resumes right behind it, so a good character
      // after a broken byte survives. One byte becomes three here, still within the room.
      if (n == 0) {
        std::memcpy(w, "\xEF\xBF\xBD", 3);
        w += 3;
        ++p;
      } else {
        std::memcpy(w, p, n);
        w += n;
        p += n;
      }
      continue;
    }
    // Bytes from 0x80 up have left through the continue, so only controls, the quote and the
    // backslash get here.
    const auto c = static_cast<unsigned char>(*p++);
    *w++ = '\\';
    switch (c) {
      case '"':
        *w++ = '"';
        break;
      case '\\':
        *w++ = '\\';
        break;
      case '\n':
        *w++ = 'n';
        break;
      case '\r':
        *w++ = 'r';
        break;
      case '\t':
        *w++ = 't';
        break;
      case '\b':
        *w++ = 'b';
        break;
      case '\f':
        *w++ = 'f';
        break;
      // What is left is below 0x20, so the first two hex digits are 0: 0x1f takes kHex[1] and
      // kHex[15] and gives 001f. With the backslash already written that makes 6 bytes.
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char u[5] = {'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        std::memcpy(w, u, sizeof u);
        w += sizeof u;
      }
    }
  }
  return w;
}

void appendEscaped(std::string& out, std::string_view s) {
  // Six bytes of room are asked for per input byte, so a full chunk asks for 384 KiB at a time,
  // not six times a long text.
  constexpr size_t kChunk = 64 * 1024;
  while (!s.empty()) {
    // A chunk ends before a character, never inside one, so a character split by the
    // chunking is not taken for a broken one.
    size_t cut = std::min(kChunk, s.size());
    // If a three-byte character starts at 65535, s[65536] is a continuation byte and cut moves
    // back to 65535, where the first byte stops it. Three steps are enough for the longest UTF-8
    // character, and cut > 1 keeps the chunk from becoming empty, which would loop forever.
    for (int back = 0; back < 3 && cut < s.size() && cut > 1 &&
                       (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80;
         ++back) {
      --cut;
    }
    const std::string_view part = s.substr(0, cut);
    const size_t old = out.size();
    // The length returned becomes the new size, so the unused part of the room is dropped without
    // having been filled first.
    out.resize_and_overwrite(old + part.size() * 6, [&](char* p, size_t) {
      return static_cast<size_t>(writeEscaped(p + old, part) - p);
    });
    s.remove_prefix(part.size());
  }
}

void appendInt(std::string& out, int64_t v) {
  char buf[24];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 24 bytes always hold an int64
  // to_chars writes no terminating zero, so the end comes from ptr.
  out.append(buf, ptr);
}

// Punctuation and line breaks of one layout: compact (level < 0 at the top) or pretty.
struct Layout {
  bool pretty;

  void newline(std::string& out, int level) const {
    // The compact layout returns before it uses level, so its callers may pass whatever level they
    // have.
    if (!pretty) return;
    out.push_back('\n');
    out.append(static_cast<size_t>(level) * 2, ' ');
  }
  // Starts member `name` of the object at `level`.
  void member(std::string& out, std::string_view name, int level, bool first = false) const {
    // The comma goes before a member, so optional members can be left out without leaving a stray
    // one. The object's first member must pass first = true. The name is copied unescaped and has
    // to be plain text.
    if (!first) out.push_back(',');
    newline(out, level + 1);
    out.push_back('"');
    out.append(name);
    out.append(pretty ? "\": " : "\":");
  }
  void close(std::string& out, char bracket, int level) const {
    // Uses the container's own level, one step left of its members, so the bracket lines up with
    // the line that opened it.
    newline(out, level);
    out.push_back(bracket);
  }
};

void appendBool(std::string& out, bool v) { out.append(v ? "true" : "false"); }

void appendMoment(std::string& out, const Moment& m) {
  // RFC 3339 text holds no character that JSON escapes, so it goes between the quotes directly.
  out.push_back('"');
  m.appendRFC3339(out);
  out.push_back('"');
}

void appendOptions(std::string& out, const CopyOptions& o, const Layout& lay, int level) {
  out.push_back('{');
  lay.member(out, "mode", level, true);
  appendJsonString(out, o.Mode.text());
  lay.member(out, "excludeExt", level);
  appendJsonString(out, o.ExcludeExt);
  lay.member(out, "includeExt", level);
  appendJsonString(out, o.IncludeExt);
  // The reader leaves Verify at its default false when the member is missing, so nothing is lost
  // by omitting it.
  if (o.Verify) {
    lay.member(out, "verify", level);
    out += "true";
  }
  lay.close(out, '}', level);
}

void appendStats(std::string& out, const TaskStats& s, const Layout& lay, int level) {
  out.push_back('{');
  lay.member(out, "filesDone", level, true);
  appendInt(out, s.FilesDone);
  lay.member(out, "filesTotal", level);
  appendInt(out, s.FilesTotal);
  lay.member(out, "bytesDone", level);
  appendInt(out, s.BytesDone);
  lay.member(out, "bytesTotal", level);
  appendInt(out, s.BytesTotal);
  lay.close(out, '}', level);
}

// Only the members the rule's kind uses; a kind this program does not know keeps every
// member it was read with, so that the file is written back as it came.
void appendRepeat(std::string& out, const RepeatRule& r, const Layout& lay, int level) {
  const bool known = r.Every.known();
  // A weekly rule gets "at" and "weekdays", an hourly one only "hours", even if its other members
  // hold values. For an unknown kind, an empty or zero member counts as not there.
  const bool at = known ? r.Every != RepeatKind::Hourly : !r.At.empty();
  const bool weekdays = known ? r.Every == RepeatKind::Weekly : !r.Weekdays.empty();
  const bool hours = known ? r.Every == RepeatKind::Hourly : r.Hours != 0;
  out.push_back('{');
  lay.member(out, "every", level, true);
  appendJsonString(out, r.Every.text());
  if (at) {
    lay.member(out, "at", level);
    appendJsonString(out, r.At);
  }
  if (weekdays) {
    lay.member(out, "weekdays", level);
    // One line: seven small numbers read better side by side.
    out.push_back('[');
    // An empty list needs no special case and comes out as []. Days 1 and 3 give [1, 3] in pretty
    // form and [1,3] in compact form.
    for (size_t i = 0; i < r.Weekdays.size(); ++i) {
      if (i > 0) out.append(lay.pretty ? ", " : ",");
      appendInt(out, r.Weekdays[i]);
    }
    out.push_back(']');
  }
  if (hours) {
    lay.member(out, "hours", level);
    appendInt(out, r.Hours);
  }
  lay.close(out, '}', level);
}

void appendRunTally(std::string& out, const RunTally& r, const Layout& lay, int level) {
  out.push_back('{');
  lay.member(out, "start", level, true);
  appendMoment(out, r.Start);
  lay.member(out, "copied", level);
  appendInt(out, r.Copied);
  lay.member(out, "skipped", level);
  appendInt(out, r.Skipped);
  lay.member(out, "failed", level);
  appendInt(out, r.Failed);
  lay.member(out, "verified", level);
  appendInt(out, r.Verified);
  lay.member(out, "bytes", level);
  appendInt(out, r.Bytes);
  lay.close(out, '}', level);
}

void appendItem(std::string& out, const FileItem& item, const Layout& lay, int level) {
  out.push_back('{');
  lay.member(out, "sourcePath", level, true);
  appendJsonString(out, item.SourcePath);
  lay.member(out, "targetDir", level);
  appendJsonString(out, item.TargetDir);
  lay.member(out, "newName", level);
  appendJsonString(out, item.NewName);
  lay.member(out, "done", level);
  appendBool(out, item.Done);
  lay.close(out, '}', level);
}

void appendItems(std::string& out, const std::optional<std::vector<FileItem>>& items,
                 const Layout& lay, int level) {
  // The reader keeps null and [] apart, so both must be written as they are. Past this line the
  // list exists and has an element.
  if (appendNullOrEmpty(out, items, "[]")) return;
  out.push_back('[');
  bool first = true;
  for (const auto& item : *items) {
    if (!first) out.push_back(',');
    first = false;
    lay.newline(out, level + 1);
    // The item sits one level inside the array, and that is its own level for its closing brace.
    appendItem(out, item, lay, level + 1);
  }
  lay.close(out, ']', level);
}

void appendFailures(std::string& out, const std::optional<FailureMap>& failures, const Layout& lay,
                    int level) {
  if (appendNullOrEmpty(out, failures, "{}")) return;
  out.push_back('{');
  bool first = true;
  for (const auto& [key, text] : *failures) {  // std::map: ascending byte order
    if (!first) out.push_back(',');
    first = false;
    lay.newline(out, level + 1);
    // The key is data and needs escaping, unlike the fixed names that member() copies as they are.
    appendJsonString(out, key);
    out.append(lay.pretty ? ": " : ":");
    appendJsonString(out, text);
  }
  lay.close(out, '}', level);
}

void appendCompactKeys(std::string& out, const std::optional<KeyList>& keys) {
  if (appendNullOrEmpty(out, keys, "[]")) return;
  out.push_back('[');
  for (const auto& key : *keys) {
    appendJsonString(out, key);
    out.push_back(',');
  }
  // Turns the last key's comma into the closing bracket. This relies on the list having a key;
  // otherwise it would overwrite the opening bracket.
  out.back() = ']';
}

// Writes every list in place, keeping nothing.
class PlainLists final : public KeyListWriter {
 public:
  void write(std::string& out, const std::optional<KeyList>& keys, int level) override {
    if (appendNullOrEmpty(out, keys, "[]")) return;
    out.push_back('[');
    // The keys go one level deeper than the array. Their form is pretty whatever the task's
    // layout, because write() is not told of one.
    appendKeyElements(out, *keys, 0, level + 1);
    out.pop_back();  // the last element's ","
    Layout{true}.close(out, ']', level);
  }
};

// How the done keys appear: listed (the task file, method results, event payloads) or only
// counted (the page's list).
enum class DoneKeys { Listed, Counted };

void appendTask(std::string& out, const Task& t, const Layout& lay, int level, KeyListWriter* lists,
                DoneKeys done = DoneKeys::Listed) {
  // For a task at level 2 the members are indented by 6 spaces and inner is 3, so the members of
  // "options" get 8 spaces and its closing brace 6.
  const int inner = level + 1;  // the level of member values
  out.push_back('{');
  lay.member(out, "id", level, true);
  appendJsonString(out, t.ID);
  lay.member(out, "name", level);
  appendJsonString(out, t.Name);
  lay.member(out, "type", level);
  appendJsonString(out, t.Type.text());
  lay.member(out, "sourceDir", level);
  appendJsonString(out, t.SourceDir);
  lay.member(out, "targetDir", level);
  appendJsonString(out, t.TargetDir);
  lay.member(out, "items", level);
  appendItems(out, t.Items, lay, inner);
  lay.member(out, "options", level);
  appendOptions(out, t.Options, lay, inner);
  lay.member(out, "scheduleAt", level);
  // An absent schedule is written as null, whereas an absent "repeat" is left out altogether.
  if (t.ScheduleAt) {
    appendMoment(out, *t.ScheduleAt);
  } else {
    out.append("null");
  }
  if (t.Repeat) {
    lay.member(out, "repeat", level);
    appendRepeat(out, *t.Repeat, lay, inner);
  }
  lay.member(out, "shutdownAfter", level);
  appendBool(out, t.ShutdownAfter);
  lay.member(out, "status", level);
  appendJsonString(out, t.Status.text());
  // Takes only the size of the list, and an absent list counts as 0 like an empty one. The reader
  // skips "doneCount" as unknown, so a task read back from this form has no done keys.
  if (done == DoneKeys::Counted) {
    lay.member(out, "doneCount", level);
    appendInt(out, t.DoneKeys ? static_cast<int64_t>(t.DoneKeys->size()) : 0);
  } else {
    lay.member(out, "doneKeys", level);
    if (lists) {
      lists->write(out, t.DoneKeys, inner);
    } else {
      appendCompactKeys(out, t.DoneKeys);
    }
  }
  lay.member(out, "skippedKeys", level);
  // Skipped keys are listed in the counted form too, so a row still grows with them.
  if (lists) {
    lists->write(out, t.SkippedKeys, inner);
  } else {
    appendCompactKeys(out, t.SkippedKeys);
  }
  lay.member(out, "failedKeys", level);
  appendFailures(out, t.FailedKeys, lay, inner);
  lay.member(out, "stats", level);
  appendStats(out, t.Stats, lay, inner);
  lay.member(out, "lastError", level);
  appendJsonString(out, t.LastError);
  if (t.FilteredOut != 0) {
    lay.member(out, "filteredOut", level);
    appendInt(out, t.FilteredOut);
  }
  if (t.Run) {
    lay.member(out, "run", level);
    appendRunTally(out, *t.Run, lay, inner);
  }
  lay.member(out, "createdAt", level);
  appendMoment(out, t.CreatedAt);
  lay.member(out, "updatedAt", level);
  appendMoment(out, t.UpdatedAt);
  lay.close(out, '}', level);
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  appendEscaped(out, s);
  out.push_back('"');
}

size_t keyElementBound(size_t keySize, int level) {
  // Two spaces per level, six bytes per key byte, and 4 for the line break, two quotes and comma.
  // A 3-byte key at level 4 needs at most 8 + 18 + 4 = 30.
  return static_cast<size_t>(level) * 2 + keySize * 6 + 4;
}

char* writeKeyElement(char* at, std::string_view key, int level) {
  // Must use the same width as keyElementBound, since nothing here checks the room at `at`.
  const size_t width = static_cast<size_t>(level) * 2;
  *at++ = '\n';
  std::memset(at, ' ', width);
  at += width;
  *at++ = '"';
  at = writeEscaped(at, key);
  *at++ = '"';
  *at++ = ',';
  return at;
}

void appendKeyElements(std::string& out, const KeyList& keys, size_t from, int level, size_t to) {
  // Brings the default SIZE_MAX down to the list's length. With from at or past the end, nothing
  // is written.
  to = std::min(to, keys.size());
  while (from < to) {
    // In batches, so that the room asked for stays small however long the list is.
    size_t end = from;
    // Room starts at 0, so a batch takes at least one key, however long, and the outer loop moves
    // on. The batch ends once its bound reaches 64 KiB.
    size_t room = 0;
    while (end < to && room < 64 * 1024) room += keyElementBound(keys[end++].size(), level);
    const size_t old = out.size();
    out.resize_and_overwrite(old + room, [&](char* p, size_t) {
      char* w = p + old;
      for (size_t i = from; i < end; ++i) w = writeKeyElement(w, keys[i], level);
      // Keys with few escapes use far less than their bound; the string is cut back to what was
      // written.
      return static_cast<size_t>(w - p);
    });
    from = end;
  }
}

void appendTaskJson(std::string& out, const Task& t, int indent) {
  if (indent < 0) {
    appendTask(out, t, Layout{false}, 0, nullptr);
    return;
  }
  // Needed only during the call, as it keeps nothing between lists.
  PlainLists lists;
  appendTask(out, t, Layout{true}, indent, &lists);
}

void appendTaskJson(std::string& out, const Task& t, int indent, KeyListWriter& lists) {
  // This form is pretty even for a negative indent, which is taken as 0: a negative level turned
  // into size_t would ask for a huge indentation.
  appendTask(out, t, Layout{true}, indent < 0 ? 0 : indent, &lists);
}

void KeyListWriter::writeTask(std::string& out, const Task& t, int level) {
  // Passing this makes the key lists go through the derived writer's write().
  appendTask(out, t, Layout{true}, level, this);
}

void appendTaskRowJson(std::string& out, const Task& t) {
  // No list writer is given, so the skipped keys come out compact like the rest.
  appendTask(out, t, Layout{false}, 0, nullptr, DoneKeys::Counted);
}

std::string taskToJson(const Task& t) {
  std::string out;
  appendTaskJson(out, t);
  return out;
}

void appendTaskFile(std::string& out, const TaskFile& file, KeyListWriter& lists) {
  const Layout lay{true};
  out.push_back('{');
  lay.member(out, "version", 0, true);
  appendInt(out, file.Version);
  lay.member(out, "tasks", 0);
  // Absent tasks become null and an empty list [], and both are complete values with no bracket
  // left to close.
  if (!appendNullOrEmpty(out, file.Tasks, "[]")) {
    out.push_back('[');
    bool first = true;
    for (const auto& task : *file.Tasks) {
      if (!first) out.push_back(',');
      first = false;
      lay.newline(out, 2);
      // The comma and line break are already out, so writeTask must add just the object. It sits
      // at level 2, because "tasks" is a member at level 1 and its array closes there.
      lists.writeTask(out, task, 2);
    }
    lay.close(out, ']', 1);
  }
  lay.close(out, '}', 0);
}

void appendTaskFile(std::string& out, const TaskFile& file) {
  PlainLists lists;
  appendTaskFile(out, file, lists);
}

}  // namespace velmorin::model
