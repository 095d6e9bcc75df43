// copyFileSafe on what only Linux has: files of /proc, permission bits, FIFOs, links and
// second names under the temporary name, a source changed through POSIX calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "support/fifo.hpp"

#include "copy_file_fixture.hpp"

namespace velmorin::copier {
namespace {

using namespace testing;

// Files of /proc report no size; their content still arrives in full.
TEST_F(CopyFileSafe, FileWithoutAKnownSizeIsRead) {
  const std::string want = readFile("/proc/version");
  ASSERT_FALSE(want.empty());
  ASSERT_TRUE(copyFileSafe(ctx, "/proc/version", dst, at(1'000), nullptr).has_value());
  EXPECT_EQ(readFile(dst), want);
}

// The old target is replaced by the rename itself, not deleted first: a second name of
// the old file keeps the old content, and the new file is a different one.
TEST_F(CopyFileSafe, RegularTargetReplacedByRename) {
  writeFile(src, "new");
  writeFile(dst, "old");
  fs::create_hard_link(dst, tree.path("out/keep"));
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), nullptr).has_value());
  EXPECT_EQ(readFile(dst), "new");
  EXPECT_EQ(readFile(tree.path("out/keep")), "old");
  EXPECT_EQ(fs::hard_link_count(tree.path("out/keep")), 1u);
}

// The copy carries the source's permission bits whatever the creation mask: a private
// key stays private, a script stays runnable, a read-only file stays read-only.
TEST_F(CopyFileSafe, PermissionBitsAreCarried) {
  const mode_t old = ::umask(022);
  for (mode_t mode : {0600, 0700, 0755, 0640, 0444, 0666, 0000}) {
    writeFile(src, "secret");
    ::chmod(src.c_str(), mode);
    ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), nullptr).has_value()) << std::oct << mode;
    struct stat st {};
    ::stat(dst.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    ::chmod(src.c_str(), 0600);
  }
  ::umask(old);
}

// While it is written the copy is readable by its owner only.
TEST_F(CopyFileSafe, TemporaryFileIsPrivateWhileWritten) {
  writeFile(src, pattern(4 * kChunkSize));
  ::chmod(src.c_str(), 0644);
  const mode_t old = ::umask(0);
  mode_t seen = 0777;
  ByteFunc onBytes = [&](int64_t) {
    struct stat st {};
    if (::stat(tmp.c_str(), &st) == 0) seen = st.st_mode & 0777;
  };
  ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), onBytes).has_value());
  ::umask(old);
  // Writable by its owner alone while it is written: private, and marked as a copy's own.
  EXPECT_EQ(seen, 0200u);
}

// Opening a FIFO for reading waits for a writer; the copy must neither wait nor read it.
TEST_F(CopyFileSafe, FifoSourceFailsAtOnceAndCreatesNothing) {
  ASSERT_EQ(::mkfifo(src.c_str(), 0600), 0);
  Status st;
  ASSERT_TRUE(velmorin::testing::finishesWithin(std::chrono::seconds(5), {src}, [&] {
    st = copyFileSafe(ctx, src, dst, at(2'000), nullptr);
  })) << "the copy blocked on a FIFO";
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "不是普通文件: " + src);
  EXPECT_FALSE(fs::exists(tmp));
  EXPECT_FALSE(fs::exists(dst));
}

// A source written to while it is copied would give a target of old and new content mixed,
// carrying the old time: the file fails instead, and the old target stays.
TEST_F(CopyFileSafe, SourceChangedDuringTheCopyFails) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"rewritten in place",
       [](const std::string& p) {
         const int fd = ::open(p.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, "XXXX", 4, 0), 4);
         ::close(fd);
       }},
      {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
      {"cut short", [](const std::string& p) { ::truncate(p.c_str(), 10); }},
      {"time moved back",
       [](const std::string& p) {
         const timespec t{1'234, 0};
         const timespec times[2] = {t, t};
         ::utimensat(AT_FDCWD, p.c_str(), times, 0);
       }},
  };
  for (const auto& c : cases) {
    writeFile(src, pattern(8 * kChunkSize), at(1'000));
    writeFile(dst, "old content");
    bool changed = false;
    ByteFunc onBytes = [&](int64_t) {
      if (!changed) c.change(src);
      changed = true;
    };
    auto st = copyFileSafe(ctx, src, dst, at(1'000), onBytes);
    ASSERT_FALSE(st.has_value()) << c.name;
    EXPECT_EQ(st.error().message(), "源文件在复制过程中被修改") << c.name;
    EXPECT_EQ(readFile(dst), "old content") << c.name;
    EXPECT_FALSE(fs::exists(tmp)) << c.name;
  }
}

// Whatever was left under the temporary name is replaced, never written through: neither a
// link nor a second name of another file changes that file.
TEST_F(CopyFileSafe, LeftoverUnderTemporaryNameIsNotWrittenThrough) {
  for (bool symbolic : {true, false}) {
    writeFile(src, "new");
    writeFile(tree.path("victim"), "precious");
    if (symbolic) {
      fs::create_symlink(tree.path("victim"), tmp);
    } else {
      fs::create_hard_link(tree.path("victim"), tmp);
    }
    ASSERT_TRUE(copyFileSafe(ctx, src, dst, at(2'000), nullptr).has_value()) << symbolic;
    EXPECT_EQ(readFile(dst), "new") << symbolic;
    EXPECT_EQ(readFile(tree.path("victim")), "precious") << symbolic;
    fs::remove(tree.path("victim"));
  }
}

}  // namespace
}  // namespace velmorin::copier
