/*
 * Builds small zip archives, unpacks them with extractZip into a scratch folder and compares the
 * resulting tree, contents and modes. The fixture keeps archive and destination side by side, so a
 * listing of the scratch folder also shows what landed beside the destination. Most tests go
 * through extract(), which writes the archive and unpacks it; those needing raw bytes or their own
 * Limits write the archive themselves. Two tables cover kinds of entry and limits, and single
 * tests cover links, permissions, overwriting and failures.
 */
#include "updater/extract_zip.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures.hpp"
#include "platform/scratch.hpp"
#include "updater/texts.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using testing::readFile;
using testing::treeOf;
using testing::writeFile;
using Tree = std::set<std::string>;

class ExtractZip : public ::testing::Test {
 protected:
  // Writes the archive beside the destination, so that anything landing outside the
  // destination shows up in the scratch folder's tree.
  Status extract(const std::vector<Entry>& entries) {
    // Each call writes the same archive path again, so a test can unpack several archives in turn
    // into one destination.
    writeFile(archive(), testing::zipBytes(entries));
    return extractZip(archive(), dest());
  }
  fs::path archive() const { return scratch / "archive.zip"; }
  fs::path dest() const { return scratch / "dest"; }
  Tree outside() const {
    Tree tree = treeOf(scratch.dir());
    // treeOf lists folders with a trailing slash, so this prefix drops the destination itself
    // along with its contents, while a sibling such as dest2/ would stay in the result.
    std::erase_if(tree, [](const std::string& p) { return p.starts_with("dest/"); });
    return tree;
  }

  velmorin::testing::Scratch scratch;
};

struct EntriesCase {
  const char* name;
  std::vector<Entry> entries;
  Tree want;  // the destination's tree afterwards
};
void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.name; }

// ExtractZip already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ExtractEntries : public ExtractZip, public ::testing::WithParamInterface<EntriesCase> {};

TEST_P(ExtractEntries, WritesOnlyInsideTheDestination) {
  // A skipped entry is no failure: the status is still success.
  ASSERT_TRUE(extract(GetParam().entries));
  EXPECT_EQ(treeOf(dest()), GetParam().want);
  EXPECT_EQ(outside(), (Tree{"archive.zip"}));
}

// Placed after a bad entry, it shows that unpacking goes on past the skipped one.
const Entry keep{"keep.txt", "k"};

// In name_cleaned, a/./b/../c.txt becomes a/c.txt and no a/b/ folder is left behind. The lib entry
// has no trailing slash, so its mode alone marks it as a folder. A link entry ends up as a plain
// file.
INSTANTIATE_TEST_SUITE_P(
    Archives, ExtractEntries,
    ::testing::Values(
        EntriesCase{"parent_escape_skipped", {{"../x", "evil"}, keep}, {"keep.txt"}},
        EntriesCase{"deep_escape_skipped", {{"a/../../x", "evil"}, keep}, {"keep.txt"}},
        EntriesCase{
            "absolute_skipped", {{"/tmp/velmorin-absolute-entry", "evil"}, keep}, {"keep.txt"}},
        EntriesCase{"two_leading_dots_skipped", {{"..foo", "evil"}, keep}, {"keep.txt"}},
        EntriesCase{"name_cleaned",
                    {{"a/./b/../c.txt", "c"}, {"d//e.txt", "e"}},
                    {"a/", "a/c.txt", "d/", "d/e.txt"}},
        EntriesCase{"folder_entry_made_empty",
                    {{"docs/", "", Entry::folder, 0755}, keep},
                    {"docs/", "keep.txt"}},
        EntriesCase{"folder_by_mode_alone", {{"lib", "", Entry::folder, 0755}}, {"lib/"}},
        EntriesCase{
            "link_entry_becomes_file", {{"link", "/etc/passwd", Entry::link, 0777}}, {"link"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExtractZip, AbsoluteEntryIsSkipped) {
  // The absolute path points into the scratch folder, so a stray write would land where the test
  // can look for it and where it is cleaned up.
  const fs::path target = scratch / "outside/absolute.txt";
  ASSERT_TRUE(extract({{target.string(), "evil"}, keep}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(treeOf(dest()), (Tree{"keep.txt"}));
}

TEST_F(ExtractZip, LinkEntryHoldsItsTargetAsText) {
  ASSERT_TRUE(extract({{"sub/link", "../../outside", Entry::link, 0777}}));
  const fs::path link = dest() / "sub/link";
  // is_symlink looks at the path itself without following it, so even a dangling link would be
  // noticed.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(readFile(link), "../../outside");
}

TEST_F(ExtractZip, KeepsOnlyTheExecutableBit) {
  ASSERT_TRUE(
      extract({{"bin/velmorin", "#!", Entry::file, 04755}, {"readme", "r", Entry::file, 0600}}));
  // The struct keyword is needed because a function named stat exists too.
  struct stat program {
  }, readme{};
  ASSERT_EQ(::stat((dest() / "bin/velmorin").c_str(), &program), 0);
  ASSERT_EQ(::stat((dest() / "readme").c_str(), &readme), 0);
  // 04755 is set-user-ID plus 0755: the owner's execute bit must survive and the set-user-ID bit
  // must not. The readme was stored as 0600, so its group read bit can only come from the default
  // mode, which needs a umask that leaves that bit, such as 022.
  EXPECT_NE(program.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(program.st_mode & S_ISUID, 0u);
  EXPECT_EQ(readme.st_mode & S_IXUSR, 0u);
  EXPECT_NE(readme.st_mode & S_IRGRP, 0u) << "stored permission bits are not applied";
}

TEST_F(ExtractZip, ReplacesExistingFiles) {
  // The old text is longer than the new one, so writing over it without truncating would leave a
  // visible tail.
  writeFile(dest() / "app.cfg", "old and longer");
  ASSERT_TRUE(extract({{"app.cfg", "new"}}));
  EXPECT_EQ(readFile(dest() / "app.cfg"), "new");
}

TEST_F(ExtractZip, NeverWritesThroughALinkInTheDestination) {
  writeFile(scratch / "outside/target.txt", "precious");
  fs::create_directories(dest());
  fs::create_directory_symlink(scratch / "outside", dest() / "dirlink");
  fs::create_symlink(scratch / "outside/target.txt", dest() / "filelink");
  // A hard link shares its data with the outside file and doesn't show as a link. Opening it and
  // truncating would change the outside file too, so the existing name has to be replaced, not
  // written into.
  fs::create_hard_link(scratch / "outside/target.txt", dest() / "hardlink");

  EXPECT_TRUE(extract({{"filelink", "replaced"}, {"hardlink", "replaced"}}));
  EXPECT_FALSE(fs::is_symlink(dest() / "filelink"));
  EXPECT_EQ(readFile(dest() / "filelink"), "replaced");
  EXPECT_EQ(readFile(dest() / "hardlink"), "replaced");

  // A link as the last element is replaced, but a link used as a folder on the way makes the
  // extraction fail. The same holds below when the folders are entries themselves.
  EXPECT_FALSE(extract({{"dirlink/evil.txt", "evil"}}));
  EXPECT_FALSE(
      extract({{"dirlink/", "", Entry::folder, 0755}, {"dirlink/sub/", "", Entry::folder, 0755}}));
  EXPECT_EQ(treeOf(scratch / "outside"), (Tree{"target.txt"}));
  EXPECT_EQ(readFile(scratch / "outside/target.txt"), "precious");
}

TEST_F(ExtractZip, StopsAtTheFirstFailingEntryKeepingEarlierOnes) {
  // first.txt is already a file when the second entry needs it as a folder. The failure names it,
  // the third entry is not reached, and nothing written earlier is rolled back.
  auto status = extract({{"first.txt", "1"}, {"first.txt/inner", "x"}, {"third.txt", "3"}});
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().message(), ::testing::HasSubstr("first.txt"));
  EXPECT_EQ(treeOf(dest()), (Tree{"first.txt"}));
}

TEST_F(ExtractZip, EmptyArchiveMakesNoDestination) {
  // Success doesn't promise that the destination exists; a caller has to allow for a missing
  // folder.
  ASSERT_TRUE(extract({}));
  EXPECT_FALSE(fs::exists(dest()));
}

TEST_F(ExtractZip, RefusesWhatIsNoArchive) {
  // The second case is a file of zero bytes, which is refused just like the text and is not taken
  // for an archive without entries.
  for (const std::string bytes : {"not a zip at all", ""}) {
    writeFile(archive(), bytes);
    auto status = extractZip(archive(), dest());
    ASSERT_FALSE(status);
    EXPECT_THAT(status.error().message(), ::testing::StartsWith(std::string(texts::NotAZip)));
    EXPECT_FALSE(fs::exists(dest()));
  }
}

TEST_F(ExtractZip, DamagedEntryFails) {
  // A local file header takes 30 bytes and the name data.bin another 8, so without an extra field
  // the data begins at offset 38 and bytes 40 and 41 lie inside it. A longer name would move the
  // data and call for other offsets.
  std::string bytes = testing::zipBytes({{"data.bin", std::string(4096, 'a')}});
  // The entry is stored compressed; flipping bytes in its data breaks it.
  bytes[40] ^= 0x55;
  bytes[41] ^= 0x55;
  writeFile(archive(), bytes);
  EXPECT_FALSE(extractZip(archive(), dest()));
}

struct LimitCase {
  const char* name;
  uint64_t bytes;    // Limits::unpackedBytes
  uint64_t entries;  // Limits::entries
  std::vector<Entry> archive;
  // This is a view, so the text it refers to must outlive the case; the constants in texts do.
  std::string_view refusal;  // empty when the archive is unpacked
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class ExtractWithinLimits : public ExtractZip, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ExtractWithinLimits, RefusesBeforeWritingAnything) {
  const auto& c = GetParam();
  writeFile(archive(), testing::zipBytes(c.archive));
  Limits limits;
  limits.unpackedBytes = c.bytes;
  limits.entries = c.entries;
  auto status = extractZip(archive(), dest(), limits);
  if (c.refusal.empty()) {
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_FALSE(treeOf(dest()).empty());
  } else {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.refusal);
    // In the rows where an entry that fits comes first, the missing folder shows that the totals
    // are checked before the first write.
    EXPECT_FALSE(fs::exists(dest()));
  }
  EXPECT_EQ(outside(), (Tree{"archive.zip"}));
}

// The folder b/ counts as an entry, which makes three.
const std::vector<Entry> threeEntries{{"a", "1"}, {"b/", "", Entry::folder}, {"b/c", "3"}};

// Both limits are inclusive: 5 + 5 bytes pass a limit of 10, and 5 + 6 do not. Skipped entries
// count, so ../x and keep.txt together exceed a limit of one. The last row counts unpacked sizes:
// 1 + 1,048,577 bytes exceed 1,048,576, however small the archive itself is.
INSTANTIATE_TEST_SUITE_P(
    UnpackLimits, ExtractWithinLimits,
    ::testing::Values(
        LimitCase{"entries_at_the_limit", 100, 3, threeEntries, {}},
        LimitCase{"entries_past_the_limit", 100, 2, threeEntries, texts::TooManyEntries},
        LimitCase{
            "skipped_entries_count_too", 100, 1, {{"../x", "e"}, keep}, texts::TooManyEntries},
        LimitCase{"bytes_at_the_limit", 10, 10, {{"a", "12345"}, {"b", "67890"}}, {}},
        LimitCase{"bytes_past_the_limit",
                  10,
                  10,
                  {{"a", "12345"}, {"b", "678901"}},
                  texts::UnpackedTooLarge},
        LimitCase{"small_archive_unpacking_large",
                  1 << 20,
                  10,
                  {keep, {"zeros.bin", std::string((1 << 20) + 1, '0')}},
                  texts::UnpackedTooLarge}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::updater
