// The real program, started with the common desktop limit of 1,024 descriptors (hard and
// soft, so that it cannot raise it), while a local process holds 2,000 idle connections to
// its bridge: the page's calls still answer at once and a run of many files fails none.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "program.hpp"
#include "support.hpp"

namespace velmorin::app::testing {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// This process's descriptor limit, raised to its hard one while the test lasts.
class RoomForConnections {
 public:
  RoomForConnections() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit room = saved_;
    room.rlim_cur = room.rlim_max;
    setrlimit(RLIMIT_NOFILE, &room);
  }
  ~RoomForConnections() { setrlimit(RLIMIT_NOFILE, &saved_); }
  rlim_t hard() const { return saved_.rlim_max; }

 private:
  rlimit saved_{};
};

// Opens connections to the port and sends nothing; closes them when it ends.
class IdleConnections {
 public:
  IdleConnections(int port, int count) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      fds_.push_back(fd);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) break;
    }
  }
  ~IdleConnections() {
    for (int fd : fds_) ::close(fd);
  }
  size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

TEST(ProgramDescriptors, TwoThousandIdleConnectionsStarveNeitherCallsNorCopies) {
  constexpr int kIdle = 2000;
  constexpr int kFiles = 3000;
  RoomForConnections room;
  if (room.hard() < kIdle + 200) GTEST_SKIP() << "hard limit " << room.hard();
  Sandbox box;
  for (int i = 0; i < kFiles; ++i) {
    writeFile(box.path("src/d" + std::to_string(i % 30) + "/f" + std::to_string(i) + ".txt"),
              "file " + std::to_string(i));
  }
  Program program(
      "/usr/bin/prlimit",
      {"--nofile=1024:1024", "--", VELMORIN_BINARY, "--headless", "--no-browser", "--port", "0"},
      {}, box.path("stderr"));
  ASSERT_TRUE(program.readListeningLine()) << program.firstLine();
  ASSERT_TRUE(program.openEvents());
  const auto added = program.call(
      "AddFolderTask", json::array({"", box.path("src"), box.path("dst"), json::object()}));
  ASSERT_EQ(added.status, 200) << added.body;
  const std::string id = added.body["result"]["id"];

  IdleConnections idle(program.port(), kIdle);
  ASSERT_EQ(idle.size(), size_t(kIdle));
  ASSERT_EQ(program.call("RunTaskNow", json::array({id})).status, 200);
  const auto start = std::chrono::steady_clock::now();
  const auto listed = program.call("ListTaskRows");
  EXPECT_EQ(listed.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "a call waited behind the idle";

  ASSERT_TRUE(program.waitEvent([&](const Program::Event& e) {
    return e.name == "task:status" && e.payload["taskId"] == id && e.payload["status"] != "running";
  }));
  const auto list = program.call("ListTasks").body["result"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["status"], "done") << list[0]["lastError"];
  EXPECT_EQ(list[0]["stats"]["filesDone"], kFiles);
  EXPECT_TRUE(list[0]["failedKeys"].is_null() || list[0]["failedKeys"].empty())
      << list[0]["failedKeys"].dump().substr(0, 400);
  EXPECT_EQ(readFile(box.path("dst/d7/f2887.txt")), "file 2887");
  EXPECT_EQ(program.terminate(), 0);
}

}  // namespace
}  // namespace velmorin::app::testing
