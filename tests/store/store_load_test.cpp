// Loading the task file: good files, files moved aside, read errors, and things in the
// file's place that are not files.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "store/store.hpp"
#include "store/temp_dir.hpp"
#include "support/fifo.hpp"

namespace velmorin::store {
namespace {

using namespace std::chrono_literals;
using testing::exists;
using testing::finishesWithin;
using testing::makeFifo;
using testing::slurp;
using testing::spit;
using testing::TempDir;

std::string fileWith(std::string_view version, std::string_view tasks) {
  return "{\n  \"version\": " + std::string(version) + ",\n  \"tasks\": " + std::string(tasks) +
         "\n}";
}

struct LoadCase {
  const char* name;
  std::string content;
  bool movedAside;
  size_t tasks;
  std::string writtenBack;  // the file after Close
};

class StoreLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(StoreLoad, LoadsOrMovesAsideAndWritesBack) {
  const LoadCase& c = GetParam();
  TempDir dir;
  spit(dir / "tasks.json.bak", "an older one");
  spit(dir / "tasks.json", c.content);

  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->List().size(), c.tasks);
  if (c.movedAside) {
    EXPECT_EQ(slurp(dir / "tasks.json.bak"), c.content);
    EXPECT_FALSE(exists(dir / "tasks.json"));
  } else {
    EXPECT_EQ(slurp(dir / "tasks.json.bak"), "an older one");
  }
  (*s)->Close();
  EXPECT_EQ(slurp(dir / "tasks.json"), c.writtenBack);
}

const std::string kTwoTasks =
    R"({"version":3,"tasks":[{"id":"a","name":"first"},{"id":"b","doneKeys":["x"]}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLoad,
    ::testing::Values(
        LoadCase{"nullTasks", R"({"version":1,"tasks":null})", false, 0, fileWith("1", "[]")},
        LoadCase{"noTasksMember", R"({"version":2})", false, 0, fileWith("2", "[]")},
        LoadCase{"noVersion", R"({"tasks":[]})", false, 0, fileWith("0", "[]")},
        LoadCase{"versionKept", R"({"version":7,"tasks":[]})", false, 0, fileWith("7", "[]")},
        LoadCase{"unknownMembersDeep",
                 R"({"version":1,"x":)" + std::string(50000, '[') + std::string(50000, ']') + "}",
                 false, 0, fileWith("1", "[]")},
        LoadCase{"invalidJson", R"({"version":1,)", true, 0, fileWith("1", "null")},
        LoadCase{"truncated", kTwoTasks.substr(0, kTwoTasks.size() / 2), true, 0,
                 fileWith("1", "null")},
        LoadCase{"notJson", "tasks = none", true, 0, fileWith("1", "null")},
        LoadCase{"emptyFile", "", true, 0, fileWith("1", "null")},
        LoadCase{"versionAsString", R"({"version":"1","tasks":[]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"wrongTypedMember", R"({"version":1,"tasks":[{"id":"a","shutdownAfter":"yes"}]})",
                 true, 0, fileWith("1", "null")},
        LoadCase{"wrongTypedSecondTask", R"({"version":4,"tasks":[{"id":"a"},{"stats":[]}]})",
                 true, 0, fileWith("1", "null")},
        LoadCase{"numberInTasks", R"({"version":1,"tasks":[{"id":"a"},3]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"nullInTasks", R"({"version":1,"tasks":[null]})", true, 0,
                 fileWith("1", "null")},
        LoadCase{"tasksAsObject", R"({"version":1,"tasks":{}})", true, 0, fileWith("1", "null")},
        LoadCase{"topLevelArray", "[]", true, 0, fileWith("1", "null")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreLoad, TakesTasksInFileOrder) {
  TempDir dir;
  spit(dir / "tasks.json", kTwoTasks);
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  auto tasks = (*s)->List();
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].Name, "first");
  EXPECT_EQ(*tasks[1].DoneKeys, model::KeyList{"x"});
}

TEST(StoreLoad, TheFirstOfTwoEqualIdentifiersCounts) {
  TempDir dir;
  spit(dir / "tasks.json", R"({"version":1,"tasks":[{"id":"a","name":"1"},{"id":"a","name":"2"}]})");
  auto s = Store::Open(dir.path());
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ((*s)->Get("a")->Name, "1");
  EXPECT_TRUE((*s)->Update("a", [](model::Task& t) { return t.Name == "1"; }));
  EXPECT_TRUE((*s)->Delete("a"));
  EXPECT_EQ((*s)->Get("a")->Name, "2");
}

TEST(StoreLoad, AnUnreadableFileIsAnErrorAndStaysWhereItIs) {
  TempDir dir;
  std::filesystem::create_directory(dir / "tasks.json");
  auto s = Store::Open(dir.path());
  ASSERT_FALSE(s.has_value());
  EXPECT_NE(s.error().message().find("tasks.json"), std::string::npos) << s.error().message();
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tasks.json"));
  EXPECT_FALSE(exists(dir / "tasks.json.bak"));
}

// A Unix socket bound at `path`, left behind as a socket file when the descriptor closes.
bool makeSocketFile(const std::string& path) {
  sockaddr_un addr{};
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

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class StoreLoadSpecial : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(StoreLoadSpecial, StartsEmptyAtOnceAndTheFirstWriteReplacesIt) {
  const SpecialCase& c = GetParam();
  TempDir dir;
  spit(dir / "tasks.json.bak", "an older one");
  ASSERT_TRUE(c.make(dir));

  Result<std::unique_ptr<Store>> s = std::unexpected(Error("did not end"));
  ASSERT_TRUE(finishesWithin(5s, {dir / "tasks.json", dir / "pipe"},
                             [&] { s = Store::Open(dir.path()); }))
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
  EXPECT_EQ(s.error().message(), "mkdir " + (dir / "file/velmorin") + ": Not a directory");
}

TEST(StoreLoad, CreatesMissingFoldersWithMode0755) {
  TempDir dir;
  const mode_t old = umask(022);
  auto s = Store::Open(dir / "a/b/velmorin");
  umask(old);
  ASSERT_TRUE(s.has_value()) << s.error().message();
  for (const char* sub : {"a", "a/b", "a/b/velmorin"}) {
    EXPECT_EQ(std::filesystem::status(dir / sub).permissions(), std::filesystem::perms(0755))
        << sub;
  }
  EXPECT_FALSE(exists(dir / "a/b/velmorin/tasks.json"));  // nothing written before a change
}

}  // namespace
}  // namespace velmorin::store
