// The folders a run writes into, and which two runs overlap, under both systems' rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheduler/overlap.hpp"

namespace velmorin::scheduler {
namespace {

using ::testing::ElementsAre;

// Builds pairs of tasks, turns each into the set of folders it writes under one system's path
// rules, and checks whether the two sets touch. Folder runs and file lists go through the same two
// calls, writtenFolders and then overlap. A target folder is always in the set, while a source
// folder joins it only in two-way mode, where a file item counts with the folder that holds it.
// Nothing here touches the disk, so the paths need not exist.
model::Task folderRun(std::string source, std::string target,
                      model::CompareMode mode = model::CompareMode::Overwrite) {
  model::Task t;
  t.Type = model::TaskType::Folder;
  t.SourceDir = std::move(source);
  t.TargetDir = std::move(target);
  t.Options.Mode = mode;
  return t;
}

// Items as {source file, target folder}.
model::Task listRun(std::vector<std::pair<std::string, std::string>> items,
                    model::CompareMode mode = model::CompareMode::Overwrite) {
  model::Task t;
  t.Type = model::TaskType::Files;
  t.Options.Mode = mode;
  // Items must hold a list before the loop reaches through it; with no pairs the task keeps an
  // empty list, not an absent one.
  t.Items.emplace();
  for (auto& [source, target] : items) t.Items->push_back({source, target, "", false});
  return t;
}

// Both tasks are read under the same rules, given by the row and not by the system the test runs
// on, so Windows paths are checked on Linux too.
struct OverlapCase {
  std::string name;
  base::PathRules rules;
  model::Task a;
  model::Task b;
  bool overlaps;
};
// GoogleTest finds this by its name and prints the case name in a failure instead of the raw bytes
// of both tasks.
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class OverlapTableTest : public ::testing::TestWithParam<OverlapCase> {};

// Containment has a direction but overlap has none: with /d on one side and /d/x/y on the other,
// the answer must be the same whichever is passed first.
TEST_P(OverlapTableTest, BothWaysRound) {
  const OverlapCase& c = GetParam();
  const WrittenFolders a = writtenFolders(c.a, c.rules);
  const WrittenFolders b = writtenFolders(c.b, c.rules);
  EXPECT_EQ(overlap(a, b), c.overlaps);
  EXPECT_EQ(overlap(b, a), c.overlaps);
}

constexpr auto kPx = base::PathRules::posix;
constexpr auto kWin = base::PathRules::windows;
// Only two-way mode makes the source a written folder. One-way and the default overwrite mode just
// read it, so two such runs may share a source.
constexpr model::CompareMode kTwoWay = model::CompareMode::TwoWay;
constexpr model::CompareMode kOneWay = model::CompareMode::OneWay;

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTableTest,
    ::testing::Values(
        OverlapCase{"SameTarget", kPx, folderRun("/s1", "/d/x"), folderRun("/s2", "/d/x"), true},
        OverlapCase{"TargetContainsTheOther", kPx, folderRun("/s1", "/d"),
                    folderRun("/s2", "/d/x/y"), true},
        OverlapCase{"TargetInsideTheOther", kPx, folderRun("/s1", "/d/x/y"),
                    folderRun("/s2", "/d/x"), true},
        OverlapCase{"SiblingsWithACommonPrefix", kPx, folderRun("/s1", "/d/x"),
                    folderRun("/s2", "/d/xy"), false},
        OverlapCase{"SiblingsSortedBetween", kPx, folderRun("/s1", "/d/x"),
                    folderRun("/s2", "/d/x-1"), false},
        OverlapCase{"TrailingSeparators", kPx, folderRun("/s1", "/d/x//"),
                    folderRun("/s2", "/d/x"), true},
        OverlapCase{"DotsCleaned", kPx, folderRun("/s1", "/d/a/../x/."),
                    folderRun("/s2", "/d/x/sub"), true},
        OverlapCase{"RootHoldsEverything", kPx, folderRun("/s1", "/"),
                    folderRun("/s2", "/d/x"), true},
        OverlapCase{"PosixKeepsLetterCase", kPx, folderRun("/s1", "/d/X"),
                    folderRun("/s2", "/d/x"), false},
        OverlapCase{"SameSourceDifferentTargets", kPx, folderRun("/s", "/d/1"),
                    folderRun("/s", "/d/2"), false},
        OverlapCase{"OneWayOnlyReadsItsSource", kPx, folderRun("/s", "/d/1", kOneWay),
                    folderRun("/s2", "/s/sub"), false},
        OverlapCase{"TwoWayWritesItsSource", kPx, folderRun("/s", "/d/1", kTwoWay),
                    folderRun("/s2", "/s/sub"), true},
        OverlapCase{"TwoWaySourceIsTheOthersTarget", kPx, folderRun("/s", "/d/1", kTwoWay),
                    folderRun("/d/1/in", "/t", kTwoWay), true},
        OverlapCase{"TwoWayBothApart", kPx, folderRun("/s1", "/d/1", kTwoWay),
                    folderRun("/s2", "/d/2", kTwoWay), false},
        OverlapCase{"FileItemTarget", kPx,
                    listRun({{"/in/a.txt", "/out/1"}, {"/in/b.txt", "/out/2"}}),
                    folderRun("/s", "/out/2/deep"), true},
        OverlapCase{"FileItemsApart", kPx,
                    listRun({{"/in/a.txt", "/out/1"}, {"/in/b.txt", "/out/2"}}),
                    folderRun("/s", "/out/3"), false},
        OverlapCase{"FileItemSourceFolderOneWay", kPx, listRun({{"/in/a.txt", "/out"}}),
                    folderRun("/s", "/in"), false},
        OverlapCase{"FileItemSourceFolderTwoWay", kPx,
                    listRun({{"/in/a.txt", "/out"}}, kTwoWay), folderRun("/s", "/in"), true},
        OverlapCase{"FileItemSourceFolderNotTheFile", kPx,
                    listRun({{"/in/a.txt", "/out"}}, kTwoWay),
                    folderRun("/s", "/in/a.txt.d"), true},
        OverlapCase{"TwoFileListsSharingAFolder", kPx,
                    listRun({{"/i/1", "/o/a"}, {"/i/2", "/o/b"}}),
                    listRun({{"/i/3", "/o/c"}, {"/i/4", "/o/b/x"}}), true},
        OverlapCase{"FileListWithoutItems", kPx, listRun({}), folderRun("/s", "/"), false},
        OverlapCase{"UnknownTypeWritesNowhere", kPx,
                    [] {
                      // Both sides name the same folders, so with the type left as Folder this
                      // pair would overlap; the changed type alone makes the answer false.
                      auto t = folderRun("/s", "/d");
                      t.Type = model::OrText<model::TaskType>::fromText("mirror");
                      return t;
                    }(),
                    folderRun("/s", "/d"), false},
        OverlapCase{"WindowsFoldsCaseAndSeparators", kWin, folderRun("C:\\s1", "C:\\Data\\X"),
                    folderRun("C:\\s2", "c:/data/x/sub"), true},
        OverlapCase{"WindowsFoldsBeyondAscii", kWin, folderRun("C:\\s1", "C:\\Ärger\\Ω"),
                    folderRun("C:\\s2", "c:\\ärger\\ω"), true},
        OverlapCase{"WindowsSiblingsWithACommonPrefix", kWin, folderRun("C:\\s1", "C:\\d\\x"),
                    folderRun("C:\\s2", "C:\\d\\xy"), false},
        OverlapCase{"WindowsOtherDrive", kWin, folderRun("C:\\s1", "C:\\d"),
                    folderRun("C:\\s2", "D:\\d"), false},
        OverlapCase{"WindowsDriveRoot", kWin, folderRun("C:\\s1", "D:\\"),
                    folderRun("C:\\s2", "d:\\backup"), true},
        OverlapCase{"WindowsTrailingSeparator", kWin, folderRun("C:\\s1", "C:\\d\\x\\"),
                    folderRun("C:\\s2", "C:\\D\\X"), true},
        OverlapCase{"WindowsShareAndFolderBelow", kWin, folderRun("C:\\s1", "\\\\srv\\share"),
                    folderRun("C:\\s2", "\\\\SRV\\Share\\sub"), true},
        OverlapCase{"WindowsShareSpelledWithARoot", kWin, folderRun("C:\\s1", "\\\\srv\\share\\"),
                    folderRun("C:\\s2", "\\\\srv\\share"), true},
        OverlapCase{"WindowsSharesWithACommonPrefix", kWin, folderRun("C:\\s1", "\\\\srv\\a"),
                    folderRun("C:\\s2", "\\\\srv\\ab"), false},
        OverlapCase{"WindowsTwoWayItemSourceFolder", kWin,
                    listRun({{"C:\\In\\f.txt", "D:\\out"}}, kTwoWay),
                    folderRun("C:\\s", "c:/in"), true},
        OverlapCase{"BackslashIsPartOfTheNameOnPosix", kPx, folderRun("/s1", "/d\\x"),
                    folderRun("/s2", "/d"), false}),
    [](const auto& info) { return info.param.name; });

// Six folders go in and four keys come out: both files in /in share one key, and /out/ and /out
// become the same one. The keys are also sorted, whatever the order of the items.
TEST(WrittenFoldersTest, ListsEachFolderOnceInOrder) {
  auto posix = writtenFolders(
      listRun({{"/in/b.txt", "/out/"}, {"/in/a.txt", "/out"}, {"/a/c.txt", "/z"}}, kTwoWay),
      base::PathRules::posix);
  EXPECT_THAT(posix.keys, ElementsAre("/a", "/in", "/out", "/z"));

  auto windows =
      writtenFolders(listRun({{"C:\\In\\a.txt", "D:/Out"}, {"c:/in/b.txt", "d:\\OUT\\"}}, kTwoWay),
                     base::PathRules::windows);
  EXPECT_THAT(windows.keys, ElementsAre("c:\\in", "d:\\out"));

  // The source /s is missing from the keys because the default mode only reads it.
  auto oneWay = writtenFolders(folderRun("/s", "/d/./x/"), base::PathRules::posix);
  EXPECT_THAT(oneWay.keys, ElementsAre("/d/x"));
  // A file directly under the root has / as its folder; cutting the path at its last separator
  // would leave an empty key instead.
  auto root = writtenFolders(listRun({{"/f.txt", "/o"}}, kTwoWay), base::PathRules::posix);
  EXPECT_THAT(root.keys, ElementsAre("/", "/o"));
}

}  // namespace
}  // namespace velmorin::scheduler
