// Sorting dropped paths for the page's tabs.
#include <sys/stat.h>
#include <unistd.h>

#include "app/drop.hpp"
#include "support.hpp"

namespace velmorin::app::testing {
namespace {

using namespace std::string_literals;

// Runs ProcessDrop over real files in a temporary tree and checks how dropped paths are split into
// dirs and files for a given tab. A case holds its paths and its expected JSON with "$" in place
// of the tree's root, and both are expanded only once the tree exists, since cases are built
// before it. The last test makes the same request through the app's page calls.
struct DropCase {
  const char* name;
  std::vector<std::string> paths;  // "$" stands for the fixture folder
  const char* tab;
  json want;
};

class Drops : public ::testing::TestWithParam<DropCase> {
 protected:
  void SetUp() override {
    // a/ holds two files, a folder, a link to a file and a named pipe; only x and y count.
    writeFile(tree_.path("a/y"), "y");
    writeFile(tree_.path("a/x"), "x");
    // A file one level further down shows that listing a folder doesn't descend into its
    // subfolders.
    writeFile(tree_.path("a/z/inner"), "i");
    ASSERT_EQ(::symlink(tree_.path("a/x").c_str(), tree_.path("a/link").c_str()), 0);
    ASSERT_EQ(::mkfifo(tree_.path("a/pipe").c_str(), 0600), 0);
    writeFile(tree_.path("f.txt"), "f");
  }
  std::string at(std::string p) const {
    // The search starts again at the front after a replacement, so the root itself must hold no
    // "$".
    for (size_t i; (i = p.find('$')) != std::string::npos;) p.replace(i, 1, tree_.root());
    return p;
  }
  TempTree tree_;
};

TEST_P(Drops, SortIntoFoldersAndFiles) {
  std::vector<std::string> paths;
  for (const auto& p : GetParam().paths) paths.push_back(at(p));
  auto got = json::parse(dropResultJson(ProcessDrop(paths, GetParam().tab)));
  // Both sides are compared as parsed JSON: spacing doesn't count, but the order within a list
  // does.
  EXPECT_EQ(got, json::parse(at(GetParam().want.dump())));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Drops,
    ::testing::Values(
        DropCase{"filesTabListsRegularFilesInNameOrder",
                 {"$/a"},
                 "files",
                 {{"dirs", nullptr}, {"files", {"$/a/x", "$/a/y"}}}},
        DropCase{
            "folderTabKeepsTheFolder", {"$/a"}, "folder", {{"dirs", {"$/a"}}, {"files", nullptr}}},
        DropCase{
            "tasksTabKeepsTheFolder", {"$/a"}, "tasks", {{"dirs", {"$/a"}}, {"files", nullptr}}},
        DropCase{"folderFilesComeAtTheirPlace",
                 {"$/f.txt", "$/a", "$/f.txt"},
                 "files",
                 {{"dirs", nullptr}, {"files", {"$/f.txt", "$/a/x", "$/a/y", "$/f.txt"}}}},
        DropCase{"fileOnFolderTab",
                 {"$/f.txt", "$/a"},
                 "folder",
                 {{"dirs", {"$/a"}}, {"files", {"$/f.txt"}}}},
        DropCase{"vanishedPathsAreInNeitherList",
                 {"$/gone", ""},
                 "files",
                 {{"dirs", nullptr}, {"files", nullptr}}},
        // The system would look up only the part before the NUL.
        DropCase{"pathsHoldingNulArePassedOver",
                 {"$/f.txt\0"s, "$/a\0/x"s, "$/a\0"s},
                 "files",
                 {{"dirs", nullptr}, {"files", nullptr}}},
        DropCase{"nothingDropped", {}, "folder", {{"dirs", nullptr}, {"files", nullptr}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppFixture, ProcessDropIsAPageMethod) {
  start();
  tree("d", {{"one", "1"}});
  EXPECT_EQ(ok("ProcessDrop", json::array({{box_.path("d")}, "files"})),
            (json{{"dirs", nullptr}, {"files", {box_.path("d/one")}}}));
  // Null in place of the paths is accepted like an empty drop, and both lists come back as null,
  // not as empty arrays.
  EXPECT_EQ(ok("ProcessDrop", json::array({nullptr, "files"})),
            (json{{"dirs", nullptr}, {"files", nullptr}}));
}

}  // namespace
}  // namespace velmorin::app::testing
