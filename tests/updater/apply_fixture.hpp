#pragma once
// An update as Apply meets it: a loopback server with the test's own key, a temporary
// folder standing in for $TMPDIR, and a program folder that the update is meant for.
// By default the hand-over is only recorded, not started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "platform/scratch.hpp"
#include "update_server.hpp"
#include "updater/apply.hpp"

namespace velmorin::updater::testing {

inline constexpr const char* packagePath = "/velmorin/update.zip";
inline constexpr const char* signaturePath = "/velmorin/update.zip.sig";

class ApplyFixture : public ::testing::Test {
 protected:
  Config config() const { return {server.baseUrl(), key.pub}; }
  std::filesystem::path temp() const { return scratch / "tmp"; }
  std::filesystem::path work() const { return temp() / "velmorin-update"; }
  std::filesystem::path programDir() const { return scratch / "program"; }

  Host host(int64_t pid = 4242) {
    return {programDir() / "velmorin", pid, temp(),
            [this](const std::vector<std::string>& argv) -> Status {
              spawned.push_back(argv);
              return {};
            }};
  }
  StageFunc recordStages() {
    return [this](std::string_view stage) { stages.emplace_back(stage); };
  }

  // Offers the package with its correct signature.
  void publish(const std::string& zip) {
    server.serve(packagePath, 200, zip);
    server.serve(signaturePath, 200, key.signText(zip));
  }

  velmorin::testing::Scratch scratch;
  UpdateServer server;
  TestKey key;
  std::vector<std::string> stages;
  std::vector<std::vector<std::string>> spawned;
};

}  // namespace velmorin::updater::testing
