// End to end on Linux: a copy of the real program in a program folder of its own updates
// itself from a loopback server over its bridge, hands over to update.sh, ends, and is
// started again from the same folder with the package's files in place.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/program.hpp"
#include "e2e_key.hpp"
#include "fixtures.hpp"
#include "update_server.hpp"
#include "updater/texts.hpp"

namespace velmorin::updater::testing {
namespace {

namespace fs = std::filesystem;
using app::testing::Program;
using texts::StageDownloading;
using texts::StageReady;
using texts::StageUnpacking;

// The package replaces the program by this wrapper, which records its process and runs the
// new binary the way the test runs programs: headless, on a port of its own choosing.
constexpr const char* wrapper = R"(#!/bin/sh
dir=$(dirname "$0")
echo $$ > "$dir/restarted.pid"
exec "$dir/bin/velmorin-0.2.0" --headless --no-browser --port 0
)";

std::string detachedSignature(const std::string& bytes) {
  const auto keys = e2eKeyPair();
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       keys.secret.data());
  return sig;
}

// Polls `done` every 50 ms for at most `patience`; true once it holds.
template <typename F>
bool eventually(F done, std::chrono::seconds patience = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + patience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The restarted program is nobody's child here; it is ended by its process number.
struct Restarted {
  pid_t pid = -1;
  ~Restarted() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    eventually([this] { return ::kill(pid, 0) != 0; }, std::chrono::seconds(10));
  }
};

class UpdateEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmorin-e2e-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const char* sub : {"program", "config", "home", "tmp"})
      fs::create_directories(root_ / sub);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A copy of the program in root_/program, and a server offering 0.2.0 of it: the same
  // binary behind the wrapper.
  void offerUpdate(UpdateServer& server) {
    const fs::path programDir = root_ / "program";
    fs::copy_file(VELMORIN_E2E_PROGRAM, programDir / "velmorin");
    fs::permissions(programDir / "velmorin", fs::perms(0755));
    const std::string zip = zipBytes({
        {"velmorin", wrapper, Entry::file, 0755},
        {"bin/velmorin-0.2.0", readFile(VELMORIN_E2E_PROGRAM), Entry::file, 0755},
    });
    const std::string manifest = manifestText("0.2.0", zip);
    server.serve("/velmorin/version.txt", 200, "0.2.0");
    server.serve("/velmorin/update.zip", 200, zip);
    server.serve("/velmorin/update.manifest", 200, manifest);
    server.serve("/velmorin/update.manifest.sig", 200, detachedSignature(manifest));
  }
  std::vector<std::string> environment(const UpdateServer& server) const {
    return {"XDG_CONFIG_HOME=" + (root_ / "config").string(), "HOME=" + (root_ / "home").string(),
            "TMPDIR=" + (root_ / "tmp").string(), "VELMORIN_E2E_UPDATE_URL=" + server.baseUrl(),
            // Each kernel piece of a copy (32 KiB) lasts 10 ms: 8 MiB take about 2.6 s.
            "VELMORIN_E2E_PIECE_DELAY_MS=10"};
  }

  fs::path root_;
};

TEST_F(UpdateEndToEnd, TheProgramReplacesItsFilesAndStartsAgainFromItsFolder) {
  const fs::path programDir = root_ / "program";
  const fs::path program = programDir / "velmorin";
  fs::copy_file(VELMORIN_E2E_PROGRAM, program);
  fs::permissions(program, fs::perms(0755));
  writeFile(programDir / "readme.txt", "0.1.0\n");

  const std::string binary = readFile(VELMORIN_E2E_PROGRAM);
  const std::string zip = zipBytes({
      {"readme.txt", "0.2.0\n"},
      {"velmorin", wrapper, Entry::file, 0755},
      {"bin/velmorin-0.2.0", binary, Entry::file, 0755},
  });
  UpdateServer server;
  server.serve("/velmorin/version.txt", 200, "0.2.0");
  const std::string manifest = manifestText("0.2.0", zip);
  server.serve("/velmorin/update.zip", 200, zip);
  server.serve("/velmorin/update.manifest", 200, manifest);
  server.serve("/velmorin/update.manifest.sig", 200, detachedSignature(manifest));

  Restarted restarted;
  Program old(
      program.string(), {"--headless", "--no-browser", "--port", "0"},
      {"XDG_CONFIG_HOME=" + (root_ / "config").string(), "HOME=" + (root_ / "home").string(),
       "TMPDIR=" + (root_ / "tmp").string(), "VELMORIN_E2E_UPDATE_URL=" + server.baseUrl()},
      (root_ / "stderr").string());
  ASSERT_TRUE(old.readListeningLine()) << old.firstLine();
  const pid_t oldPid = old.pid();

  const auto check = old.call("CheckUpdate");
  ASSERT_EQ(check.status, 200) << check.body.dump();
  ASSERT_TRUE(old.openEvents());
  const auto started = old.call("StartUpdate");
  ASSERT_EQ(started.status, 200) << started.body.dump();
  ASSERT_TRUE(old.waitEvent([](const Program::Event& e) {
    return e.name == "update:error" ||
           (e.name == "update:stage" && e.payload == std::string(StageReady));
  })) << readFile(root_ / "stderr");

  std::vector<std::string> stages;
  for (const auto& e : old.events()) {
    EXPECT_NE(e.name, "update:error") << e.payload.dump();
    if (e.name == "update:stage") stages.push_back(e.payload.get<std::string>());
  }
  EXPECT_EQ(stages,
            (std::vector<std::string>{std::string(StageDownloading), std::string(StageUnpacking),
                                      std::string(StageReady)}));

  // Reaped at once: update.sh waits while the old process exists, a zombie included.
  EXPECT_EQ(old.wait(), 0);

  // The restarted program inherited the old one's standard output.
  ASSERT_TRUE(old.readListeningLine()) << old.firstLine() << readFile(root_ / "stderr");
  const fs::path pidFile = programDir / "restarted.pid";
  ASSERT_TRUE(eventually([&] { return !readFile(pidFile).empty(); }));
  restarted.pid = std::stoi(readFile(pidFile));
  EXPECT_NE(restarted.pid, oldPid);
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(restarted.pid) + "/exe"),
            fs::canonical(programDir / "bin" / "velmorin-0.2.0"));

  // The new process answers on its own port with its own token.
  EXPECT_EQ(old.call("CheckUpdate").status, 200);

  EXPECT_EQ(readFile(programDir / "readme.txt"), "0.2.0\n");
  EXPECT_EQ(readFile(program), wrapper);
  EXPECT_EQ(readFile(programDir / "bin" / "velmorin-0.2.0"), binary);
  // The hand-over removes its working folder once the program has its new files.
  EXPECT_TRUE(eventually([&] {
    for (const auto& e : fs::directory_iterator(root_ / "tmp")) {
      if (e.path().filename().string().starts_with("velmorin-update")) return false;
    }
    return true;
  }));
}

TEST_F(UpdateEndToEnd, RunsTheUpdateStoppedAreContinuedByTheProgramItStarts) {
  UpdateServer server;
  offerUpdate(server);
  const fs::path source = root_ / "home" / "src";
  fs::create_directories(source);
  std::string big(8 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 29);
  writeFile(source / "big.bin", big);
  writeFile(source / "small.txt", "small");

  Restarted restarted;
  Program old((root_ / "program" / "velmorin").string(),
              {"--headless", "--no-browser", "--port", "0"}, environment(server),
              (root_ / "stderr").string());
  ASSERT_TRUE(old.readListeningLine()) << old.firstLine();
  ASSERT_TRUE(old.openEvents());
  const auto added =
      old.call("AddFolderTask",
               nlohmann::json::array({"", source.string(), (root_ / "home" / "dst").string(),
                                      nlohmann::json::object()}));
  ASSERT_EQ(added.status, 200) << added.body.dump();
  const std::string id = added.body["result"]["id"];
  ASSERT_EQ(old.call("RunTaskNow", nlohmann::json::array({id})).status, 200);
  ASSERT_TRUE(old.waitEvent([&](const Program::Event& e) {
    return e.name == "task:progress" && e.payload["taskId"] == id && e.payload["bytesDone"] > 0;
  }));

  ASSERT_EQ(old.call("StartUpdate").status, 200);
  EXPECT_EQ(old.wait(), 0);
  // The run was stopped, not finished, and its progress written before the program ended.
  const auto stored = nlohmann::json::parse(readFile(root_ / "config" / "velmorin" / "tasks.json"));
  ASSERT_EQ(stored["tasks"].size(), 1u);
  EXPECT_EQ(stored["tasks"][0]["status"], "interrupted");
  EXPECT_TRUE(fs::exists(root_ / "config" / "velmorin" / "update-resume.json"));

  ASSERT_TRUE(old.readListeningLine()) << old.firstLine() << readFile(root_ / "stderr");
  ASSERT_TRUE(eventually([&] { return !readFile(root_ / "program" / "restarted.pid").empty(); }));
  restarted.pid = std::stoi(readFile(root_ / "program" / "restarted.pid"));
  const size_t before = old.events().size();
  ASSERT_TRUE(old.openEvents());  // the new program's page-ready step
  ASSERT_TRUE(old.waitEvent([&](const Program::Event& e) {
    return e.name == "task:status" && e.payload["taskId"] == id && e.payload["status"] == "done";
  })) << readFile(root_ / "stderr");
  const auto events = old.events();
  for (size_t i = before; i < events.size(); ++i) {
    EXPECT_NE(events[i].name, "app:recover") << "continued without asking";
  }
  EXPECT_EQ(readFile(root_ / "home" / "dst" / "big.bin"), big);
  EXPECT_EQ(readFile(root_ / "home" / "dst" / "small.txt"), "small");
  EXPECT_FALSE(fs::exists(root_ / "config" / "velmorin" / "update-resume.json"));
}

}  // namespace
}  // namespace velmorin::updater::testing
