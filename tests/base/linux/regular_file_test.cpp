// Opening only regular files: what stands in a file's place is refused at once, with its
// path named, and stays where it is.
#include "base/linux/regular_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/files.hpp"
#include "support/fifo.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::base {
namespace {

using namespace std::chrono_literals;

class RegularFileTest : public ::testing::Test {
 protected:
  std::string at(const char* name) const { return dir_ + "/" + name; }
  static void put(const std::string& path, std::string_view text) {
    const std::array<std::string_view, 1> pieces{text};
    // A fatal assertion in a helper ends only the helper, so the test itself goes on after a
    // failed write.
    ASSERT_TRUE(writeFile(path, pieces));
  }

  testing::TempDir folder_;
  // Refers into `folder_`, which must therefore be declared, and so constructed, first.
  const std::string& dir_ = folder_.path();
};

TEST_F(RegularFileTest, OpensARegularFileAndCreatesWithTheMode) {
  put(at("plain"), "x");
  auto fd = openRegular(at("plain"), O_RDONLY, 0, Links::refuse, "read");
  ASSERT_TRUE(fd) << fd.error().message();
  EXPECT_TRUE(fd->valid());
  char c = 0;
  EXPECT_EQ(::read(fd->get(), &c, 1), 1);
  EXPECT_EQ(c, 'x');
  // Close-on-exec is set although the flags passed do not ask for it.
  EXPECT_NE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, 0);
  // The umask could take bits from the mode; it belongs to the whole process, so it is put back
  // before an assertion can leave the test.
  const mode_t old = ::umask(0);
  auto made = openRegular(at("new"), O_WRONLY | O_CREAT, 0600, Links::refuse, "write");
  ::umask(old);
  ASSERT_TRUE(made) << made.error().message();
  struct stat st {};
  ASSERT_EQ(::stat(at("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegularFileTest, RefusesWhatIsNoFileWithoutWaiting) {
  ASSERT_TRUE(testing::makeFifo(at("fifo")));
  put(at("target"), "secret");
  ASSERT_EQ(::symlink(at("target").c_str(), at("link").c_str()), 0);
  ASSERT_EQ(::mkdir(at("folder").c_str(), 0700), 0);
  // Binding creates the socket's name in the folder, and closing the descriptor does not remove
  // it, so the case below finds it.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, at("socket").c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(sock);

  struct Case {
    const char* name;
    int flags;
    Links links;
    std::string text;  // what the error reads, after "<op> <path>: "
    bool notRegular;
  };
  // A plain open would wait at the FIFO rows, and on Linux would succeed in opening the folder for
  // reading; here the folder gives EISDIR. A folder and a missing path keep the system's text and
  // do not count as `errNotRegular`.
  const Case cases[] = {
      {"fifo", O_RDONLY, Links::follow, "not a regular file", true},
      {"fifo", O_WRONLY | O_CREAT | O_TRUNC, Links::refuse, "not a regular file", true},
      {"socket", O_RDONLY, Links::follow, "not a regular file", true},
      {"link", O_WRONLY | O_TRUNC, Links::refuse, "not a regular file", true},
      {"folder", O_RDONLY, Links::follow, errnoText(EISDIR), false},
      {"missing", O_RDONLY, Links::follow, errnoText(ENOENT), false},
  };
  for (const auto& c : cases) {
    const std::string path = at(c.name);
    // If the call never ran, this text would fail the comparison below.
    Result<Fd> fd = fail("not run");
    // The limit turns a wait for the FIFO's other end into a failed case.
    ASSERT_TRUE(testing::finishesWithin(5s, {at("fifo")}, [&] {
      fd = openRegular(path, c.flags, 0600, c.links, "open");
    })) << c.name;
    ASSERT_FALSE(fd) << c.name;
    EXPECT_EQ(fd.error().message(), "open " + path + ": " + c.text) << c.name;
    EXPECT_EQ(fd.error().is(errNotRegular()), c.notRegular) << c.name;
    EXPECT_EQ(fd.error().is(errNotExist()), std::string(c.name) == "missing") << c.name;
  }
  // The write row asked to create and truncate, yet the FIFO was not replaced.
  EXPECT_TRUE(testing::isFifo(at("fifo")));
  // The link row asked to truncate: had the link been followed, the target would be empty now.
  EXPECT_EQ(*readWholeFile(at("target")), "secret");
  // Followed, the link reaches its file.
  auto followed = openRegular(at("link"), O_RDONLY, 0, Links::follow, "open");
  EXPECT_TRUE(followed) << followed.error().message();
}

TEST(Fd, ClosesOnceAndOnlyWhatItOwns) {
  int pipes[2];
  ASSERT_EQ(::pipe(pipes), 0);
  {
    Fd read(pipes[0]);
    Fd moved = std::move(read);
    EXPECT_FALSE(read.valid());
    EXPECT_EQ(moved.get(), pipes[0]);
  }
  EXPECT_EQ(::fcntl(pipes[0], F_GETFD), -1);  // closed by the moved-to owner
  Fd write(pipes[1]);
  EXPECT_EQ(write.close(), 0);
  EXPECT_FALSE(write.valid());
  EXPECT_EQ(write.close(), 0);  // nothing left to close
  Fd here(AT_FDCWD);            // a marker, not a descriptor: never closed
  EXPECT_FALSE(here.valid());
  const int kept = ::dup(0);
  ASSERT_GE(kept, 0);
  {
    Fd given(kept);
    // Once released, the descriptor is no longer closed by the destructor, and the test has to
    // close it.
    EXPECT_EQ(given.release(), kept);
  }
  EXPECT_NE(::fcntl(kept, F_GETFD), -1);
  ::close(kept);
}

}  // namespace
}  // namespace velmorin::base
