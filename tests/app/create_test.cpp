// Creating tasks through the page's calls: every rejection text exactly, in the order the
// checks run, and what a created task holds.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support.hpp"

namespace velmorin::app::testing {
namespace {

using namespace std::string_literals;  // "…\0"s: a text holding NUL, as JSON's \u0000 gives

// "$" in a case's path stands for the sandbox folder.
std::string at(const Sandbox& box, std::string p) {
  // Each search starts again at the front, so the sandbox path must hold no "$" itself, or the
  // loop would not end. The rest of the text stays as it is: "$//src/." becomes the root followed
  // by "//src/.", and cleaning it is left to the code under test.
  for (size_t i; (i = p.find('$')) != std::string::npos;) p.replace(i, 1, box.root());
  return p;
}

// One row feeds both the test that creates a task and the one that edits a task, so it has to be
// refused for the same reason in both. The name becomes part of the test's name: it may hold only
// letters, digits and underscores and has to be unique.
struct FolderReject {
  const char* name;
  json options;
  // A std::string and not a const char*, since some cases hold a NUL inside or at the end of the
  // path, where a C string would stop.
  std::string source;
  std::string target;
  const char* want;             // the whole text, or its start when it ends in ": "
  // Has to be set in each row, because expectRefused compares a std::string with it and that needs
  // a real text.
  const char* where = nullptr;  // "code:field", what the refusal says it concerns
};

class FolderRejects : public AppFixture, public ::testing::WithParamInterface<FolderReject> {
 protected:
  // What the cases' paths name: a source with a sub-folder, a plain file, links to both.
  void makeFolders() {
    // Gives src a sub-folder, so that a target inside the source can be one that exists,
    // $/src/sub, as well as one that does not, $/src/sub/new.
    tree("src/sub", {{"a.txt", "a"}});
    writeFile(box_.path("plain"), "x");
    // to-src leads to the source itself and to-sub to a folder in it. Comparing the paths as
    // written would find neither $/to-src/new/deeper nor $/to-sub/x below $/src.
    ASSERT_EQ(::symlink(box_.path("src").c_str(), box_.path("to-src").c_str()), 0);
    ASSERT_EQ(::symlink(box_.path("src/sub").c_str(), box_.path("to-sub").c_str()), 0);
  }
  // The rule and field the refusal concerns, and its text: whole, or its start when the
  // case's text ends in ": ".
  void expectRefused(const bridge::CallReply& reply, const FolderReject& c) {
    // Rejected is the answer of a rule. BadArguments would mean that the case never got as far as
    // the checks it is about.
    ASSERT_EQ(reply.kind, bridge::CallReply::Kind::Rejected) << reply.text;
    // An ASSERT, because the next lines dereference the refusal.
    ASSERT_TRUE(reply.refusal) << reply.text;
    EXPECT_EQ(reply.refusal->code + ":" + reply.refusal->field, c.where);
    // -1 says that no list entry is concerned, as a folder task has none to point at.
    EXPECT_EQ(reply.refusal->index, -1);
    const std::string want = at(box_, c.want);
    // Among the rows only targetUnderAFile ends this way; what follows the colon there is left
    // open.
    if (want.ends_with(": ")) {
      EXPECT_TRUE(reply.text.starts_with(want)) << reply.text;
    } else {
      EXPECT_EQ(reply.text, want);
    }
  }
};

TEST_P(FolderRejects, WithTheExactText) {
  start();
  // A failed ASSERT in a helper leaves only the helper. This macro ends the test as well, so no
  // case runs against half-made folders.
  ASSERT_NO_FATAL_FAILURE(makeFolders());
  const auto& c = GetParam();
  // The name is empty, which is allowed, so a refusal can only come from the case's options or
  // paths.
  auto reply =
      call("AddFolderTask", json::array({"", at(box_, c.source), at(box_, c.target), c.options}));
  expectRefused(reply, c);
  // A text cut after the rule's words still names what failed.
  if (std::string_view(c.want).ends_with(": ")) {
    EXPECT_GT(reply.text.size(), at(box_, c.want).size());
  }
  // A refused creation must leave no task behind.
  EXPECT_EQ(ok("ListTasks"), json::array());
}

// An edit goes through the same checks: each refusal comes with the same text and the same
// code, field and entry, and leaves the task as it was.
TEST_P(FolderRejects, AlsoWhenEditing) {
  start();
  ASSERT_NO_FATAL_FAILURE(makeFolders());
  // The task to edit uses folders that no case names, so creating it succeeds and changes nothing
  // the case relies on.
  const std::string id = addFolderTask(tree("before", {}), box_.path("before-dst"));
  // Keeps the whole list as JSON, so the comparison at the end also notices a single path, option
  // or status that changed.
  const json before = ok("ListTasks");
  const auto& c = GetParam();
  auto reply =
      call("UpdateFolderTask",
           json::array({id, "new name", at(box_, c.source), at(box_, c.target), c.options}));
  expectRefused(reply, c);
  // This includes the name: "new name" was sent along with the bad values and must not have been
  // taken over.
  EXPECT_EQ(ok("ListTasks"), before);
}

// Rows with two faults fix the order of the checks: both extension filters at once, the mode, a
// NUL in either path, the source, then the target. nulBeforeAMissingSource has a missing source
// and a NUL in its target, and the NUL is reported. A blank source counts as missing, while " . "
// is refused as not absolute. In targetBelowAfterCleaning the paths are compared after cleaning:
// "$//src/." is $/src and "$/x/../src/sub" is $/src/sub, which lies below it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderRejects,
    ::testing::Values(
        FolderReject{"modeLetterCaseCounts",
                     {{"mode", "OneWay"}},
                     "$/src",
                     "$/dst",
                     "非法比较模式: OneWay",
                     "badOptions:options"},
        FolderReject{"modeWithSpaceCounts",
                     {{"mode", " twoway"}},
                     "$/src",
                     "$/dst",
                     "非法比较模式:  twoway",
                     "badOptions:options"},
        FolderReject{"filterBeforeAnyPath",
                     {{"includeExt", ".txt"}, {"excludeExt", "log"}},
                     "$/missing",
                     "",
                     "排除扩展名与指定扩展名只能二选一",
                     "badOptions:options"},
        FolderReject{"filterBeforeMode",
                     {{"mode", "bad"}, {"includeExt", "txt"}, {"excludeExt", "log"}},
                     "$/src",
                     "$/dst",
                     "排除扩展名与指定扩展名只能二选一",
                     "badOptions:options"},
        FolderReject{"sourceMissing", json::object(), "$/missing", "$/dst", "源目录不存在",
                     "sourceMissing:source"},
        FolderReject{"sourceIsAFile", json::object(), "$/plain", "$/dst", "源目录不存在",
                     "sourceMissing:source"},
        FolderReject{"sourceBlank", json::object(), "   ", "$/dst", "源目录不存在",
                     "sourceMissing:source"},
        FolderReject{"targetOnlySpaces", json::object(), "$/src", " \t\u3000 ", "目标目录不能为空",
                     "targetEmpty:target"},
        FolderReject{"targetIsSource", json::object(), "$/src", "$/src/",
                     "目标目录不能是源目录本身或其子目录", "targetInsideSource:target"},
        FolderReject{"targetBelowSource", json::object(), "$/src", "$/src/sub/new",
                     "目标目录不能是源目录本身或其子目录", "targetInsideSource:target"},
        FolderReject{"targetBelowAfterCleaning", json::object(), "$//src/.", "$/x/../src/sub",
                     "目标目录不能是源目录本身或其子目录", "targetInsideSource:target"},
        FolderReject{"targetUnderAFile", json::object(), "$/src", "$/plain/dst",
                     "创建目标目录失败: ", "createTarget:target"},
        // A NUL ends the path for the system, not for the checks.
        FolderReject{"nulInSourceHidesTheTargetInsideIt", json::object(), "$/src\0x"s,
                     "$/src/inner", "路径包含非法字符", "pathHasNul:source"},
        FolderReject{"nulInTarget", json::object(), "$/src", "$/dst\0"s, "路径包含非法字符",
                     "pathHasNul:target"},
        FolderReject{"nulBeforeAMissingSource", json::object(), "$/missing", "$/dst\0"s,
                     "路径包含非法字符", "pathHasNul:target"},
        FolderReject{"nulBeforeABlankTarget", json::object(), "$/src\0"s, " ", "路径包含非法字符",
                     "pathHasNul:source"},
        FolderReject{"filterBeforeNul",
                     {{"includeExt", "txt"}, {"excludeExt", "log"}},
                     "$/src\0"s,
                     "$/dst",
                     "排除扩展名与指定扩展名只能二选一",
                     "badOptions:options"},
        FolderReject{"modeBeforeNul",
                     {{"mode", "bad"}},
                     "$/src",
                     "$/dst\0"s,
                     "非法比较模式: bad",
                     "badOptions:options"},
        // What a relative path names depends on the program's working folder.
        FolderReject{"relativeSource", json::object(), "work/src1", "$/dst", "路径必须是绝对路径",
                     "notAbsolute:source"},
        FolderReject{"workingFolderAsSource", json::object(), " . ", "$/dst", "路径必须是绝对路径",
                     "notAbsolute:source"},
        FolderReject{"relativeTarget", json::object(), "$/src", "./", "路径必须是绝对路径",
                     "notAbsolute:target"},
        FolderReject{"missingSourceBeforeRelativeTarget", json::object(), "$/missing", ".",
                     "源目录不存在", "sourceMissing:source"},
        FolderReject{"blankSourceBeforeRelativeTarget", json::object(), "  ", ".", "源目录不存在",
                     "sourceMissing:source"},
        // The target's existing part is resolved through links before the comparison.
        FolderReject{"targetIsALinkToTheSource", json::object(), "$/src", "$/to-src",
                     "目标目录不能是源目录本身或其子目录", "targetInsideSource:target"},
        FolderReject{"targetBelowALinkToTheSource", json::object(), "$/src", "$/to-src/new/deeper",
                     "目标目录不能是源目录本身或其子目录", "targetInsideSource:target"},
        FolderReject{"targetALinkIntoTheSource", json::object(), "$/src", "$/to-sub/x",
                     "目标目录不能是源目录本身或其子目录", "targetInsideSource:target"},
        FolderReject{"sourceALinkAboveTheTarget", json::object(), "$/to-src", "$/src/sub",
                     "目标目录不能是源目录本身或其子目录", "targetInsideSource:target"}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows one untidy input to the stored task: both paths carry outer spaces and needless slashes,
// the options hold an unknown member, and the name is empty.
TEST_F(AppFixture, FolderTaskIsStoredPendingWithCleanedPathsAndDefaults) {
  start();
  const std::string src = tree("Work/Photos", {{"a.jpg", "a"}});
  auto task = ok("AddFolderTask", json::array({"",
                                               "\u3000 " + src + "/ ",
                                               " " + box_.path("out//2026/") + " ",
                                               {{"excludeExt", " .tmp "}, {"other", 1}}}));
  // An empty name is replaced by the last part of the cleaned source path, so a path ending in
  // Work/Photos/ gives Photos.
  EXPECT_EQ(task["name"], "Photos");
  EXPECT_EQ(task["type"], "folder");
  EXPECT_EQ(task["status"], "pending");
  // The ideographic space U+3000 is trimmed like the ASCII one, and the slash left at the end is
  // cleaned away too.
  EXPECT_EQ(task["sourceDir"], src);
  EXPECT_EQ(task["targetDir"], box_.path("out/2026"));
  // Compared whole, so the unknown member "other" must be gone. Members not given are filled in,
  // mode with overwrite and includeExt with an empty text, and " .tmp " loses its spaces.
  EXPECT_EQ(task["options"],
            (json{{"mode", "overwrite"}, {"excludeExt", ".tmp"}, {"includeExt", ""}}));
  // A folder task has no list of entries and says so with null, not with an empty array.
  EXPECT_EQ(task["items"], nullptr);
  EXPECT_EQ(task["scheduleAt"], nullptr);
  EXPECT_EQ(task["shutdownAfter"], false);
  const std::string id = task["id"];
  EXPECT_EQ(id.size(), 16u);
  // npos means that no character other than a lowercase hex digit was found.
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  // The target folder is made when the task is created, before any run.
  EXPECT_TRUE(std::filesystem::is_directory(box_.path("out/2026")));

  auto list = ok("ListTasks");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], task["id"]);
}

TEST_F(AppFixture, FolderTaskThroughLinksIsStoredAsWrittenNotResolved) {
  start();
  tree("real/src", {{"a.txt", "a"}});
  // out has to exist for the link to lead somewhere; only the folder new below it is missing when
  // the task is created.
  std::filesystem::create_directories(box_.path("out"));
  ASSERT_EQ(::symlink(box_.path("real/src").c_str(), box_.path("src-link").c_str()), 0);
  ASSERT_EQ(::symlink(box_.path("out").c_str(), box_.path("out-link").c_str()), 0);
  auto task =
      ok("AddFolderTask",
         json::array({"", box_.path("src-link/"), box_.path("out-link//new"), json::object()}));
  // Links are resolved for the comparison of source and target only. The stored path still names
  // the link, with just the trailing slash cleaned away.
  EXPECT_EQ(task["sourceDir"], box_.path("src-link"));
  EXPECT_EQ(task["targetDir"], box_.path("out-link/new"));
  // The default name also comes from the path as written: src-link, not src.
  EXPECT_EQ(task["name"], "src-link");
  // Looked up under the real folder, which shows that the missing part was made through the link.
  EXPECT_TRUE(std::filesystem::is_directory(box_.path("out/new")));
}

TEST_F(AppFixture, FolderTaskKeepsAGivenNameAndAcceptsSiblingsAndOtherLetterCase) {
  start();
  const std::string src = tree("Data", {});
  // A sibling sharing the source's name as prefix, and (on a case-sensitive system) a
  // folder whose name differs only in letter case, are other folders.
  for (const char* target : {"Data2", "data"}) {
    auto task = ok("AddFolderTask", json::array({"mine", src, box_.path(target), json::object()}));
    EXPECT_EQ(task["name"], "mine");
    EXPECT_EQ(task["options"]["mode"], "overwrite");
  }
  // Both tasks have the same source and the same name, and neither is a reason to refuse the
  // second one.
  EXPECT_EQ(ok("ListTasks").size(), 2u);
}

// The paths inside items hold "$" and are filled in by way of the JSON text. The index in where
// counts entries from 0 and is -1 when the refusal concerns the options or the list as a whole.
struct FilesReject {
  const char* name;
  json items;
  json options;
  const char* want;
  const char* where = nullptr;  // "code:field@index", what the refusal says it concerns
};

class FilesRejects : public AppFixture, public ::testing::WithParamInterface<FilesReject> {
 protected:
  // What the cases' entries name: two files, a leftover temporary, a folder, a FIFO and a
  // link to the target folder.
  void makeEntries() {
    // Two sources with different names, so that a case can rename one onto the target of the
    // other.
    writeFile(box_.path("in/a.txt"), "a");
    writeFile(box_.path("in/b.txt"), "b");
    // The file exists, so its suffix is the only reason to refuse it; a missing file with such a
    // name is reported as missing.
    writeFile(box_.path("in/x.velmorin-tmp"), "x");
    std::filesystem::create_directories(box_.path("in/dir"));
    std::filesystem::create_directories(box_.path("o"));
    // Mode 0600 lets the test's own user read the FIFO, so a refusal cannot come from its
    // permissions.
    ASSERT_EQ(::mkfifo(box_.path("in/pipe").c_str(), 0600), 0);
    // o exists by now, so $/to-o/a.txt and $/o/a.txt are one file under two paths, which only
    // resolving the link can tell.
    ASSERT_EQ(::symlink(box_.path("o").c_str(), box_.path("to-o").c_str()), 0);
  }
  // The case's text, and the rule, field and entry it concerns.
  void expectRefused(const bridge::CallReply& reply, const FilesReject& c) {
    ASSERT_EQ(reply.kind, bridge::CallReply::Kind::Rejected) << reply.text;
    // Compared whole in each case. A path in the text is the cleaned one but keeps its links: the
    // second entry of sameTargetThroughALink is reported as $/to-o/a.txt.
    EXPECT_EQ(reply.text, at(box_, c.want));
    ASSERT_TRUE(reply.refusal) << reply.text;
    // Joins the three parts into one text such as sameTarget:targetDir@1, so a mismatch shows them
    // together.
    EXPECT_EQ(reply.refusal->code + ":" + reply.refusal->field + "@" +
                  std::to_string(reply.refusal->index),
              c.where);
  }
};

TEST_P(FilesRejects, WithTheExactText) {
  start();
  ASSERT_NO_FATAL_FAILURE(makeEntries());
  const auto& c = GetParam();
  // Replacing "$" in the dumped text reaches the paths in all entries at once. A NUL survives the
  // round trip because dump writes it as an escape, and a null list becomes the text null and
  // comes back as null. The sandbox path must hold no character that JSON would have to escape,
  // such as a quote or a backslash.
  json items = json::parse(at(box_, c.items.dump()));
  auto reply = call("AddFilesTask", json::array({"", items, c.options}));
  expectRefused(reply, c);
  EXPECT_EQ(ok("ListTasks"), json::array());
}

TEST_P(FilesRejects, AlsoWhenEditing) {
  start();
  ASSERT_NO_FATAL_FAILURE(makeEntries());
  // The task to edit copies b.txt into a folder that no case names, so it is valid by itself and
  // stays apart from the entries under test.
  const std::string id =
      ok("AddFilesTask", json::array({"",
                                      json::array({{{"sourcePath", box_.path("in/b.txt")},
                                                    {"targetDir", box_.path("before")}}}),
                                      json::object()}))["id"];
  const json before = ok("ListTasks");
  const auto& c = GetParam();
  json items = json::parse(at(box_, c.items.dump()));
  auto reply = call("UpdateFilesTask", json::array({id, "new name", items, c.options}));
  expectRefused(reply, c);
  // After a refused edit the name, the entries and the options must all be the old ones.
  EXPECT_EQ(ok("ListTasks"), before);
}

// Rows with several faults show the order: options, an empty list, a NUL in any entry, then the
// other checks. In nulInALaterEntryBeforeAnyOtherPathCheck entry 0 names a missing file, yet entry
// 1 is reported for its NUL. Forbidden characters in a new name come before its suffix. When two
// entries share a target, the later one is named: a.txt renamed to b.txt in $/o, then b.txt into
// $/o, gives index 1. An empty source is cleaned to "." and reported as missing, not as relative.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilesRejects,
    ::testing::Values(
        FilesReject{"noEntries", json::array(), json::object(), "文件列表为空", "noFiles:items@-1"},
        FilesReject{"nullEntries", nullptr, json::object(), "文件列表为空", "noFiles:items@-1"},
        FilesReject{"modeBeforeEntries",
                    json::array(),
                    {{"mode", "mirror"}},
                    "非法比较模式: mirror",
                    "badOptions:options@-1"},
        FilesReject{"sourceMissingNamedCleaned",
                    json::array({{{"sourcePath", "$/in//./missing.txt"}, {"targetDir", "$/o"}}}),
                    json::object(), "文件不存在: $/in/missing.txt", "fileMissing:sourcePath@0"},
        FilesReject{"sourceIsAFolder",
                    json::array({{{"sourcePath", "$/in/dir/"}, {"targetDir", "$/o"}}}),
                    json::object(), "文件不存在: $/in/dir", "fileMissing:sourcePath@0"},
        // Not trimmed: with its leading space the path is no longer absolute.
        FilesReject{"sourceIsNotTrimmed",
                    json::array({{{"sourcePath", " $/in/a.txt"}, {"targetDir", "$/o"}}}),
                    json::object(), "路径必须是绝对路径", "notAbsolute:sourcePath@0"},
        FilesReject{"sourceEmpty", json::array({{{"sourcePath", ""}, {"targetDir", "$/o"}}}),
                    json::object(), "文件不存在: .", "fileMissing:sourcePath@0"},
        FilesReject{"targetBlank",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "  "}}}),
                    json::object(), "每个文件必须选择目标目录", "entryTargetEmpty:targetDir@0"},
        FilesReject{"newNameWithColon",
                    json::array({{{"sourcePath", "$/in/a.txt"},
                                  {"targetDir", "$/o"},
                                  {"newName", "a:b.txt"}}}),
                    json::object(), "新文件名含非法字符: a:b.txt", "badNewName:newName@0"},
        FilesReject{"newNameNamedTrimmed",
                    json::array({{{"sourcePath", "$/in/a.txt"},
                                  {"targetDir", "$/o"},
                                  {"newName", "  x/y "}}}),
                    json::object(), "新文件名含非法字符: x/y", "badNewName:newName@0"},
        FilesReject{"laterEntryFails",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}},
                                 {{"sourcePath", "$/in/a.txt"}, {"targetDir", ""}}}),
                    json::object(), "每个文件必须选择目标目录", "entryTargetEmpty:targetDir@1"},
        // A NUL ends the path for the system, not for the checks: the file would be copied
        // onto itself, the new name would name another file.
        FilesReject{"nulInSource",
                    json::array({{{"sourcePath", "$/in/a.txt\0"s}, {"targetDir", "$/in"}}}),
                    json::object(), "路径包含非法字符", "pathHasNul:sourcePath@0"},
        FilesReject{"nulInTargetDir",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o\0/x"s}}}),
                    json::object(), "路径包含非法字符", "pathHasNul:targetDir@0"},
        FilesReject{"nulInNewName",
                    json::array({{{"sourcePath", "$/in/a.txt"},
                                  {"targetDir", "$/in"},
                                  {"newName", "a2.txt\0"s}}}),
                    json::object(), "路径包含非法字符", "pathHasNul:newName@0"},
        FilesReject{"nulInALaterEntryBeforeAnyOtherPathCheck",
                    json::array({{{"sourcePath", "$/in/missing.txt"}, {"targetDir", "$/o"}},
                                 {{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o2\0"s}}}),
                    json::object(), "路径包含非法字符", "pathHasNul:targetDir@1"},
        FilesReject{"modeBeforeNul",
                    json::array({{{"sourcePath", "$/in/a.txt\0"s}, {"targetDir", "$/o"}}}),
                    {{"mode", "bad"}},
                    "非法比较模式: bad",
                    "badOptions:options@-1"},
        // What a relative path names depends on the program's working folder.
        FilesReject{"relativeSource",
                    json::array({{{"sourcePath", "in/a.txt"}, {"targetDir", "$/o"}}}),
                    json::object(), "路径必须是绝对路径", "notAbsolute:sourcePath@0"},
        FilesReject{"relativeTargetDir",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", " . "}}}),
                    json::object(), "路径必须是绝对路径", "notAbsolute:targetDir@0"},
        // Only regular files: reading a FIFO would wait for a writer for good.
        FilesReject{"sourceIsAFifo",
                    json::array({{{"sourcePath", "$/in//pipe"}, {"targetDir", "$/o"}}}),
                    json::object(), "不是普通文件: $/in/pipe", "notRegularFile:sourcePath@0"},
        FilesReject{"sourceIsADevice",
                    json::array({{{"sourcePath", "/dev/null"}, {"targetDir", "$/o"}}}),
                    json::object(), "不是普通文件: /dev/null", "notRegularFile:sourcePath@0"},
        // Two entries writing one target: the first copy would be lost.
        FilesReject{"sameTargetTwice",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}},
                                 {{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o/"}}}),
                    json::object(), "多个文件的目标路径相同: $/o/a.txt", "sameTarget:targetDir@1"},
        FilesReject{
            "renamedOntoAnotherEntry",
            json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}, {"newName", "b.txt"}},
                         {{"sourcePath", "$/in/b.txt"}, {"targetDir", "$/o"}}}),
            json::object(), "多个文件的目标路径相同: $/o/b.txt", "sameTarget:targetDir@1"},
        FilesReject{"newNameTrimmedBeforeComparing",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}},
                                 {{"sourcePath", "$/in/b.txt"},
                                  {"targetDir", "$/o"},
                                  {"newName", " a.txt "}}}),
                    json::object(), "多个文件的目标路径相同: $/o/a.txt", "sameTarget:targetDir@1"},
        FilesReject{"sameTargetThroughALink",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}},
                                 {{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/to-o"}}}),
                    json::object(), "多个文件的目标路径相同: $/to-o/a.txt",
                    "sameTarget:targetDir@1"},
        FilesReject{"sameTargetInAFolderMadeForTheFirst",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/to-o/new"}},
                                 {{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o/new"}}}),
                    json::object(), "多个文件的目标路径相同: $/o/new/a.txt",
                    "sameTarget:targetDir@1"},
        // The copies' temporaries carry the suffix: never copied, never written as a target.
        FilesReject{"sourceNamedLikeATemporary",
                    json::array({{{"sourcePath", "$/in/x.velmorin-tmp"}, {"targetDir", "$/o"}}}),
                    json::object(), "文件名不能以 .velmorin-tmp 结尾", "tempName:sourcePath@0"},
        FilesReject{"sourceNamedLikeATemporaryEvenWhenRenamed",
                    json::array({{{"sourcePath", "$/in/x.velmorin-tmp"},
                                  {"targetDir", "$/o"},
                                  {"newName", "x.txt"}}}),
                    json::object(), "文件名不能以 .velmorin-tmp 结尾", "tempName:sourcePath@0"},
        FilesReject{"blankNewNameKeepsASourceNamedLikeATemporary",
                    json::array({{{"sourcePath", "$/in/x.velmorin-tmp"},
                                  {"targetDir", "$/o"},
                                  {"newName", "   "}}}),
                    json::object(), "文件名不能以 .velmorin-tmp 结尾", "tempName:sourcePath@0"},
        FilesReject{
            "newNameTheFolderItself",
            json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}, {"newName", " . "}}}),
            json::object(), "新文件名无效: .", "invalidNewName:newName@0"},
        FilesReject{
            "newNameTheParentFolder",
            json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}, {"newName", ".."}}}),
            json::object(), "新文件名无效: ..", "invalidNewName:newName@0"},
        FilesReject{"newNameLikeATemporary",
                    json::array({{{"sourcePath", "$/in/a.txt"},
                                  {"targetDir", "$/o"},
                                  {"newName", "y.velmorin-tmp"}}}),
                    json::object(), "文件名不能以 .velmorin-tmp 结尾", "tempName:newName@0"},
        FilesReject{"newNameLikeATemporaryAfterTrimming",
                    json::array({{{"sourcePath", "$/in/a.txt"},
                                  {"targetDir", "$/o"},
                                  {"newName", " a.txt.velmorin-tmp\t"}}}),
                    json::object(), "文件名不能以 .velmorin-tmp 结尾", "tempName:newName@0"},
        FilesReject{"missingSourceBeforeItsName",
                    json::array({{{"sourcePath", "$/in/gone.velmorin-tmp"}, {"targetDir", "$/o"}}}),
                    json::object(), "文件不存在: $/in/gone.velmorin-tmp",
                    "fileMissing:sourcePath@0"},
        FilesReject{"badCharactersBeforeTheTemporaryName",
                    json::array({{{"sourcePath", "$/in/a.txt"},
                                  {"targetDir", "$/o"},
                                  {"newName", "a:b.velmorin-tmp"}}}),
                    json::object(), "新文件名含非法字符: a:b.velmorin-tmp", "badNewName:newName@0"},
        FilesReject{"laterEntryNamedLikeATemporary",
                    json::array({{{"sourcePath", "$/in/a.txt"}, {"targetDir", "$/o"}},
                                 {{"sourcePath", "$/in/b.txt"},
                                  {"targetDir", "$/o"},
                                  {"newName", "b.velmorin-tmp"}}}),
                    json::object(), "文件名不能以 .velmorin-tmp 结尾", "tempName:newName@1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every entry is checked before any folder is made: a list refused at a later entry, or
// for two entries sharing a target, leaves none of its target folders behind.
TEST_F(AppFixture, ARefusedFilesTaskMakesNoFolders) {
  start();
  writeFile(box_.path("in/a.txt"), "a");
  const std::string a = box_.path("in/a.txt");
  // In each list entry 0 is valid and names a folder that does not exist yet. The fault comes only
  // with entry 1: the same target again, a new name of "..", or a missing source. Making folders
  // entry by entry while checking would leave one behind.
  const json lists[] = {
      json::array({{{"sourcePath", a}, {"targetDir", box_.path("e3/case/T")}},
                   {{"sourcePath", a}, {"targetDir", box_.path("e3/case/T")}}}),
      json::array({{{"sourcePath", a}, {"targetDir", box_.path("e4/one")}},
                   {{"sourcePath", a}, {"targetDir", box_.path("e4/two")}, {"newName", ".."}}}),
      json::array({{{"sourcePath", a}, {"targetDir", box_.path("e5/one")}},
                   {{"sourcePath", box_.path("in/missing")}, {"targetDir", box_.path("e5/two")}}}),
  };
  for (const auto& items : lists) {
    rejected("AddFilesTask", json::array({"", items, json::object()}));
  }
  // Looks for the topmost folder of each target, so that a parent such as e3/case left over on the
  // way would be noticed as well.
  for (const char* folder : {"e3", "e4", "e5"}) {
    EXPECT_FALSE(std::filesystem::exists(box_.path(folder))) << folder;
  }
  EXPECT_EQ(ok("ListTasks"), json::array());
}

// in/a.txt is a file, so no folder can be made below it. The entry passes the checks on its own
// values, and the failure shows only when its target folder is to be created.
TEST_F(AppFixture, FilesTaskTargetUnderAFileIsACreateFailure) {
  start();
  writeFile(box_.path("in/a.txt"), "a");
  auto text = rejected("AddFilesTask", json::array({"",
                                                    {{{"sourcePath", box_.path("in/a.txt")},
                                                      {"targetDir", box_.path("in/a.txt/sub")}}},
                                                    json::object()}));
  // Only the fixed start is compared, as the reason after it is not part of the rule's own text.
  EXPECT_TRUE(text.starts_with("创建目标目录失败: ")) << text;
}

// Both entries copy one source into one folder, as a.txt and as A.txt. A comparison that ignored
// letter case would refuse the second as the same target.
TEST_F(AppFixture, FilesTaskTargetsThatDifferInLetterCaseAreTwoFiles) {
  start();
  writeFile(box_.path("in/a.txt"), "a");
  auto task =
      ok("AddFilesTask",
         json::array({"",
                      {{{"sourcePath", box_.path("in/a.txt")}, {"targetDir", box_.path("o")}},
                       {{"sourcePath", box_.path("in/a.txt")},
                        {"targetDir", box_.path("o")},
                        {"newName", "A.txt"}}},
                      json::object()}));
  EXPECT_EQ(task["items"].size(), 2u);
}

TEST_F(AppFixture, TheTemporarySuffixCountsOnlyAtTheEndOfAName) {
  start();
  // Here the suffix stands in the middle of the name, which ends in .txt.
  writeFile(box_.path("in/a.velmorin-tmp.txt"), "a");
  std::filesystem::create_directories(box_.path("src.velmorin-tmpx"));
  // The second new name, velmorin-tmp, lacks the leading dot and so does not end in .velmorin-tmp.
  // It also keeps the targets apart, since both entries copy the same file into o.
  auto task = ok("AddFilesTask", json::array({"",
                                              {{{"sourcePath", box_.path("in/a.velmorin-tmp.txt")},
                                                {"targetDir", box_.path("o")}},
                                               {{"sourcePath", box_.path("in/a.velmorin-tmp.txt")},
                                                {"targetDir", box_.path("o")},
                                                {"newName", "velmorin-tmp"}}},
                                              json::object()}));
  EXPECT_EQ(task["items"].size(), 2u);
  // Folder names that hold the suffix without ending in it: one goes on with an x, the other with
  // .d.
  ok("AddFolderTask", json::array({"", box_.path("src.velmorin-tmpx"),
                                   box_.path("dst.velmorin-tmp.d"), json::object()}));
  // Only files are copies' temporaries: a folder of such a name is copied from and into.
  std::filesystem::create_directories(box_.path("in.velmorin-tmp"));
  // Source and target both end in exactly the suffix, which would be refused for a file.
  ok("AddFolderTask", json::array({"", box_.path("in.velmorin-tmp"), box_.path("out.velmorin-tmp"),
                                   json::object()}));
}

TEST_F(AppFixture, FilesTaskGetsTheDefaultNameAndCleanedEntries) {
  start();
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) writeFile(box_.path(std::string("in/") + f), f);
  // Each entry brings its own point: a blank new name, a new name with outer spaces together with
  // a done mark, and an unknown member. The first and the third share the folder o1 but not a
  // target, because their file names differ.
  json items = json::array({
      {{"sourcePath", box_.path("in//a.txt")},
       {"targetDir", " " + box_.path("o1/") + " "},
       {"newName", "   "}},
      {{"sourcePath", box_.path("in/b.txt")},
       {"targetDir", box_.path("o2")},
       {"newName", " renamed.txt "},
       {"done", true}},
      {{"sourcePath", box_.path("in/c.txt")}, {"targetDir", box_.path("o1")}, {"extra", "x"}},
  });
  auto task = ok("AddFilesTask", json::array({"", items, {{"mode", "twoway"}}}));
  // The name was left empty, so the default is used, which states the number of entries, here 3.
  EXPECT_EQ(task["name"], "文件复制 3 项");
  EXPECT_EQ(task["type"], "files");
  // Each entry carries its own source and target, so the two paths of the task itself stay empty.
  EXPECT_EQ(task["sourceDir"], "");
  EXPECT_EQ(task["targetDir"], "");
  EXPECT_EQ(task["options"]["mode"], "twoway");
  // What cleaning leaves: "in//a.txt" loses a slash, a new name of three spaces becomes empty, "
  // renamed.txt " loses its spaces, done is kept as given and is false when missing, and "extra"
  // is dropped.
  json want = json::array({
      {{"sourcePath", box_.path("in/a.txt")},
       {"targetDir", box_.path("o1")},
       {"newName", ""},
       {"done", false}},
      {{"sourcePath", box_.path("in/b.txt")},
       {"targetDir", box_.path("o2")},
       {"newName", "renamed.txt"},
       {"done", true}},
      {{"sourcePath", box_.path("in/c.txt")},
       {"targetDir", box_.path("o1")},
       {"newName", ""},
       {"done", false}},
  });
  // Compares the whole array, so the order of the entries and the absence of further members count
  // as well.
  EXPECT_EQ(task["items"], want);
  // o2 is the target of the second entry alone, so the folders are made for later entries and not
  // just for the first.
  EXPECT_TRUE(std::filesystem::is_directory(box_.path("o2")));
}

TEST_F(AppFixture, TheNewTaskReachesTheTaskFile) {
  start();
  const std::string id = addFolderTask(tree("src", {}), box_.path("dst"));
  // The flush loop writes within a few hundred milliseconds; Shutdown writes at the latest.
  app().Shutdown();
  // Shutdown has returned, so the file can be read without a wait. The id is looked for as plain
  // text, which is enough to show that the task was written.
  EXPECT_NE(readFile(box_.dataDir() + "/tasks.json").find(id), std::string::npos);
}

}  // namespace
}  // namespace velmorin::app::testing
