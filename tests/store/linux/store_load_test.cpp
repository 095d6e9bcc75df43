// Loading the task file on POSIX systems: things in the file's place that are not files
// (FIFOs, sockets, links), and the modes of the folders made.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "store/store.hpp"
#include "store/store_fixture.hpp"
#include "support/fifo.hpp"

namespace velmorin::store {
namespace {

using namespace std::chrono_literals;
using testing::finishesWithin;
using testing::makeFifo;

// A Unix socket bound at `path`, left behind as a socket file when the descriptor closes.
bool makeSocketFile(const std::string& path) {
  sockaddr_un addr{};
  // The copy below takes the terminating NUL too, so a path must be shorter than sun_path: where
  // the array has 108 bytes, as on Linux, 107 characters fit and 108 are refused.
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return bound;
}

struct SpecialCase {
  const char* name;
  std::function<bool(const TempDir&)> make;  // puts something at tasks.json
  std::filesystem::file_type left;           // what stays at tasks.json until the first write
};

// Lets gtest name the case in a failure message instead of dumping the bytes of the struct.
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class StoreLoadSpecial : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(StoreLoadSpecial, StartsEmptyAtOnceAndTheFirstWriteReplacesIt) {
  const SpecialCase& c = GetParam();
  TempDir dir;
  spit(dir / "tasks.json.bak", "an older one");
  ASSERT_TRUE(c.make(dir));

  Result<std::unique_ptr<Store>> s = std::unexpected(Error("did not end"));
  ASSERT_TRUE(
      finishesWithin(5s, {dir / "tasks.json", dir / "pipe"}, [&] { s = Store::Open(dir.path()); }))
      << "opening the store waited on " << c.name;
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_TRUE((*s)->List().empty());
  EXPECT_EQ(std::filesystem::symlink_status(dir / "tasks.json").type(), c.left);
  EXPECT_EQ(slurp(dir / "tasks.json.bak"), "an older one");

  (*s)->Close();
  EXPECT_EQ(std::filesystem::symlink_status(dir / "tasks.json").type(),
            std::filesystem::file_type::regular);
  EXPECT_EQ(slurp(dir / "tasks.json"), fileWith("1", "null"));
  if (c.left == std::filesystem::file_type::symlink) {
    EXPECT_TRUE(testing::isFifo(dir / "pipe")) << "the link's target was touched";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLoadSpecial,
    ::testing::Values(
        SpecialCase{"fifo", [](const TempDir& d) { return makeFifo(d / "tasks.json"); },
                    std::filesystem::file_type::fifo},
        SpecialCase{"socket", [](const TempDir& d) { return makeSocketFile(d / "tasks.json"); },
                    std::filesystem::file_type::socket},
        SpecialCase{"linkToAFifo",
                    [](const TempDir& d) {
                      return makeFifo(d / "pipe") &&
                             ::symlink((d / "pipe").c_str(), (d / "tasks.json").c_str()) == 0;
                    },
                    std::filesystem::file_type::symlink}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreLoad, AFileWhereTheFolderShouldBeIsAnError) {
  TempDir dir;
  spit(dir / "file", "x");
  auto s = Store::Open(dir / "file/velmorin");
  ASSERT_FALSE(s.has_value());
  EXPECT_EQ(s.error().message(),
            "mkdir " + (dir / "file/velmorin") + ": 路径不存在 (Not a directory)");
}

// Missing parents get the usual 0755; the data folder itself is the user's alone.
TEST(StoreLoad, CreatesMissingParentsWithMode0755AndAPrivateDataFolder) {
  TempDir dir;
  // The mask belongs to the whole process. It is fixed so that 0777 less 022 gives 0755 wherever
  // the test runs, and put back before an assertion can leave the test.
  const mode_t old = umask(022);
  auto s = Store::Open(dir / "a/b/velmorin");
  umask(old);
  ASSERT_TRUE(s.has_value()) << s.error().message();
  for (const char* sub : {"a", "a/b"}) {
    EXPECT_EQ(std::filesystem::status(dir / sub).permissions(), std::filesystem::perms(0755))
        << sub;
  }
  EXPECT_EQ(std::filesystem::status(dir / "a/b/velmorin").permissions(),
            std::filesystem::perms(0700));
  EXPECT_FALSE(exists(dir / "a/b/velmorin/tasks.json"));  // nothing written before a change
}

}  // namespace
}  // namespace velmorin::store
