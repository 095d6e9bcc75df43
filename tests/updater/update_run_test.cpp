/*
 * Runs a whole update against the fixture's server and records each hook call as a line of text.
 * Comparing the complete log checks the order of calls as well as the absence of others.
 */
#include "updater/update_run.hpp"

#include <gtest/gtest.h>

#include "apply_fixture.hpp"
#include "updater/texts.hpp"

namespace velmorin::updater {
namespace {

using Log = std::vector<std::string>;

class UpdateRun : public testing::ApplyFixture {
 protected:
  // The hooks capture this fixture and append to its log, so they must not be called after it is
  // gone.
  UpdateHooks hooks() {
    return {
        [this](std::string_view s) { log.push_back("stage " + std::string(s)); },
        [this](std::string_view e) { log.push_back("error " + std::string(e)); },
        [this] { log.push_back("quitting"); },
        [this] { log.push_back("quit"); },
    };
  }
  Log log;
};

TEST_F(UpdateRun, SuccessMarksQuittingThenQuits) {
  publish(testing::zipBytes({{"velmorin", "new"}}));
  runUpdate(config(), host(), hooks());
  EXPECT_EQ(log, (Log{"stage " + std::string(texts::StageDownloading),
                      "stage " + std::string(texts::StageUnpacking),
                      "stage " + std::string(texts::StageReady), "quitting", "quit"}));
  EXPECT_EQ(spawned.size(), 1u);
}

TEST_F(UpdateRun, FailureIsReportedAndTheProgramStays) {
  const std::string zip = testing::zipBytes({{"velmorin", "new"}});
  // No signature is served, so the run ends in the downloading stage: no unpacking, no quitting
  // and nothing spawned.
  server.serve(testing::packagePath, 200, zip);
  server.serve(testing::manifestPath, 200, testing::manifestText("0.2.0", zip));
  runUpdate(config(), host(), hooks());
  EXPECT_EQ(log, (Log{"stage " + std::string(texts::StageDownloading),
                      "error " + std::string(texts::SignatureInvalid)}));
  EXPECT_TRUE(spawned.empty());
}

TEST_F(UpdateRun, AbsentHooksAreNotCalled) {
  publish(testing::zipBytes({{"velmorin", "new"}}));
  // Every hook is left empty here, yet the run must still get as far as spawning the hand-over.
  runUpdate(config(), host(), {});
  EXPECT_EQ(spawned.size(), 1u);
}

}  // namespace
}  // namespace velmorin::updater
