/*
 * Checks how tasks travel as JSON, in the indented task file and in the compact form. Most tests
 * build a task from the samples, write it, compare the text exactly or in part, then read it back
 * and compare the values. Others start from hand-written text to show what the reader forgives,
 * such as missing or unknown members, and what it refuses, such as wrong types. A repeat rule of
 * the wrong shape is the exception: it is kept in a disabled form so that the rest of the file can
 * still be read.
 */
#include "model/task_json.hpp"

#include <gtest/gtest.h>

#include "base/utf8.hpp"

#include "model/sample_task.hpp"

namespace velmorin::model {
namespace {

using namespace std::string_literals;

using testing::filesTask;
using testing::folderTask;

// The exact bytes of a task file, with no line break after the last brace. The two tasks differ on
// purpose: the first has an empty list and an empty map, written as [] and {}, while the second
// has no doneKeys, written as null. Several tests replace or compare parts of this text, so
// changing its layout affects them too.
constexpr const char* kGoldenFile = R"({
  "version": 1,
  "tasks": [
    {
      "id": "0123456789abcdef",
      "name": "n",
      "type": "folder",
      "sourceDir": "/src",
      "targetDir": "/dst",
      "items": null,
      "options": {
        "mode": "overwrite",
        "excludeExt": "",
        "includeExt": ""
      },
      "scheduleAt": null,
      "shutdownAfter": false,
      "status": "pending",
      "doneKeys": [
        "a",
        "d/b"
      ],
      "skippedKeys": [],
      "failedKeys": {},
      "stats": {
        "filesDone": 0,
        "filesTotal": 0,
        "bytesDone": 0,
        "bytesTotal": 0
      },
      "lastError": "",
      "createdAt": "2026-01-02T03:04:05.5+08:00",
      "updatedAt": "2026-01-02T03:04:05.5+08:00"
    },
    {
      "id": "fedcba9876543210",
      "name": "n",
      "type": "files",
      "sourceDir": "",
      "targetDir": "",
      "items": [
        {
          "sourcePath": "/a/x.txt",
          "targetDir": "/t",
          "newName": "",
          "done": true
        },
        {
          "sourcePath": "/a/y.txt",
          "targetDir": "/u",
          "newName": "z.txt",
          "done": false
        }
      ],
      "options": {
        "mode": "twoway",
        "excludeExt": ".tmp, .bak",
        "includeExt": ""
      },
      "scheduleAt": "2026-12-15T09:30:00-05:00",
      "shutdownAfter": true,
      "status": "failed",
      "doneKeys": null,
      "skippedKeys": [
        "/a/y.txt"
      ],
      "failedKeys": {
        "a": "y",
        "b": "x"
      },
      "stats": {
        "filesDone": 1,
        "filesTotal": 2,
        "bytesDone": 3,
        "bytesTotal": 4
      },
      "lastError": "boom",
      "createdAt": "2026-01-02T03:04:05.5+08:00",
      "updatedAt": "2026-01-02T03:04:05.5+08:00"
    }
  ]
})";

// The values behind kGoldenFile. The empty SkippedKeys and FailedKeys are set explicitly, because
// left absent they would be written as null.
TaskFile goldenData() {
  Task a = folderTask();
  a.DoneKeys = KeyList{"a", "d/b"};
  a.SkippedKeys = KeyList{};
  a.FailedKeys = FailureMap{};
  return TaskFile{1, std::vector<Task>{a, filesTask()}};
}

TEST(TaskFileJson, LayoutIsExact) {
  std::string out;
  appendTaskFile(out, goldenData());
  EXPECT_EQ(out, kGoldenFile);
}

// An absent list is written as null and an empty one as [] without a line break inside. The
// version is written as given, here 7, and not replaced by a current number.
TEST(TaskFileJson, AbsentAndEmptyTaskLists) {
  std::string absent, empty;
  appendTaskFile(absent, TaskFile{1, std::nullopt});
  appendTaskFile(empty, TaskFile{7, std::vector<Task>{}});
  EXPECT_EQ(absent, "{\n  \"version\": 1,\n  \"tasks\": null\n}");
  EXPECT_EQ(empty, "{\n  \"version\": 7,\n  \"tasks\": []\n}");
}

// Compares values first and bytes second. Equality of values misses what the types ignore, such as
// the offset of a timestamp; the rewritten text shows it.
TEST(TaskFileJson, ReadsWhatItWritesBackByteForByte) {
  auto file = taskFileFromJson(kGoldenFile);
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_EQ(file->Version, 1);
  ASSERT_TRUE(file->Tasks.has_value());
  EXPECT_EQ(*file->Tasks, *goldenData().Tasks);
  std::string again;
  appendTaskFile(again, *file);
  EXPECT_EQ(again, kGoldenFile);
}

struct UnknownText {
  const char* name;
  const char* known;  // the golden file's member, as written
  const char* other;  // the same member with a text this program does not know
  // Found by GoogleTest through the argument's type, so a failing case is printed by its name.
  friend void PrintTo(const UnknownText& c, std::ostream* os) { *os << c.name; }
};

class TaskFileUnknownText : public ::testing::TestWithParam<UnknownText> {};

// A file written by a later version (or by hand) keeps its texts: the task reads with the
// member unknown, counts as finished, and is written back byte for byte, in the task file
// and in the compact form the bridge sends.
TEST_P(TaskFileUnknownText, IsKeptAndWrittenBackAsItStood) {
  std::string text = kGoldenFile;
  // Finds the first match, which lies in the first task; that is why the checks below look at
  // front(). The assertion catches a case whose text no longer matches the golden file, which
  // would otherwise make replace throw.
  const auto at = text.find(GetParam().known);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string_view(GetParam().known).size(), GetParam().other);
  auto file = taskFileFromJson(text);
  ASSERT_TRUE(file.has_value()) << file.error().message();
  const Task& t = file->Tasks->front();
  const std::string_view name = GetParam().name;
  // Three of the cases have names that begin with status, and they share these checks.
  if (name.starts_with("status")) {
    EXPECT_EQ(t.Status, TaskStatus::Unknown);
    // An unknown status must not count as unfinished, or the program might take up a task whose
    // state it cannot judge.
    EXPECT_FALSE(Unfinished(t));
  } else if (name == "mode") {
    EXPECT_EQ(t.Options.Mode, CompareMode::Unknown);
  } else {
    EXPECT_EQ(t.Type, TaskType::Unknown);
  }
  // This can succeed only if the original text was kept beside the enum value, since Unknown alone
  // could not give back "archived".
  std::string again;
  appendTaskFile(again, *file);
  EXPECT_EQ(again, text);
  std::string compact = GetParam().other;
  // Turns the indented form "mode": "mirror" into the compact "mode":"mirror". It works because
  // none of the values contains a space itself.
  std::erase(compact, ' ');
  EXPECT_NE(taskToJson(t).find(compact), std::string::npos) << taskToJson(t);
  std::string row;
  appendTaskRowJson(row, t);
  EXPECT_NE(row.find(compact), std::string::npos) << row;
}

// "Pending" counts as unknown, so the match is sensitive to case, and even an empty text is kept
// as it stood and not replaced by a default.
INSTANTIATE_TEST_SUITE_P(
    Members, TaskFileUnknownText,
    ::testing::Values(UnknownText{"status", R"("status": "pending")", R"("status": "archived")"},
                      UnknownText{"statusInOtherCase", R"("status": "pending")",
                                  R"("status": "Pending")"},
                      UnknownText{"statusEmpty", R"("status": "pending")", R"("status": "")"},
                      UnknownText{"mode", R"("mode": "overwrite")", R"("mode": "mirror")"},
                      UnknownText{"type", R"("type": "folder")", R"("type": "sync")"}),
    [](const auto& info) { return std::string(info.param.name); });

// Feeds the reader at most seven bytes a call, so that member names, strings and numbers are split
// between calls. A reader that expected a whole token in one buffer would fail here.
TEST(TaskFileJson, ReadsThroughSmallChunks) {
  const std::string_view text = kGoldenFile;
  size_t at = 0;
  auto file = readTaskFile([&](char* buf, size_t cap) {
    // Once the text is used up the last term is 0, and returning 0 tells the reader that the input
    // has ended.
    const size_t n = std::min({cap, size_t{7}, text.size() - at});
    text.copy(buf, n, at);
    at += n;
    return n;
  });
  ASSERT_TRUE(file.has_value()) << file.error().message();
  EXPECT_EQ(*file->Tasks, *goldenData().Tasks);
}

// What Windows Notepad writes when it saves the task file as UTF-8: the same text after a
// byte-order mark. Read whole and in pieces that split the mark.
TEST(TaskFileJson, ALeadingByteOrderMarkReadsAsWithoutIt) {
  const std::string text = "\xEF\xBB\xBF" + std::string(kGoldenFile);
  auto whole = taskFileFromJson(text);
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  EXPECT_EQ(*whole->Tasks, *goldenData().Tasks);

  size_t at = 0;
  auto pieces = readTaskFile([&](char* buf, size_t cap) {
    // Two bytes a call split the three-byte mark: the first call gives EF BB, the second BF and
    // the opening brace. The reader must therefore hold back its decision until the third byte has
    // come.
    const size_t n = std::min({cap, size_t{2}, text.size() - at});
    text.copy(buf, n, at);
    at += n;
    return n;
  });
  ASSERT_TRUE(pieces.has_value()) << pieces.error().message();
  EXPECT_EQ(*pieces->Tasks, *goldenData().Tasks);
}

// The cases in order: a mark cut to two bytes, one cut to a single byte, two marks in a row, a
// mark after the text, one after a space, and a mark with no JSON behind it.
TEST(TaskFileJson, OnlyOneWholeByteOrderMarkAtTheStartIsPassedOver) {
  for (const std::string json :
       {"\xEF\xBB{\"version\":1}", "\xEF{\"version\":1}", "\xEF\xBB\xBF\xEF\xBB\xBF{\"version\":1}",
        "{\"version\":1}\xEF\xBB\xBF", " \xEF\xBB\xBF{\"version\":1}", "\xEF\xBB\xBF"}) {
    EXPECT_FALSE(taskFileFromJson(json).has_value()) << json;
  }
  // A task given by the page is no file: it has no mark to pass over.
  EXPECT_FALSE(taskFromJson("\xEF\xBB\xBF{\"id\":\"a\"}").has_value());
}

TEST(TaskJson, CompactForm) {
  Task t = folderTask();
  // Set to a value other than zero, so that its absence from the JSON is no accident of a default.
  t.Progress = 42;
  EXPECT_EQ(
      taskToJson(t),
      R"({"id":"0123456789abcdef","name":"n","type":"folder","sourceDir":"/src",)"
      R"("targetDir":"/dst","items":null,"options":{"mode":"overwrite","excludeExt":"",)"
      R"("includeExt":""},"scheduleAt":null,"shutdownAfter":false,"status":"pending",)"
      R"("doneKeys":null,"skippedKeys":null,"failedKeys":null,"stats":{"filesDone":0,)"
      R"("filesTotal":0,"bytesDone":0,"bytesTotal":0},"lastError":"",)"
      R"("createdAt":"2026-01-02T03:04:05.5+08:00","updatedAt":"2026-01-02T03:04:05.5+08:00"})");
  t.DoneKeys = KeyList{"a", "b"};
  // Inserted as z, y but written as y, z: the map is written in key order, which keeps the output
  // independent of the order of insertion.
  t.FailedKeys = FailureMap{{"z", "1"}, {"y", "2"}};
  const std::string json = taskToJson(t);
  EXPECT_NE(json.find(R"("doneKeys":["a","b"])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("failedKeys":{"y":"2","z":"1"})"), std::string::npos) << json;
  // Searching without the first letter finds the member whether it is written with a capital or
  // not.
  EXPECT_EQ(json.find("rogress"), std::string::npos);
}

// The count of files a filter left out is written only when there is one, so that a task
// file of a program that never counted them reads and writes as before.
TEST(TaskJson, FilteredOutOnlyWhenNotZero) {
  // The count is zero in a new task, so the member must be missing altogether and not written as
  // 0.
  Task t = folderTask();
  EXPECT_EQ(taskToJson(t).find("filteredOut"), std::string::npos);
  t.FilteredOut = 12;
  const std::string json = taskToJson(t);
  // Naming both neighbours in the search pins the member's place as well as its value.
  EXPECT_NE(json.find(R"("lastError":"","filteredOut":12,"createdAt")"), std::string::npos) << json;
  auto back = taskFromJson(json);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(back->FilteredOut, 12);
  std::string file;
  appendTaskFile(file, TaskFile{1, std::vector<Task>{t}});
  EXPECT_NE(file.find("\"lastError\": \"\",\n      \"filteredOut\": 12,\n"), std::string::npos)
      << file;
  auto read = taskFileFromJson(file);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->Tasks->front(), t);
  // The count is part of a run's progress, so a reset clears it; a stale 12 would otherwise be
  // written again.
  ResetProgress(t);
  EXPECT_EQ(t.FilteredOut, 0);
}

TEST(TaskJson, TheLiveRunsTallyOnlyWhilePresent) {
  Task t = folderTask();
  EXPECT_EQ(taskToJson(t).find("\"run\""), std::string::npos);
  // After the start come copied, skipped, failed, verified and bytes. The values 3, 2, 1, 0 and
  // 4096 all differ, so two members exchanged by mistake would show up in the text below.
  t.Run = RunTally{*parseRFC3339("2026-12-31T09:30:00.5+08:00"), 3, 2, 1, 0, 4096};
  const std::string json = taskToJson(t);
  EXPECT_NE(json.find(R"("lastError":"","run":{"start":"2026-12-31T09:30:00.5+08:00","copied":3,)"
                      R"("skipped":2,"failed":1,"verified":0,"bytes":4096},"createdAt")"),
            std::string::npos)
      << json;
  auto back = taskFromJson(json);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  // Compares the optional values, so a tally lost on the way would fail here too.
  EXPECT_EQ(back->Run, t.Run);
  std::string file;
  appendTaskFile(file, TaskFile{1, std::vector<Task>{t}});
  auto read = taskFileFromJson(file);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->Tasks->front(), t);
  auto null = taskFromJson(R"({"id":"x","run":null})");
  ASSERT_TRUE(null.has_value());
  EXPECT_FALSE(null->Run);
  // A wrong type inside the tally refuses the whole task, unlike a malformed repeat rule, which
  // leaves its task readable.
  EXPECT_FALSE(taskFromJson(R"({"id":"x","run":{"copied":"3"}})").has_value());
}

// "verify" is written only when on, so that a task file of a program without it reads and
// writes byte for byte as before; on, it stands last in the options and reads back.
TEST(TaskJson, VerifyOnlyWhenOn) {
  Task t = folderTask();
  std::string file;
  appendTaskFile(file, TaskFile{1, std::vector<Task>{t}});
  EXPECT_EQ(file.find("verify"), std::string::npos) << file;
  auto plain = taskFileFromJson(file);
  ASSERT_TRUE(plain.has_value()) << plain.error().message();
  EXPECT_FALSE(plain->Tasks->front().Options.Verify);
  std::string again;
  appendTaskFile(again, *plain);
  EXPECT_EQ(again, file);

  t.Options.Verify = true;
  const std::string json = taskToJson(t);
  // The closing brace belongs to the search text: it proves that nothing follows verify in the
  // options.
  EXPECT_NE(json.find(R"("includeExt":"","verify":true})"), std::string::npos) << json;
  std::string on;
  appendTaskFile(on, TaskFile{1, std::vector<Task>{t}});
  EXPECT_NE(on.find("\"includeExt\": \"\",\n        \"verify\": true\n      }"), std::string::npos)
      << on;
  auto read = taskFileFromJson(on);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->Tasks->front(), t);
  // The writer leaves the member out when it is off, but an explicit false must still be accepted.
  EXPECT_FALSE(taskFromJson(R"({"options":{"verify":false}})")->Options.Verify);
}

struct RowCase {
  const char* name;
  std::optional<KeyList> done;
  const char* listed;   // "doneKeys" as the task object writes it
  const char* counted;  // what the row writes in its place
};

class TaskRowJson : public ::testing::TestWithParam<RowCase> {};

// The row is the task object with one member swapped in place; the rest, byte for byte.
TEST_P(TaskRowJson, CountsTheDoneKeysInTheirPlace) {
  // Both samples are used, because they fill different members: one has directories and no items,
  // the other has items, a schedule and failures.
  for (Task t : {folderTask(), filesTask()}) {
    t.DoneKeys = GetParam().done;
    // The expected row is made from the task object itself, so a member added to taskToJson later
    // is demanded of the row without a change here.
    std::string expected = taskToJson(t);
    const auto at = expected.find(GetParam().listed);
    ASSERT_NE(at, std::string::npos) << expected;
    expected.replace(at, std::string_view(GetParam().listed).size(), GetParam().counted);
    // Starts with a bracket, as when rows are collected into an array, to show that the function
    // appends and leaves earlier text alone.
    std::string row = "[";
    appendTaskRowJson(row, t);
    EXPECT_EQ(row, "[" + expected);
  }
}

// Absent and empty lists both count as 0, so the row no longer tells them apart. The key with a
// quote inside checks that keys are counted and not quote marks in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskRowJson,
    ::testing::Values(RowCase{"absent", std::nullopt, R"("doneKeys":null)", R"("doneCount":0)"},
                      RowCase{"empty", KeyList{}, R"("doneKeys":[])", R"("doneCount":0)"},
                      RowCase{"three", KeyList{"a", "b\"", "/c/d"},
                              R"("doneKeys":["a","b\"","/c/d"])", R"("doneCount":3)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaskJson, StringsRoundTripWhateverTheirBytes) {
  Task t = filesTask();
  // The s suffix is needed: it makes a std::string of the literal's full length, while a plain
  // literal would end at the embedded nul and the characters after it would go untested.
  t.Name = "quote\" back\\ nl\n tab\t bell\x07 nul\0中文"s;
  t.LastError = "中文 \u00e9 \U0001F600";
  t.SkippedKeys = KeyList{"\x1f", "\u2028", "a/\"b\""};
  // A negative indent selects the compact form; 0 still breaks lines but does not indent them.
  for (int indent : {-1, 0, 3}) {
    std::string json;
    appendTaskJson(json, t, indent);
    // The line break inside the name is escaped, so a raw one can come only from the layout.
    EXPECT_EQ(json.find('\n') == std::string::npos, indent < 0);
    auto back = taskFromJson(json);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, t) << "indent " << indent;
  }
  std::string escaped;
  appendJsonString(escaped, "a\"\\\n\x01\x7f"s);
  EXPECT_EQ(escaped, "\"a\\\"\\\\\\n\\u0001\x7f\"");
}

// A file name on disk may be any bytes; what is written stays valid UTF-8, each stray
// byte standing as U+FFFD, and well-formed characters pass whole wherever they fall.
TEST(TaskJson, BytesThatAreNotUtf8AreWrittenAsReplacementCharacters) {
  struct Case {
    const char* name;
    std::string raw;
    std::string written;
  };
  const std::string cut(64 * 1024 - 1, 'a');  // puts the next character across a chunk edge
  // Replacement goes byte by byte and not once per broken sequence. 中 is E4 B8 AD; with its last
  // byte missing, the two that remain give two replacement characters. The surrogate ED A0 80
  // likewise gives three. The last case holds 65535 letters, so that only the first byte of 中 fits
  // before the 65536 boundary, and it must still come out whole.
  const Case cases[] = {
      {"stray byte", "bad\xff.txt", "bad\uFFFD.txt"},
      {"lone continuation", "\x80x", "\uFFFDx"},
      {"overlong slash", "\xc0\xaf", "\uFFFD\uFFFD"},
      {"surrogate", "\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"cut-off character", "\xe4\xb8", "\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"valid across a chunk edge", cut + "中", cut + "中"},
  };
  for (const auto& c : cases) {
    Task t = folderTask();
    // The same bytes stand as key and as value, because names of members must be cleaned as well
    // as their texts.
    t.FailedKeys = FailureMap{{c.raw, c.raw}};
    t.LastError = c.raw;
    std::string json;
    appendTaskJson(json, t, 2);
    EXPECT_TRUE(base::isValidUtf8(json)) << c.name;
    auto back = taskFromJson(json);
    ASSERT_TRUE(back.has_value()) << c.name << ": " << back.error().message();
    EXPECT_EQ(back->LastError, c.written) << c.name;
    EXPECT_EQ(back->FailedKeys->begin()->first, c.written) << c.name;
  }
  // The literal is split because a hex escape takes as many hex digits as follow: written
  // together, \xffb would be read as one escape too large for a byte.
  EXPECT_EQ(base::toValidUtf8("a\xff"
                              "b"),
            "a\uFFFD"
            "b");
}

TEST(TaskJson, ReadsAnyValidEscape) {
  auto t = taskFromJson(R"({"name":"\u00e9\u4e2d\/\ud83d\ude00"})");
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(t->Name, "é中/😀");
}

TEST(TaskJson, MissingMembersAndNullGiveZeroValues) {
  for (const char* json :
       {"{}", R"({"items":null,"doneKeys":null,"skippedKeys":null,"failedKeys":null,)"
              R"("scheduleAt":null,"name":null,"options":null,"stats":null,"shutdownAfter":null,)"
              R"("createdAt":null})"}) {
    auto t = taskFromJson(json);
    ASSERT_TRUE(t.has_value()) << json << ": " << t.error().message();
    // Null is accepted for plain texts, flags and nested objects too, and leaves their defaults,
    // so the result equals a new Task.
    EXPECT_EQ(*t, Task{}) << json;
  }
}

// The two states are written differently, as [] and null, so merging them while reading would
// change the file at the next write.
TEST(TaskJson, KeepsEmptyApartFromAbsent) {
  auto t = taskFromJson(R"({"items":[],"doneKeys":[],"failedKeys":{}})");
  ASSERT_TRUE(t.has_value());
  EXPECT_TRUE(t->Items && t->Items->empty());
  EXPECT_TRUE(t->DoneKeys && t->DoneKeys->empty());
  EXPECT_TRUE(t->FailedKeys && t->FailedKeys->empty());
  EXPECT_FALSE(t->SkippedKeys.has_value());
}

TEST(TaskJson, IgnoresUnknownMembersHoweverDeep) {
  // A reader that called itself once for each open bracket would risk exhausting the stack at this
  // depth, even though the member is unknown and its content is dropped.
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  const std::string json = R"({"extra":{"a":[1,{"b":null}]},"id":"x","junk":)" + deep +
                           R"(,"stats":{"filesDone":5,"more":"y"}})";
  auto t = taskFromJson(json);
  ASSERT_TRUE(t.has_value()) << t.error().message();
  EXPECT_EQ(t->ID, "x");
  // The stats stand after the deep member, so reading 5 here shows that the skip ended at exactly
  // the right bracket. The unknown member inside stats is passed over as well.
  EXPECT_EQ(t->Stats.FilesDone, 5);
}

struct BadCase {
  const char* name;
  const char* json;
};

class TaskJsonRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(TaskJsonRejects, WrongTypesAndBrokenText) {
  auto t = taskFromJson(GetParam().json);
  EXPECT_FALSE(t.has_value());
}

// Null may stand for a whole list but not for a key within it. Integers must be written as such
// and fit in 64 signed bits: 9223372036854775808 is one more than the largest. Text after the
// closing brace is refused, so two objects run together are not taken for one.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskJsonRejects,
    ::testing::Values(
        BadCase{"textAsNumber", R"({"id":5})"}, BadCase{"flagAsText", R"({"shutdownAfter":"yes"})"},
        BadCase{"keysAsText", R"({"doneKeys":"a"})"}, BadCase{"keyAsNumber", R"({"doneKeys":[1]})"},
        BadCase{"keyAsNull", R"({"skippedKeys":[null]})"},
        BadCase{"failuresAsArray", R"({"failedKeys":[]})"},
        BadCase{"failureTextAsNumber", R"({"failedKeys":{"a":1}})"},
        BadCase{"fraction", R"({"stats":{"filesDone":1.5}})"},
        BadCase{"integerAsText", R"({"stats":{"bytesDone":"1"}})"},
        BadCase{"beyondInt64", R"({"stats":{"bytesDone":9223372036854775808}})"},
        BadCase{"statsAsArray", R"({"stats":[]})"}, BadCase{"optionsAsText", R"({"options":"x"})"},
        BadCase{"modeAsFlag", R"({"options":{"mode":true}})"},
        BadCase{"itemsAsObject", R"({"items":{}})"}, BadCase{"itemAsNumber", R"({"items":[1]})"},
        BadCase{"itemDoneAsText", R"({"items":[{"done":"no"}]})"},
        BadCase{"timeNotRFC3339", R"({"createdAt":"yesterday"})"},
        BadCase{"timeAsNumber", R"({"updatedAt":5})"},
        BadCase{"scheduleNotRFC3339", R"({"scheduleAt":"2026-12-15"})"},
        BadCase{"topLevelArray", "[]"}, BadCase{"topLevelNull", "null"}, BadCase{"empty", ""},
        BadCase{"truncated", R"({"id":"abc","doneKeys":["a",)"},
        BadCase{"trailingText", R"({"id":"a"} x)"}, BadCase{"notJson", "id=a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Version 1.0 fails although its value is whole, since an integer member takes no fraction at all.
// One bad entry in the list refuses the whole file, so a caller never gets only part of the tasks.
TEST(TaskFileJson, RejectsWhatTheStoreNeverWrites) {
  for (const char* json :
       {R"({"version":"1","tasks":[]})", R"({"version":1.0})", R"({"version":1,"tasks":[1]})",
        R"({"version":1,"tasks":[null]})", R"({"version":1,"tasks":{}})", R"([])",
        R"({"version":1,"tasks":[{"doneKeys":{}}]})"}) {
    EXPECT_FALSE(taskFileFromJson(json).has_value()) << json;
  }
}

TEST(TaskFileJson, MissingVersionIsZeroAndNullTasksAbsent) {
  auto file = taskFileFromJson(R"({"tasks":null})");
  ASSERT_TRUE(file.has_value());
  // Zero lets a caller tell a file without a version from one that states 1.
  EXPECT_EQ(file->Version, 0);
  EXPECT_FALSE(file->Tasks.has_value());
}

}  // namespace
}  // namespace velmorin::model

namespace velmorin::model {
namespace {

struct RepeatCase {
  const char* name;
  RepeatRule rule;
  const char* compact;  // the "repeat" member as the compact form writes it
};

class RepeatJson : public ::testing::TestWithParam<RepeatCase> {};

// Each kind writes the members it uses, after "scheduleAt", and reads back equal, in both
// layouts; a kind this program does not know keeps what it was read with.
TEST_P(RepeatJson, WritesItsKindsMembersAndReadsThemBack) {
  Task t = testing::folderTask();
  t.Repeat = GetParam().rule;
  const std::string json = taskToJson(t);
  // The search text runs from the member before to the member after, so the test fails if the rule
  // stands elsewhere or writes anything more than expected.
  const std::string member =
      std::string(R"("scheduleAt":null,"repeat":)") + GetParam().compact + R"(,"shutdownAfter")";
  EXPECT_NE(json.find(member), std::string::npos) << json;
  auto back = taskFromJson(json);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  std::string file;
  appendTaskFile(file, TaskFile{1, std::vector<Task>{t}});
  auto read = taskFileFromJson(file);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  ASSERT_EQ(read->Tasks->size(), 1u);
  // Compares the two readings with each other and not with the rule given, because members the
  // kind does not use are lost on writing: a daily rule with weekdays {1, 2} comes back without
  // them.
  EXPECT_EQ(read->Tasks->front().Repeat, back->Repeat);
  std::string again;
  appendTaskFile(again, *read);
  EXPECT_EQ(again, file);
}

// A daily rule drops weekdays and hours, and an hourly one drops its time. For the unknown kind
// the writer cannot know what is used, so it writes what is set: the time and the 3 hours, but not
// the empty weekday list.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RepeatJson,
    ::testing::Values(
        RepeatCase{"daily", {RepeatKind::Daily, "02:00", {}, 0}, R"({"every":"day","at":"02:00"})"},
        RepeatCase{"dailyDropsWhatItDoesNotUse",
                   {RepeatKind::Daily, "02:00", {1, 2}, 6},
                   R"({"every":"day","at":"02:00"})"},
        RepeatCase{"weekly",
                   {RepeatKind::Weekly, "23:59", {1, 3, 7}, 0},
                   R"({"every":"week","at":"23:59","weekdays":[1,3,7]})"},
        RepeatCase{"hours", {RepeatKind::Hourly, "02:00", {}, 6}, R"({"every":"hours","hours":6})"},
        RepeatCase{"unknownKindKeepsWhatItHas",
                   {OrText<RepeatKind>::fromText("month"), "02:00", {}, 3},
                   R"({"every":"month","at":"02:00","hours":3})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The weekdays stay on one line even in the indented layout, unlike lists such as doneKeys, which
// take a line for each entry.
TEST(RepeatJson, PrettyLayoutInTheTaskFile) {
  Task t = testing::folderTask();
  t.Repeat = RepeatRule{RepeatKind::Weekly, "02:00", {1, 3}, 0};
  std::string file;
  appendTaskFile(file, TaskFile{1, std::vector<Task>{t}});
  EXPECT_NE(file.find("\"scheduleAt\": null,\n"
                      "      \"repeat\": {\n"
                      "        \"every\": \"week\",\n"
                      "        \"at\": \"02:00\",\n"
                      "        \"weekdays\": [1, 3]\n"
                      "      },\n"
                      "      \"shutdownAfter\": false,"),
            std::string::npos)
      << file;
}

TEST(RepeatJson, AbsentIsNotWrittenAndNullReadsAbsent) {
  Task t = testing::filesTask();
  // Without a rule the member is missing entirely, whereas scheduleAt is written as null.
  EXPECT_EQ(taskToJson(t).find("repeat"), std::string::npos);
  auto back = taskFromJson(R"({"id":"a","repeat":null})");
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_FALSE(back->Repeat.has_value());
}

struct BrokenRepeat {
  const char* name;
  const char* repeat;
  // What is left of the rule after reading: the kind is empty, and parts read before the fault may
  // remain.
  RepeatRule read;
};

class RepeatJsonBroken : public ::testing::TestWithParam<BrokenRepeat> {};

// A rule of the wrong shape loses neither its task nor the others in the file: it is kept
// with an empty kind, which never fires, and the rest of the file reads as always.
TEST_P(RepeatJsonBroken, KeepsTheTaskAndTheFile) {
  // Puts members and a second task behind the broken rule, so the checks below fail if the reader
  // loses its place while passing over it.
  const std::string file = std::string(R"({"version":1,"tasks":[{"id":"a","repeat":)") +
                           GetParam().repeat + R"(,"name":"kept","status":"done"},{"id":"b"}]})";
  auto read = taskFileFromJson(file);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  ASSERT_EQ(read->Tasks->size(), 2u);
  const Task& t = read->Tasks->front();
  EXPECT_EQ(t.Name, "kept");
  EXPECT_EQ(t.Status, model::TaskStatus::Done);
  // The rule must be present and not absent, so that a faulty rule can still be told from a task
  // that never had one.
  ASSERT_TRUE(t.Repeat.has_value());
  EXPECT_EQ(*t.Repeat, GetParam().read);
  EXPECT_EQ(read->Tasks->back().ID, "b");
}

// One wrong member empties the kind even when the kind itself was valid, as with "day" and the
// time 230. Good parts survive: in [1,"x"] the 1 is kept and the text dropped. A value of the
// wrong shape, such as the object with a nested list, is skipped whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatJsonBroken,
    ::testing::Values(
        BrokenRepeat{"text", R"("daily")", {}}, BrokenRepeat{"number", "5", {}},
        BrokenRepeat{"array", R"([{"every":"day"}])", {}},
        BrokenRepeat{"kindAsNumber", R"({"every":1,"at":"02:00"})", {{}, "02:00", {}, 0}},
        BrokenRepeat{"timeAsNumber", R"({"every":"day","at":230})", {{}, "", {}, 0}},
        BrokenRepeat{"timeAsObject", R"({"every":"day","at":{"h":[2]}})", {{}, "", {}, 0}},
        BrokenRepeat{"weekdayAsText",
                     R"({"every":"week","at":"02:00","weekdays":[1,"x"]})",
                     {{}, "02:00", {1}, 0}},
        BrokenRepeat{"weekdaysAsNumber",
                     R"({"every":"week","at":"02:00","weekdays":3})",
                     {{}, "02:00", {}, 0}},
        BrokenRepeat{"hoursWithAFraction", R"({"every":"hours","hours":1.5})", {{}, "", {}, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::model
