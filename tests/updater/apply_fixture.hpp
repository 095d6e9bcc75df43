#pragma once
// An update as Apply meets it: a loopback server with the test's own key, a temporary
// folder standing in for $TMPDIR, and a program folder that the update is meant for.
// The program runs version 0.1.0. By default the hand-over is only recorded, not started.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "platform/scratch.hpp"
#include "update_server.hpp"
#include "updater/apply.hpp"

namespace velmorin::updater::testing {

inline constexpr const char* packagePath = "/velmorin/update.zip";
inline constexpr const char* manifestPath = "/velmorin/update.manifest";
inline constexpr const char* manifestSignaturePath = "/velmorin/update.manifest.sig";
inline constexpr const char* runningVersion = "0.1.0";

// Offers `manifest` with the key's signature of it.
inline void serveSignedManifest(UpdateServer& server, const TestKey& key,
                                const std::string& manifest) {
  server.serve(manifestPath, 200, manifest);
  server.serve(manifestSignaturePath, 200, key.signText(manifest));
}

// Offers `zip` as `version`, with its signed manifest.
inline void publishPackage(UpdateServer& server, const TestKey& key, const std::string& zip,
                           const std::string& version = "0.2.0") {
  server.serve(packagePath, 200, zip);
  serveSignedManifest(server, key, manifestText(version, zip));
}

class ApplyFixture : public ::testing::Test {
 protected:
  Config config() const { return {server.baseUrl(), key.pub, limits}; }
  std::filesystem::path temp() const { return scratch / "tmp"; }
  std::filesystem::path programDir() const { return scratch / "program"; }

  // Every working folder that Apply left in the temporary folder.
  std::vector<std::filesystem::path> workingFolders() const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp(), ec)) {
      if (e.path().filename().string().starts_with("velmorin-update-")) found.push_back(e.path());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
  // The one working folder of the update; empty (and a test failure) unless there is one.
  std::filesystem::path work() const {
    const auto found = workingFolders();
    EXPECT_EQ(found.size(), 1u) << "working folders in " << temp();
    return found.size() == 1 ? found[0] : std::filesystem::path();
  }

  Host host(int64_t pid = 4242) {
    return {programDir() / "velmorin", pid, temp(),
            [this](const std::vector<std::string>& argv) -> Status {
              spawned.push_back(argv);
              return {};
            },
            runningVersion};
  }
  StageFunc recordStages() {
    return [this](std::string_view stage) { stages.emplace_back(stage); };
  }

  // Offers the package as version 0.2.0 with its signed manifest.
  void publish(const std::string& zip) { publishPackage(server, key, zip); }

  velmorin::testing::Scratch scratch;
  UpdateServer server;
  TestKey key;
  Limits limits;
  std::vector<std::string> stages;
  std::vector<std::vector<std::string>> spawned;
};

}  // namespace velmorin::updater::testing
