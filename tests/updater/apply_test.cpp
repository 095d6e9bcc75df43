#include "updater/apply.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "apply_fixture.hpp"
#include "updater/texts.hpp"
#include "updater/working_folder.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using Tree = std::set<std::string>;

class ApplyUpdate : public testing::ApplyFixture {
 protected:
  Status apply() { return updater::Apply(config(), host(), recordStages()); }
};

const std::vector<std::string> allStages{std::string(texts::StageDownloading),
                                         std::string(texts::StageUnpacking),
                                         std::string(texts::StageReady)};

TEST_F(ApplyUpdate, UnpacksAndStartsTheHandOver) {
  publish(testing::zipBytes({{"velmorin", "new program", Entry::file, 0755},
                             {"docs/", "", Entry::folder, 0755},
                             {"docs/readme.txt", "read me"}}));
  ASSERT_TRUE(apply());

  EXPECT_EQ(stages, allStages);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (std::vector<std::string>{
                            "/bin/sh", (work() / "update.sh").string(), "4242",
                            (work() / "files").string(), programDir().string(), "velmorin"}));
  EXPECT_EQ(testing::treeOf(work() / "files"), (Tree{"velmorin", "docs/", "docs/readme.txt"}));
  EXPECT_EQ(testing::readFile(work() / "files/docs/readme.txt"), "read me");
  EXPECT_TRUE(testing::readFile(work() / "update.sh").starts_with("#!/bin/sh\n"));
  EXPECT_FALSE(fs::exists(programDir())) << "the program folder is the script's to change";
}

TEST_F(ApplyUpdate, EmptyPackageStillHandsOver) {
  publish(testing::zipBytes({}));
  ASSERT_TRUE(apply());
  EXPECT_EQ(stages, allStages);
  EXPECT_EQ(spawned.size(), 1u);
  EXPECT_FALSE(fs::exists(work() / "files"));
}

TEST_F(ApplyUpdate, StartsFromAnEmptyWorkingFolder) {
  testing::writeFile(work() / "stale.txt", "old run");
  testing::writeFile(work() / "files/left-over.txt", "old run");
  publish(testing::zipBytes({{"fresh.txt", "new"}}));
  ASSERT_TRUE(apply());
  EXPECT_EQ(testing::treeOf(work()),
            (Tree{"update.zip", "update.sh", "files/", "files/fresh.txt"}));
}

struct FailureCase {
  const char* name;
  std::function<void(testing::UpdateServer&, const testing::TestKey&)> arrange;
  std::string want;  // the error's text, or its beginning when `prefix`
  bool prefix = false;
  size_t stages = 1;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ApplyFails : public ApplyUpdate, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ApplyFails, UnpacksNothingAndStartsNothing) {
  const auto& c = GetParam();
  c.arrange(server, key);
  auto status = apply();
  ASSERT_FALSE(status);
  if (c.prefix) {
    EXPECT_THAT(status.error().message(), ::testing::StartsWith(c.want));
    EXPECT_GT(status.error().message().size(), c.want.size()) << "the cause follows";
  } else {
    EXPECT_EQ(status.error().message(), c.want);
  }
  EXPECT_EQ(stages, std::vector(allStages.begin(), allStages.begin() + c.stages));
  EXPECT_TRUE(spawned.empty());
  EXPECT_FALSE(fs::exists(work() / "files"));
  EXPECT_FALSE(fs::exists(work() / "update.sh"));
}

const std::string package = testing::zipBytes({{"velmorin", "new program"}});
const std::string signatureFailed(texts::SignatureInvalid);

INSTANTIATE_TEST_SUITE_P(
    Servers, ApplyFails,
    ::testing::Values(
        FailureCase{"package_not_found", [](auto&, const auto&) {},
                    std::string(texts::PackageStatus) + "404"},
        FailureCase{"package_server_error",
                    [](auto& s, const auto&) { s.serve(testing::packagePath, 503, "busy"); },
                    std::string(texts::PackageStatus) + "503"},
        FailureCase{"signature_missing",
                    [](auto& s, const auto&) { s.serve(testing::packagePath, 200, package); },
                    signatureFailed},
        FailureCase{"signed_by_another_key",
                    [](auto& s, const auto&) {
                      s.serve(testing::packagePath, 200, package);
                      s.serve(testing::signaturePath, 200, testing::TestKey().signText(package));
                    },
                    signatureFailed},
        FailureCase{"signature_of_other_bytes",
                    [](auto& s, const auto& key) {
                      s.serve(testing::packagePath, 200, package);
                      s.serve(testing::signaturePath, 200, key.signText(package + "x"));
                    },
                    signatureFailed},
        FailureCase{"signature_too_short",
                    [](auto& s, const auto& key) {
                      s.serve(testing::packagePath, 200, package);
                      s.serve(testing::signaturePath, 200, key.signText(package).substr(0, 63));
                    },
                    signatureFailed},
        FailureCase{"download_broken_off",
                    [](auto& s, const auto& key) {
                      s.serveBrokenOff(testing::packagePath, package);
                      s.serve(testing::signaturePath, 200, key.signText(package));
                    },
                    std::string(texts::DownloadBroken), true},
        FailureCase{"signed_but_no_zip",
                    [](auto& s, const auto& key) {
                      s.serve(testing::packagePath, 200, "just text");
                      s.serve(testing::signaturePath, 200, key.signText("just text"));
                    },
                    std::string(texts::NotAZip), true, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(ApplyUpdate, UnreachableServer) {
  Config nowhere = config();
  {
    testing::UpdateServer gone;
    nowhere.baseUrl = gone.baseUrl();
  }
  auto status = updater::Apply(nowhere, host(), recordStages());
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().message(), ::testing::StartsWith(std::string(texts::DownloadFailed)));
  EXPECT_TRUE(spawned.empty());
}

TEST_F(ApplyUpdate, HandOverThatCannotStartIsTheFailure) {
  publish(testing::zipBytes({{"velmorin", "new program"}}));
  Host h = host();
  h.spawn = [](const std::vector<std::string>&) -> Status { return fail("start /bin/sh: No such file"); };
  auto status = updater::Apply(config(), h, recordStages());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "start /bin/sh: No such file");
}

TEST(WorkingFolder, RefusesALinkAtItsName) {
  velmorin::testing::Scratch scratch;
  fs::create_directory(scratch / "elsewhere");
  fs::create_directory_symlink(scratch / "elsewhere", scratch / "velmorin-update");
  EXPECT_FALSE(makeWorkingFolder(scratch / "velmorin-update"));
}

TEST(WorkingFolder, TakesWriteAccessFromOthers) {
  velmorin::testing::Scratch scratch;
  const fs::path dir = scratch / "velmorin-update";
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::all);
  ASSERT_TRUE(makeWorkingFolder(dir));
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

}  // namespace
}  // namespace velmorin::updater
