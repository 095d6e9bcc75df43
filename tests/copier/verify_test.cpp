// Verified copies: the digest both systems compute, and folder and file-list runs with
// "verify" on, whose copies are read back and counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "copier/digest.hpp"
#include "run_files_fixture.hpp"
#include "run_folder_fixture.hpp"

namespace velmorin::copier::testing {
namespace {

std::string hex(const DigestValue& v) {
  std::string out;
  char two[3];
  for (unsigned char c : v) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

struct DigestCase {
  const char* name;
  std::string bytes;
  size_t piece;  // fed this many bytes at a time
  const char* expected;
};

std::string counting(size_t repeats) {
  std::string s;
  for (size_t r = 0; r < repeats; ++r) {
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  }
  return s;
}

class DigestTest : public ::testing::TestWithParam<DigestCase> {};

// BLAKE2b-256 on both systems (libsodium, libgcrypt): the same values as the reference,
// however the bytes are cut into pieces.
TEST_P(DigestTest, IsBlake2b256) {
  const auto& c = GetParam();
  digest d;
  for (size_t at = 0; at < c.bytes.size(); at += c.piece) {
    d.add(c.bytes.data() + at, std::min(c.piece, c.bytes.size() - at));
  }
  EXPECT_EQ(hex(d.finish()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DigestTest,
    ::testing::Values(
        DigestCase{"nothing", "", 1,
                   "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"},
        DigestCase{"abc", "abc", 3,
                   "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
        DigestCase{"one_mib_whole", counting(4096), 1 << 20,
                   "0f3f8fd232671ccf3fa0b0ddd0ee656d7d6cd1fb370d8eb61031e89da48d77ee"},
        DigestCase{"one_mib_in_odd_pieces", counting(4096), 1000,
                   "0f3f8fd232671ccf3fa0b0ddd0ee656d7d6cd1fb370d8eb61031e89da48d77ee"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sizes on each side of the copy's ways: empty, one chunk, several, above the size that
// one thread copies and checks alone, and over more than one read-back segment.
const size_t kSizes[] = {0, 1, 32 * 1024 + 1, 300 * 1024, (8 << 20) + 3, (40 << 20) + 7};

TEST_F(RunFolderTest, VerifiedCopiesAreWholeAndCounted) {
  task.Options.Verify = true;
  std::vector<std::string> names;
  for (size_t size : kSizes) {
    names.push_back("d/f" + std::to_string(size));
    writeFile(sub(src, names.back()), pattern(size, static_cast<char>('a' + size % 7)), at(500));
  }
  writeFile(sub(src, "same"), "kept", at(700));
  writeFile(sub(dst, "same"), "kept", at(700));
  writeFile(sub(src, "back"), "older", at(700));
  writeFile(sub(dst, "back"), "newer, copied back", at(800));
  task.Options.Mode = model::CompareMode::TwoWay;
  // Each copy is counted by the time it is reported.
  int64_t reported = 0;
  rec.onFile = [&, inner = rec.onFile](const FileEvent& e) {
    if (e.Action == model::FileAction::Copied) {
      EXPECT_EQ(task.Verified, ++reported) << e.RelPath;
    }
    inner(e);
  };
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(readFile(sub(src, "back")), "newer, copied back");
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(readFile(sub(dst, names[i])), readFile(sub(src, names[i]))) << names[i];
    EXPECT_EQ(mtimeOf(sub(dst, names[i])), onDisk(at(500))) << names[i];
    EXPECT_FALSE(exists(sub(dst, names[i]) + ".velmorin-tmp")) << names[i];
  }
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_EQ(task.DoneKeys->size(), names.size() + 2);
  // A copy back is verified too; the file the compare decision left alone was not copied.
  EXPECT_EQ(task.Verified, static_cast<int64_t>(names.size() + 1));
}

TEST_F(RunFolderTest, WithoutVerifyNothingIsCounted) {
  writeFile(sub(src, "a"), "a");
  task.Verified = 5;  // what an earlier run left
  ASSERT_TRUE(run().has_value());
  EXPECT_EQ(task.Verified, 0);
  EXPECT_EQ(readFile(sub(dst, "a")), "a");
}

// A run paused after its first file and resumed: each run counts the files it verified,
// and the resumed one carries on where the first stopped.
TEST_F(RunFolderTest, VerifiedRunResumesAfterPause) {
  task.Options.Verify = true;
  // Each larger than what the workers copy, so the run's own thread copies one at a time.
  constexpr size_t kSize = 300'000;
  for (const char* name : {"1", "2", "3"}) writeFile(sub(src, name), pattern(kSize, *name));
  rec.onFile = [&, inner = rec.onFile](const FileEvent& e) {
    if (e.Action == model::FileAction::Copied) ctrl.SetPaused(true);
    inner(e);
  };
  auto st = run();
  ASSERT_FALSE(st.has_value());
  ASSERT_TRUE(st.error().is(errPaused()));
  ASSERT_EQ(task.DoneKeys, model::KeyList{"1"});
  EXPECT_EQ(task.Verified, 1);
  EXPECT_FALSE(exists(sub(dst, "2")));

  Control again;
  rec.clear();
  rec.onFile = [&](const FileEvent& e) { rec.events.push_back(e); };
  ASSERT_TRUE(
      RunFolder(ctx, task, again, rec.emit, rec.onFileDone, rec.onFile, frozenClock()).has_value());
  EXPECT_EQ(task.DoneKeys->size(), 3u);
  EXPECT_EQ(task.Verified, 2);
  for (const char* name : {"1", "2", "3"}) {
    EXPECT_EQ(readFile(sub(dst, name)), pattern(kSize, *name)) << name;
  }
}

TEST_F(RunFilesTest, VerifiedCopiesAreWholeAndCounted) {
  task.Options.Verify = true;
  for (size_t size : kSizes) {
    const std::string name = "f" + std::to_string(size);
    writeFile(tree.path(name), pattern(size, 'k'), at(900));
    task.Items->push_back({tree.path(name), tree.path("out"), "", false});
  }
  add("renamed.txt", "content", "out", "new.txt");
  ASSERT_TRUE(run().has_value());
  for (const auto& item : *task.Items) {
    const std::string target =
        sub(tree.path("out"),
            item.NewName.empty() ? fs::path(item.SourcePath).filename().string() : item.NewName);
    EXPECT_EQ(readFile(target), readFile(item.SourcePath)) << target;
    EXPECT_TRUE(item.Done) << target;
  }
  EXPECT_TRUE(task.FailedKeys->empty());
  EXPECT_EQ(task.Verified, static_cast<int64_t>(std::size(kSizes) + 1));
}

}  // namespace
}  // namespace velmorin::copier::testing
