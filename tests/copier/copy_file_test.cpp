/*
 * Checks copyFileSafe on real files in a fresh folder, for behaviour expected on both Linux and
 * Windows. The fixture supplies src, dst and tmp, the name the copy is written under before it
 * takes the target's place. The tests look at the returned status, then at what is left on disk: a
 * failed copy must leave an old target as it was and nothing under tmp. Callbacks given as onBytes
 * record progress or interfere in the middle of a copy.
 */
#include "copier/copy_file.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "copy_file_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

TEST_F(CopyFileSafe, CopiesContentAndBothTimes) {
  const std::string content = pattern(3 * kChunkSize + 123);
  writeFile(src, content);
  const auto when = at(1'600'000'000, 123'456'789);
  std::vector<int64_t> pieces;
  ByteFunc onBytes = [&](int64_t n) { pieces.push_back(n); };
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, when, onBytes).has_value());
  EXPECT_EQ(atimeOf(dst), onDisk(when));  // before reading, which may move the access time
  EXPECT_EQ(mtimeOf(dst), onDisk(when));
  EXPECT_EQ(readFile(dst), content);
  // The int64_t start value also sets the type of the sum, so it is added up in 64 bits.
  EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), int64_t{0}),
            static_cast<int64_t>(content.size()));
#ifdef _WIN32
  // Read and written in pieces that start at kChunkSize and double while they are quick
  // (on a busy machine a piece may stay as large as the one before).
  ASSERT_GE(pieces.size(), 3u);
  // Three full chunks and 123 bytes: with doubling the pieces are 1 chunk, 2 chunks and 123 bytes,
  // which makes three; without it they are 1, 1, 1 and the rest, which makes four.
  EXPECT_LE(pieces.size(), 4u);
  EXPECT_EQ(pieces[0], int64_t{kChunkSize});
  // The last piece is left out because it is only what remains and follows no doubling rule.
  for (size_t i = 1; i + 1 < pieces.size(); ++i) {
    EXPECT_TRUE(pieces[i] == pieces[i - 1] || pieces[i] == 2 * pieces[i - 1]) << i;
  }
#else
  // The kernel's pieces start at kChunkSize and may grow once the copy has lasted a
  // millisecond (a busy machine), so the later ones may come together.
  ASSERT_GE(pieces.size(), 2u);
  // Two pieces when everything after the first chunk comes together, four when no piece grows.
  EXPECT_LE(pieces.size(), 4u);
  EXPECT_EQ(pieces[0], int64_t{kChunkSize});
#endif
  EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(CopyFileSafe, ZeroByteSourceNeverCallsOnBytes) {
  writeFile(src, "");
  writeFile(dst, "old");
  int calls = 0;
  ByteFunc onBytes = [&](int64_t) { ++calls; };
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(1'000), onBytes).has_value());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(fs::file_size(dst), 0u);
  EXPECT_EQ(mtimeOf(dst), at(1'000));
}

TEST_F(CopyFileSafe, CancelMidFileStopsWithinOneChunkAndKeepsOldTarget) {
  writeFile(src, pattern(64 * kChunkSize));
  writeFile(dst, "old content");
  int64_t told = 0;
  ByteFunc onBytes = [&](int64_t n) {
    told += n;
    ctx.Cancel();  // after the first chunk
  };
  auto st = copyFileSafe(ctx, src, dst, at(1'000), onBytes);
  ASSERT_FALSE(st.has_value());
  EXPECT_TRUE(st.error().is(Canceled()));
  // The callback cancels during its first call, so a total of exactly one chunk shows that no
  // second piece was reported. The source has 64 chunks, so the copy cannot have finished by then.
  EXPECT_EQ(told, static_cast<int64_t>(kChunkSize));
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_EQ(readFile(dst), "old content");
}

TEST_F(CopyFileSafe, MissingSourceCreatesNothing) {
  auto st = copyFileSafe(ctx, src, dst, at(1'000), nullptr);
  ASSERT_FALSE(st.has_value());
  // The source is opened before anything is created, and a null onBytes is accepted.
  EXPECT_EQ(st.error().message(), "open " + src + ": " + why(Why::NoFile));
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_FALSE(fs::exists(dst));
}

TEST_F(CopyFileSafe, MissingTargetFolderFailsAtTheTemporaryFile) {
  writeFile(src, "x");
  const std::string deep = tree.path("nowhere/dst.bin");
  auto st = copyFileSafe(ctx, src, deep, at(1'000), nullptr);
  ASSERT_FALSE(st.has_value());
  // The error names the temporary file, not the target, and shows that the copy does not create
  // missing parent folders.
  EXPECT_EQ(st.error().message(), "open " + deep + ".velmorin-tmp: " + why(Why::NoFolder));
}

TEST_F(CopyFileSafe, ReadOnlyTargetIsReplaced) {
  writeFile(src, "new");
  writeFile(dst, "old");
  fs::permissions(dst, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), nullptr).has_value());
  EXPECT_EQ(readFile(dst), "new");
}

TEST_F(CopyFileSafe, EmptyFolderTargetIsReplaced) {
  writeFile(src, "new");
  fs::create_directories(dst);
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), nullptr).has_value());
  EXPECT_EQ(readFile(dst), "new");
}

TEST_F(CopyFileSafe, NonEmptyFolderTargetFailsAndStays) {
  writeFile(src, "new");
  writeFile(sub(dst, "inner"), "inner");
  auto st = copyFileSafe(ctx, src, dst, at(2'000), nullptr);
  ASSERT_FALSE(st.has_value());
  // Only an empty folder may give way to the file. The failure comes when the target is removed,
  // after the temporary file was written, so that file has to be cleaned up too.
  EXPECT_EQ(st.error().message(), "remove dst: remove " + dst + ": " + why(Why::DirNotEmpty));
  EXPECT_EQ(readFile(sub(dst, "inner")), "inner");
  EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(CopyFileSafe, LeftoverTemporaryFileIsReused) {
  writeFile(src, "short");
  // The leftover is far longer than the 5 new bytes, so a copy that did not cut it short would
  // leave old bytes after "short".
  writeFile(tmp, pattern(100'000));
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), nullptr).has_value());
  EXPECT_EQ(readFile(dst), "short");
  EXPECT_FALSE(fs::exists(tmp));
}

}  // namespace
}  // namespace velmorin::copier
