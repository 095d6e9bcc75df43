// Reading tasks and the task file with RapidJSON's event parser, straight into the records:
// no document tree is built, so a file of a million keys costs little more memory than the
// tasks it holds. The iterative mode keeps deep nesting in unknown members off the stack.
#include <limits>
#include <memory>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "model/task_json.hpp"

namespace velmorin::model {
namespace {

constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// What the next value is read into.
enum class Want : uint8_t {
  Skip,         // an unknown member: any value, ignored
  Text,         // std::string
  Named,        // an OrText, through named_
  Flag,         // bool
  Integer,      // int64_t
  Time,         // Moment
  OptTime,      // std::optional<Moment>
  Keys,         // std::optional<KeyList>
  Failures,     // std::optional<FailureMap>
  Items,        // std::optional<std::vector<FileItem>>
  Options,      // CopyOptions
  Stats,        // TaskStats
  Repeat,       // std::optional<RepeatRule>
  Weekdays,     // std::vector<int64_t>
  Run,          // std::optional<RunTally>
  Tasks,        // std::optional<std::vector<Task>>
  TaskObject,   // an element of "tasks", or the top-level task
  ItemObject,   // an element of "items"
  FileObject,   // the top-level object of the task file
  KeyElement,   // an element of a key list
  FailureText,  // a member value of "failedKeys"
  Weekday,      // an element of "weekdays"
};

// The containers the parser is inside of.
enum class Frame : uint8_t {
  File,
  Tasks,
  Task,
  Items,
  Item,
  Options,
  Stats,
  Run,
  Keys,
  Failures,
  Repeat,
  Weekdays
};

class Decoder {
 public:
  // The top-level value is a task (into `task`) or the task file (into `file`).
  explicit Decoder(Task* task) : rootWant_(Want::TaskObject), task_(task) {}
  explicit Decoder(TaskFile* file) : rootWant_(Want::FileObject), file_(file) {}

  const std::string& error() const { return error_; }

  bool Null() {
    switch (want()) {
      case Want::Skip:
      case Want::Text:
      case Want::Named:
      case Want::Flag:
      case Want::Integer:
      case Want::Time:
      case Want::Options:
      case Want::Stats:
        return true;  // the field keeps its zero value
      case Want::OptTime:
        static_cast<std::optional<Moment>*>(slot_)->reset();
        return true;
      case Want::Keys:
        static_cast<std::optional<KeyList>*>(slot_)->reset();
        return true;
      case Want::Failures:
        static_cast<std::optional<FailureMap>*>(slot_)->reset();
        return true;
      case Want::Items:
        static_cast<std::optional<std::vector<FileItem>>*>(slot_)->reset();
        return true;
      case Want::Tasks:
        static_cast<std::optional<std::vector<Task>>*>(slot_)->reset();
        return true;
      case Want::Repeat:
        static_cast<std::optional<RepeatRule>*>(slot_)->reset();
        return true;
      case Want::Weekdays:
        static_cast<std::vector<int64_t>*>(slot_)->clear();
        return true;
      case Want::FailureText:
        (*failures_)[failureKey_].clear();
        return true;
      case Want::Run:
        static_cast<std::optional<RunTally>*>(slot_)->reset();
        return true;
      default:
        return wrongType("null");
    }
  }

  bool Bool(bool b) {
    if (want() == Want::Flag) {
      *static_cast<bool*>(slot_) = b;
      return true;
    }
    return want() == Want::Skip || wrongType("a boolean");
  }

  bool Int(int i) { return integer(i); }
  bool Int64(int64_t i) { return integer(i); }
  bool Uint(unsigned u) { return integer(u); }
  bool Uint64(uint64_t u) {
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return want() == Want::Skip || wrongType("an integer beyond 64 bits");
    }
    return integer(static_cast<int64_t>(u));
  }
  bool Double(double) { return want() == Want::Skip || wrongType("a number with a fraction"); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return wrongType("a number"); }

  bool String(const char* s, rapidjson::SizeType len, bool) {
    const std::string_view text(s, len);
    switch (want()) {
      case Want::Skip:
        return true;
      case Want::Text:
        static_cast<std::string*>(slot_)->assign(text);
        return true;
      case Want::Named:
        named_(slot_, text);
        return true;
      case Want::KeyElement:
        keys_->emplace_back(text);
        return true;
      case Want::FailureText:
        (*failures_)[failureKey_].assign(text);
        return true;
      case Want::Time:
      case Want::OptTime: {
        auto m = parseRFC3339(text);
        if (!m) return fail(m.error().message());
        if (want() == Want::Time) {
          *static_cast<Moment*>(slot_) = *m;
        } else {
          *static_cast<std::optional<Moment>*>(slot_) = *m;
        }
        return true;
      }
      default:
        return wrongType("a string");
    }
  }

  bool StartObject() {
    switch (want()) {
      case Want::Skip:
        ++skipDepth_;
        return true;
      case Want::FileObject:
        return enter(Frame::File);
      case Want::TaskObject:
        if (!frames_.empty()) task_ = &tasks_->emplace_back();
        return enter(Frame::Task);
      case Want::ItemObject:
        item_ = &items_->emplace_back();
        return enter(Frame::Item);
      case Want::Options:
        options_ = static_cast<CopyOptions*>(slot_);
        return enter(Frame::Options);
      case Want::Stats:
        stats_ = static_cast<TaskStats*>(slot_);
        return enter(Frame::Stats);
      case Want::Failures:
        failures_ = &static_cast<std::optional<FailureMap>*>(slot_)->emplace();
        return enter(Frame::Failures);
      case Want::Repeat:
        repeat_ = &static_cast<std::optional<RepeatRule>*>(slot_)->emplace();
        return enter(Frame::Repeat);
      case Want::Run:
        run_ = &static_cast<std::optional<RunTally>*>(slot_)->emplace();
        return enter(Frame::Run);
      default:
        return wrongType("an object", true);
    }
  }

  bool StartArray() {
    switch (want()) {
      case Want::Skip:
        ++skipDepth_;
        return true;
      case Want::Tasks:
        tasks_ = &static_cast<std::optional<std::vector<Task>>*>(slot_)->emplace();
        return enter(Frame::Tasks);
      case Want::Items:
        items_ = &static_cast<std::optional<std::vector<FileItem>>*>(slot_)->emplace();
        return enter(Frame::Items);
      case Want::Keys:
        keys_ = &static_cast<std::optional<KeyList>*>(slot_)->emplace();
        return enter(Frame::Keys);
      case Want::Weekdays:
        weekdays_ = static_cast<std::vector<int64_t>*>(slot_);
        weekdays_->clear();
        return enter(Frame::Weekdays);
      default:
        return wrongType("an array", true);
    }
  }

  bool EndObject(rapidjson::SizeType) { return leave(); }
  bool EndArray(rapidjson::SizeType) {
    // A loaded list can hold a million keys; growth leaves up to as much room again.
    if (skipDepth_ == 0 && frames_.back() == Frame::Keys) keys_->shrink_to_fit();
    return leave();
  }

  bool Key(const char* s, rapidjson::SizeType len, bool) {
    if (skipDepth_ > 0) return true;
    const std::string_view name(s, len);
    member_ = name;
    switch (frames_.back()) {
      case Frame::File:
        fileMember(name);
        break;
      case Frame::Task:
        taskMember(name);
        break;
      case Frame::Item:
        itemMember(name);
        break;
      case Frame::Options:
        optionsMember(name);
        break;
      case Frame::Stats:
        statsMember(name);
        break;
      case Frame::Repeat:
        repeatMember(name);
        break;
      case Frame::Run:
        runMember(name);
        break;
      case Frame::Failures:
        failureKey_.assign(name);
        expect(Want::FailureText, nullptr);
        break;
      default:
        break;  // keys only occur in objects
    }
    return true;
  }

 private:
  Want want() const {
    if (skipDepth_ > 0) return Want::Skip;
    if (frames_.empty()) return rootWant_;
    switch (frames_.back()) {
      case Frame::Tasks:
        return Want::TaskObject;
      case Frame::Items:
        return Want::ItemObject;
      case Frame::Keys:
        return Want::KeyElement;
      case Frame::Weekdays:
        return Want::Weekday;
      default:
        return want_;
    }
  }

  void expect(Want w, void* slot) {
    want_ = w;
    slot_ = slot;
  }

  template <TextEnum E>
  void expect(OrText<E>* slot) {
    expect(Want::Named, slot);
    named_ = [](void* to, std::string_view text) {
      *static_cast<OrText<E>*>(to) = OrText<E>::fromText(text);
    };
  }

  static bool isArray(Frame f) {
    return f == Frame::Tasks || f == Frame::Items || f == Frame::Keys || f == Frame::Weekdays;
  }

  bool enter(Frame f) {
    if (isArray(f)) arrayNames_.push_back(member_);
    frames_.push_back(f);
    want_ = Want::Skip;
    return true;
  }

  bool leave() {
    if (skipDepth_ > 0) {
      --skipDepth_;
    } else {
      const Frame f = frames_.back();
      if (isArray(f)) arrayNames_.pop_back();
      if (f == Frame::Repeat && repeatBroken_) {
        repeat_->Every = {};
        repeatBroken_ = false;
      }
      frames_.pop_back();
    }
    return true;
  }

  bool integer(int64_t v) {
    if (want() == Want::Integer) {
      *static_cast<int64_t*>(slot_) = v;
      return true;
    }
    if (want() == Want::Weekday) {
      weekdays_->push_back(v);
      return true;
    }
    return want() == Want::Skip || wrongType("a number");
  }

  // A value of the wrong type fails the read, except in a repeating schedule: a rule this
  // program cannot read must not cost the user the task list. Such a rule is kept with an
  // empty kind, which never fires and which the page shows as invalid; the value is passed
  // over (a container with everything in it).
  bool wrongType(const char* what, bool container = false) {
    const bool inRule =
        !frames_.empty() && (frames_.back() == Frame::Repeat || frames_.back() == Frame::Weekdays);
    if (inRule || want() == Want::Repeat) {
      if (inRule) {
        repeatBroken_ = true;
      } else {
        static_cast<std::optional<RepeatRule>*>(slot_)->emplace();
      }
      if (container) ++skipDepth_;
      return true;
    }
    std::string where;
    if (frames_.empty()) {
      where = "the top-level value";
    } else if (isArray(frames_.back())) {
      where = "an element of \"" + arrayNames_.back() + "\"";
    } else {
      where = "member \"" + member_ + "\"";
    }
    return fail(where + " cannot be " + what);
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  void fileMember(std::string_view n) {
    if (n == "version") return expect(Want::Integer, &file_->Version);
    if (n == "tasks") return expect(Want::Tasks, &file_->Tasks);
    expect(Want::Skip, nullptr);
  }

  void taskMember(std::string_view n) {
    Task& t = *task_;
    if (n == "id") return expect(Want::Text, &t.ID);
    if (n == "name") return expect(Want::Text, &t.Name);
    if (n == "type") return expect(&t.Type);
    if (n == "sourceDir") return expect(Want::Text, &t.SourceDir);
    if (n == "targetDir") return expect(Want::Text, &t.TargetDir);
    if (n == "items") return expect(Want::Items, &t.Items);
    if (n == "options") return expect(Want::Options, &t.Options);
    if (n == "scheduleAt") return expect(Want::OptTime, &t.ScheduleAt);
    if (n == "repeat") return expect(Want::Repeat, &t.Repeat);
    if (n == "shutdownAfter") return expect(Want::Flag, &t.ShutdownAfter);
    if (n == "status") return expect(&t.Status);
    if (n == "doneKeys") return expect(Want::Keys, &t.DoneKeys);
    if (n == "skippedKeys") return expect(Want::Keys, &t.SkippedKeys);
    if (n == "failedKeys") return expect(Want::Failures, &t.FailedKeys);
    if (n == "stats") return expect(Want::Stats, &t.Stats);
    if (n == "lastError") return expect(Want::Text, &t.LastError);
    if (n == "filteredOut") return expect(Want::Integer, &t.FilteredOut);
    if (n == "run") return expect(Want::Run, &t.Run);
    if (n == "createdAt") return expect(Want::Time, &t.CreatedAt);
    if (n == "updatedAt") return expect(Want::Time, &t.UpdatedAt);
    expect(Want::Skip, nullptr);
  }

  void itemMember(std::string_view n) {
    FileItem& i = *item_;
    if (n == "sourcePath") return expect(Want::Text, &i.SourcePath);
    if (n == "targetDir") return expect(Want::Text, &i.TargetDir);
    if (n == "newName") return expect(Want::Text, &i.NewName);
    if (n == "done") return expect(Want::Flag, &i.Done);
    expect(Want::Skip, nullptr);
  }

  void optionsMember(std::string_view n) {
    CopyOptions& o = *options_;
    if (n == "mode") return expect(&o.Mode);
    if (n == "excludeExt") return expect(Want::Text, &o.ExcludeExt);
    if (n == "includeExt") return expect(Want::Text, &o.IncludeExt);
    if (n == "verify") return expect(Want::Flag, &o.Verify);
    expect(Want::Skip, nullptr);
  }

  void statsMember(std::string_view n) {
    TaskStats& s = *stats_;
    if (n == "filesDone") return expect(Want::Integer, &s.FilesDone);
    if (n == "filesTotal") return expect(Want::Integer, &s.FilesTotal);
    if (n == "bytesDone") return expect(Want::Integer, &s.BytesDone);
    if (n == "bytesTotal") return expect(Want::Integer, &s.BytesTotal);
    expect(Want::Skip, nullptr);
  }

  void repeatMember(std::string_view n) {
    RepeatRule& r = *repeat_;
    if (n == "every") return expect(&r.Every);
    if (n == "at") return expect(Want::Text, &r.At);
    if (n == "weekdays") return expect(Want::Weekdays, &r.Weekdays);
    if (n == "hours") return expect(Want::Integer, &r.Hours);
    expect(Want::Skip, nullptr);
  }

  void runMember(std::string_view n) {
    RunTally& r = *run_;
    if (n == "start") return expect(Want::Time, &r.Start);
    if (n == "copied") return expect(Want::Integer, &r.Copied);
    if (n == "skipped") return expect(Want::Integer, &r.Skipped);
    if (n == "failed") return expect(Want::Integer, &r.Failed);
    if (n == "verified") return expect(Want::Integer, &r.Verified);
    if (n == "bytes") return expect(Want::Integer, &r.Bytes);
    expect(Want::Skip, nullptr);
  }

  const Want rootWant_;
  Want want_ = Want::Skip;
  void* slot_ = nullptr;
  void (*named_)(void*, std::string_view) = nullptr;
  size_t skipDepth_ = 0;
  std::vector<Frame> frames_;
  std::vector<std::string> arrayNames_;  // the member holding each open array
  std::string member_;
  std::string error_;

  // The innermost record of each kind being filled. The nesting is fixed, so one of each
  // is enough: after an item ends its task is still the task being filled.
  Task* task_ = nullptr;
  TaskFile* file_ = nullptr;
  std::vector<Task>* tasks_ = nullptr;
  std::vector<FileItem>* items_ = nullptr;
  FileItem* item_ = nullptr;
  CopyOptions* options_ = nullptr;
  TaskStats* stats_ = nullptr;
  RepeatRule* repeat_ = nullptr;
  std::vector<int64_t>* weekdays_ = nullptr;
  bool repeatBroken_ = false;  // the rule being read held a value of a wrong type
  RunTally* run_ = nullptr;
  KeyList* keys_ = nullptr;
  FailureMap* failures_ = nullptr;
  std::string failureKey_;
};

// A RapidJSON input stream over a ReadFunc, refilling one buffer.
class ChunkStream {
 public:
  using Ch = char;
  static constexpr size_t kBufferSize = 64 * 1024;

  explicit ChunkStream(const ReadFunc& read)
      : read_(read), buf_(std::make_unique<char[]>(kBufferSize)) {
    fill();
  }

  Ch Peek() const { return cur_ != last_ ? *cur_ : '\0'; }
  Ch Take() {
    if (cur_ == last_) return '\0';
    const Ch c = *cur_++;
    if (cur_ == last_) fill();
    return c;
  }
  size_t Tell() const { return consumed_ + static_cast<size_t>(cur_ - buf_.get()); }

  // Output side of the stream concept; never used for reading.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  void fill() {
    consumed_ += static_cast<size_t>(last_ - buf_.get());
    size_t n = eof_ ? 0 : read_(buf_.get(), kBufferSize);
    if (n > kBufferSize) n = 0;
    eof_ = n == 0;
    cur_ = buf_.get();
    last_ = cur_ + n;
  }

  const ReadFunc& read_;
  std::unique_ptr<char[]> buf_;
  char* cur_ = nullptr;
  char* last_ = nullptr;
  size_t consumed_ = 0;
  bool eof_ = false;
};

// Takes a leading UTF-8 byte-order mark (what some editors put before the text) off the
// stream. False when the text begins with only part of one, which no JSON text does.
template <typename Stream>
bool skipByteOrderMark(Stream& stream) {
  static constexpr char kMark[] = "\xEF\xBB\xBF";
  if (stream.Peek() != kMark[0]) return true;
  for (int i = 0; i < 3; ++i) {
    if (stream.Peek() != kMark[i]) return false;
    stream.Take();
  }
  return true;
}

template <typename Stream, typename Target>
Status decode(Stream& stream, Target* target) {
  Decoder decoder(target);
  rapidjson::Reader reader;
  const rapidjson::ParseResult ok = reader.Parse<kParseFlags>(stream, decoder);
  if (ok) return {};
  std::string message = "json: ";
  if (ok.Code() == rapidjson::kParseErrorTermination && !decoder.error().empty()) {
    message += decoder.error();
  } else {
    message += rapidjson::GetParseError_En(ok.Code());
  }
  message += " at offset " + std::to_string(ok.Offset());
  return fail(std::move(message));
}

// The task file may begin with a byte-order mark: Windows editors write one when they save
// it as UTF-8.
template <typename Stream>
Status decodeFile(Stream& stream, TaskFile* file) {
  if (!skipByteOrderMark(stream)) {
    return fail("json: incomplete byte-order mark at offset " + std::to_string(stream.Tell()));
  }
  return decode(stream, file);
}

}  // namespace

Result<Task> taskFromJson(std::string_view json) {
  Task task;
  rapidjson::MemoryStream stream(json.data(), json.size());
  if (auto st = decode(stream, &task); !st) return std::unexpected(st.error());
  return task;
}

Result<TaskFile> readTaskFile(const ReadFunc& read) {
  TaskFile file;
  ChunkStream stream(read);
  if (auto st = decodeFile(stream, &file); !st) return std::unexpected(st.error());
  return file;
}

Result<TaskFile> taskFileFromJson(std::string_view json) {
  TaskFile file;
  rapidjson::MemoryStream stream(json.data(), json.size());
  if (auto st = decodeFile(stream, &file); !st) return std::unexpected(st.error());
  return file;
}

}  // namespace velmorin::model
