// The real program, started as a process with a temporary data folder: the listening
// line, the single-instance files, the hand-over of a second start, the browser opened
// without the token on its command line, and SIGTERM ending the program with status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "bridge/http_client.hpp"
#include "bridge/temp_dir.hpp"
#include "listening_line.hpp"
#include "support/eventually.hpp"

namespace velmorin::shell::testing {
namespace {

using namespace bridge::testing;

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using velmorin::testing::eventually;

struct Running {
  pid_t pid = -1;
  std::FILE* out = nullptr;  // the program's standard output
};

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = makeTempDir("velmorin-process");
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "bin");
    // The system browser: records what it was asked to open.
    std::ofstream(root_ / "bin/xdg-open")
        << "#!/bin/sh\necho \"$@\" >> '" << (root_ / "opened").string() << "'\n";
    fs::permissions(root_ / "bin/xdg-open", fs::perms::owner_all);
  }
  void TearDown() override {
    for (auto& r : running_) {
      if (r.pid > 0) {
        kill(r.pid, SIGKILL);
        waitpid(r.pid, nullptr, 0);
      }
      if (r.out) fclose(r.out);
    }
    fs::remove_all(root_);
  }

  // Starts the program at `program` with `args`, in the test's folders and with `extraEnv`.
  Running& Start(std::vector<std::string> args, std::string program = VELMORIN_BINARY,
                 std::vector<std::string> extraEnv = {}) {
    args.insert(args.begin(), program);
    std::vector<std::string> env = {
        "XDG_CONFIG_HOME=" + (root_ / "config").string(),
        "HOME=" + (root_ / "home").string(),
        "TMPDIR=" + root_.string(),
        "PATH=" + (root_ / "bin").string() + ":/usr/bin:/bin",
    };
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
      if (const char* v = getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, (root_ / "stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    Running r;
    EXPECT_EQ(posix_spawn(&r.pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    r.out = fdopen(fds[0], "r");
    running_.push_back(r);
    return running_.back();
  }

  // The first line of standard output; fills port_ and token_.
  void ReadListeningLine(Running& r) {
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, r.out), nullptr);
    const auto at = parseListeningLine(line);
    ASSERT_TRUE(at) << line;
    port_ = at->port;
    token_ = at->token;
  }

  // Waits for the process to end; its exit status, or -1 when a signal ended it.
  int Wait(Running& r) {
    int status = 0;
    waitpid(r.pid, &status, 0);
    r.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::optional<HttpResponse> Get(const std::string& path, bool withToken) {
    std::vector<std::pair<std::string, std::string>> h = {
        {"Host", "127.0.0.1:" + std::to_string(port_)}};
    if (withToken) h.emplace_back("X-Velmorin-Token", token_);
    return roundTrip(port_, makeRequest("GET", path, h));
  }

  fs::path dataDir() const { return root_ / "config/velmorin"; }

  fs::path root_;
  std::deque<Running> running_;  // a deque: Start hands out references that must stay valid
  int port_ = 0;
  std::string token_;
};

TEST_F(ProcessTest, ListensPublishesAndEndsOnSigterm) {
  auto& r = Start({"--headless", "--no-browser"});
  ReadListeningLine(r);

  auto info = nlohmann::json::parse(readFile(dataDir() / "instance.json"));
  EXPECT_EQ(info["pid"], r.pid);
  EXPECT_EQ(info["port"], port_);
  EXPECT_EQ(info["token"], token_);
  struct stat st {};
  ASSERT_EQ(stat((dataDir() / "instance.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto ok = Get("/api/shell/info", true);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  auto refused = Get("/api/shell/info", false);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  auto version = roundTrip(port_, makeRequest("POST", "/api/call/GetAppVersion",
                                              {{"Host", "127.0.0.1:" + std::to_string(port_)},
                                               {"X-Velmorin-Token", token_},
                                               {"Content-Type", "application/json"}},
                                              "[]"));
  ASSERT_TRUE(version);
  EXPECT_EQ(version->body, R"({"result":")" VELMORIN_VERSION R"("})");

  ASSERT_EQ(kill(r.pid, SIGTERM), 0);
  EXPECT_EQ(Wait(r), 0);
  EXPECT_FALSE(fs::exists(dataDir() / "instance.json"));
  EXPECT_EQ(readFile(root_ / "stderr").find(token_), std::string::npos);
}

TEST_F(ProcessTest, SecondStartHandsOverAndEnds) {
  auto& first = Start({"--headless"});
  ReadListeningLine(first);
  auto opened = [&] {
    std::istringstream in(readFile(root_ / "opened"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  ASSERT_TRUE(eventually([&] { return opened().size() == 1; }));

  auto& second = Start({"--headless"});
  EXPECT_EQ(Wait(second), 0);
  char rest[64];
  EXPECT_EQ(fgets(rest, sizeof rest, second.out), nullptr) << "the second start served a page";
  // The first instance opened the page again before it answered the second start.
  ASSERT_TRUE(eventually([&] { return opened().size() == 2; }));

  for (const auto& url : opened()) {
    EXPECT_EQ(url.find(token_), std::string::npos) << "token on a command line";
    ASSERT_TRUE(url.starts_with("file://")) << url;
    fs::path file = url.substr(7);
    EXPECT_NE(
        readFile(file).find("http://127.0.0.1:" + std::to_string(port_) + "/?token=" + token_),
        std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }

  ASSERT_EQ(kill(first.pid, SIGTERM), 0);
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(readFile(root_ / "stderr").find(token_), std::string::npos);
}

// `velmorin` holds no window: a start with a display named goes to the desktop program in
// its folder, arguments and all; with --headless, or with no desktop program there (a build
// without the window), it serves the page itself.
TEST_F(ProcessTest, AStartWithADisplayGoesToTheDesktopProgramBeside) {
  fs::path folder = root_ / "program";
  fs::create_directories(folder);
  fs::copy_file(VELMORIN_BINARY, folder / "velmorin");
  fs::path desktop = folder / "velmorin-desktop";
  std::ofstream(desktop) << "#!/bin/sh\necho \"$0 $*\" > '" << (root_ / "desktop").string()
                         << "'\nexit 7\n";
  fs::permissions(desktop, fs::perms::owner_all);
  const std::string program = (folder / "velmorin").string();

  for (const char* display : {"DISPLAY=:99", "WAYLAND_DISPLAY=wayland-9"}) {
    auto& handed = Start({"--no-browser"}, program, {display});
    EXPECT_EQ(Wait(handed), 7) << display;  // the desktop program's own status: replaced
    EXPECT_EQ(readFile(root_ / "desktop"), desktop.string() + " --no-browser\n") << display;
    fs::remove(root_ / "desktop");
  }

  auto serve = [&](std::vector<std::string> args) {
    auto& r = Start(std::move(args), program, {"DISPLAY=:99"});
    ReadListeningLine(r);
    ASSERT_EQ(kill(r.pid, SIGTERM), 0);
    EXPECT_EQ(Wait(r), 0);
  };
  serve({"--headless", "--no-browser"});
  fs::remove(desktop);
  serve({"--no-browser"});
  EXPECT_FALSE(fs::exists(root_ / "desktop"));
}

TEST_F(ProcessTest, VersionAndBadOptions) {
  auto& v = Start({"--version"});
  char line[64] = {};
  ASSERT_NE(fgets(line, sizeof line, v.out), nullptr);
  EXPECT_STREQ(line, VELMORIN_VERSION "\n");
  EXPECT_EQ(Wait(v), 0);
  auto& bad = Start({"--port", "x"});
  EXPECT_EQ(Wait(bad), 2);
}

}  // namespace
}  // namespace velmorin::shell::testing
