/*
 * Runs updater::Apply against a loopback server and checks what it leaves behind: the stages
 * reported, the command handed to spawn and the contents of the temporary folder. A test first
 * arranges what the server offers and which limits hold, then applies. After success the tests
 * look into the working folder; after a failure they check the error text and that neither a
 * folder nor a started command remains. The failure cases are tables of small arrange functions
 * run by one shared test body, and the last tests call makeWorkingFolder directly.
 */
#include "updater/apply.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "apply_fixture.hpp"
#include "updater/texts.hpp"
#include "updater/tool/tool.hpp"
#include "updater/working_folder.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;
using testing::Entry;
using Tree = std::set<std::string>;

class ApplyUpdate : public testing::ApplyFixture {
 protected:
  // The configuration and the host are built anew at each call, so a change to limits counts only
  // if it is made before.
  Status apply() { return updater::Apply(config(), host(), recordStages()); }
};

// In the order in which they are reported: the failure cases compare against the first one or two
// of them.
const std::vector<std::string> allStages{std::string(texts::StageDownloading),
                                         std::string(texts::StageUnpacking),
                                         std::string(texts::StageReady)};

TEST_F(ApplyUpdate, UnpacksAndStartsTheHandOver) {
  publish(testing::zipBytes({{"velmorin", "new program", Entry::file, 0755},
                             {"docs/", "", Entry::folder, 0755},
                             {"docs/readme.txt", "read me"}}));
  ASSERT_TRUE(apply());

  EXPECT_EQ(stages, allStages);
  const fs::path w = work();
  ASSERT_EQ(spawned.size(), 1u);
  // The pid is the default of host(), passed as text. The last two arguments are the path
  // programDir() / "velmorin" split into folder and file name.
  EXPECT_EQ(spawned[0],
            (std::vector<std::string>{"/bin/sh", (w / "update.sh").string(), "4242",
                                      (w / "files").string(), programDir().string(), "velmorin"}));
  // treeOf lists the whole tree and marks folders with a trailing slash.
  EXPECT_EQ(testing::treeOf(w / "files"), (Tree{"velmorin", "docs/", "docs/readme.txt"}));
  EXPECT_EQ(testing::readFile(w / "files/docs/readme.txt"), "read me");
  EXPECT_TRUE(testing::readFile(w / "update.sh").starts_with("#!/bin/sh\n"));
  EXPECT_FALSE(fs::exists(programDir())) << "the program folder is the script's to change";
}

TEST_F(ApplyUpdate, TheWorkingFolderIsPrivate) {
  publish(testing::zipBytes({{"velmorin", "new program"}}));
  ASSERT_TRUE(apply());
  struct stat st {};
  // lstat does not follow links, so a link to a folder would fail the S_ISDIR check below.
  ASSERT_EQ(::lstat(work().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask drops the file type bits and leaves the permissions: 0700 lets the owner in and
  // nobody else.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
}

// A zip without entries passes through all three stages. As there is nothing to unpack, not even
// the files folder is made.
TEST_F(ApplyUpdate, EmptyPackageStillHandsOver) {
  publish(testing::zipBytes({}));
  ASSERT_TRUE(apply());
  EXPECT_EQ(stages, allStages);
  EXPECT_EQ(spawned.size(), 1u);
  EXPECT_FALSE(fs::exists(work() / "files"));
}

TEST_F(ApplyUpdate, EachUpdateHasAFreshWorkingFolder) {
  publish(testing::zipBytes({{"first.txt", "one"}}));
  ASSERT_TRUE(apply());
  publish(testing::zipBytes({{"second.txt", "two"}}));
  ASSERT_TRUE(apply());
  const auto folders = workingFolders();
  ASSERT_EQ(folders.size(), 2u);
  ASSERT_EQ(spawned.size(), 2u);
  // The names are sorted, which says nothing about age, so the second folder is found through the
  // script path in the second command.
  const fs::path second = fs::path(spawned[1][1]).parent_path();
  // The full listing shows that nothing of the first update, such as first.txt, got into the
  // second folder.
  EXPECT_EQ(testing::treeOf(second),
            (Tree{"update.zip", "update.sh", "files/", "files/second.txt"}));
}

TEST_F(ApplyUpdate, PackageOfExactlyTheLimitIsTaken) {
  const std::string zip = testing::zipBytes({{"velmorin", "new program"}});
  // The limit is inclusive. The case package_announced_beyond_the_limit sets it one byte lower and
  // is refused.
  limits.packageBytes = zip.size();
  publish(zip);
  ASSERT_TRUE(apply());
  EXPECT_EQ(spawned.size(), 1u);
}

// Joins the two ends: what publishUpdate writes to the site folder is served unchanged and must be
// accepted by Apply.
TEST_F(ApplyUpdate, TakesWhatThePublishingToolMade) {
  const fs::path secret = scratch / "update.key";
  const auto pub = tool::makeKeyPair(secret);
  ASSERT_TRUE(pub);
  const fs::path build = scratch / "build";
  testing::writeFile(build / "velmorin", "new program");
  testing::writeFile(build / "share/readme.txt", "read me");
  ASSERT_TRUE(tool::publishUpdate(secret, "0.2.0", build, scratch / "site"));
  for (const char* name : {"version.txt", "update.zip", "update.manifest", "update.manifest.sig"}) {
    // The tool's file names under /velmorin/ give the same paths as packagePath, manifestPath and
    // manifestSignaturePath.
    server.serve(std::string("/velmorin/") + name, 200, testing::readFile(scratch / "site" / name));
  }

  Config c = config();
  // The manifest was signed with the tool's new key, so the fixture's own key would not verify it.
  c.publicKey = parsePublicKey(*pub).value();
  ASSERT_TRUE(updater::Apply(c, host(), recordStages()));
  EXPECT_EQ(stages, allStages);
  // Compares names and folders, not file contents.
  EXPECT_EQ(testing::treeOf(work() / "files"), testing::treeOf(build));
}

// Whatever someone else put at the name that working folders once had is neither in
// the way nor touched.
struct InTheWayCase {
  const char* name;
  // Puts something at `at`; `elsewhere` is a folder outside the temporary one that a link can
  // point to.
  std::function<void(const fs::path& at, const fs::path& elsewhere)> make;
  bool needsRoot = false;  // to give it another owner
};
// GoogleTest finds this by argument lookup and prints the name; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const InTheWayCase& c, std::ostream* os) { *os << c.name; }

// Type, owner, mode and contents of `p` and of everything below it, links not followed.
std::string describe(const fs::path& p) {
  // Times are left out on purpose of the comparison: two descriptions are equal when type,
  // permissions, owner and contents are.
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "missing";
  std::string d = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
  // Gives the link's target as text without opening it, so a changed target shows up and a
  // dangling link does no harm.
  if (S_ISLNK(st.st_mode)) return d + "-> " + fs::read_symlink(p).string();
  if (S_ISREG(st.st_mode)) return d + testing::readFile(p);
  // treeOf lists deeper entries too, so they appear again within their own folder's description.
  // Only the equality of two descriptions matters.
  for (const auto& name : testing::treeOf(p)) d += "[" + name + " " + describe(p / name) + "]";
  return d;
}

class SomethingInTheWay : public ApplyUpdate, public ::testing::WithParamInterface<InTheWayCase> {};

TEST_P(SomethingInTheWay, DoesNotStopTheUpdate) {
  if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can give it away";
  const fs::path at = temp() / "velmorin-update";
  const fs::path elsewhere = scratch / "elsewhere";
  testing::writeFile(elsewhere / "theirs.txt", "theirs");
  // The temporary folder has to exist before the case puts something into it.
  fs::create_directories(temp());
  GetParam().make(at, elsewhere);
  // Taken after the case has set things up and before the update, so a difference later on is the
  // update's doing.
  const std::string before = describe(at), elsewhereBefore = describe(elsewhere);

  publish(testing::zipBytes({{"velmorin", "new program"}}));
  ASSERT_TRUE(apply());
  EXPECT_EQ(stages, allStages);
  EXPECT_EQ(spawned.size(), 1u);
  // work() looks for names that begin with "velmorin-update-". The name in the way lacks the last
  // dash and is not counted.
  EXPECT_NE(work(), at);
  EXPECT_EQ(describe(at), before);
  EXPECT_EQ(describe(elsewhere), elsewhereBefore);
}

INSTANTIATE_TEST_SUITE_P(
    OldName, SomethingInTheWay,
    ::testing::Values(InTheWayCase{"folder_of_another_user",
                                   [](const fs::path& at, const fs::path&) {
                                     testing::writeFile(at / "update.zip", "theirs");
                                     for (const auto& p : {at / "update.zip", at}) {
                                       // A failed ASSERT leaves only this lambda; the test body
                                       // goes on with the failure recorded.
                                       ASSERT_EQ(::lchown(p.c_str(), 65534, 65534), 0);
                                     }
                                     fs::permissions(at, fs::perms(0755));
                                   },
                                   true},
                      InTheWayCase{"link_to_another_folder",
                                   [](const fs::path& at, const fs::path& elsewhere) {
                                     fs::create_directory_symlink(elsewhere, at);
                                   }},
                      InTheWayCase{"plain_file",
                                   [](const fs::path& at, const fs::path&) {
                                     testing::writeFile(at, "not a folder");
                                   }}),
    [](const auto& info) { return info.param.name; });

struct FailureCase {
  const char* name;
  // Arranges what the server offers and may lower the limits, which it gets by reference.
  std::function<void(testing::UpdateServer&, const testing::TestKey&, Limits&)> arrange;
  std::string want;  // the error's text, or its beginning when `prefix`
  bool prefix = false;
  // How many stages are reported before the failure: 1 when it comes while downloading, 2 when the
  // package was accepted and unpacking had begun.
  size_t stages = 1;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ApplyFails : public ApplyUpdate, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ApplyFails, UnpacksNothingAndStartsNothing) {
  const auto& c = GetParam();
  // Must run before apply(), which takes up the limits.
  c.arrange(server, key, limits);
  auto status = apply();
  ASSERT_FALSE(status);
  if (c.prefix) {
    EXPECT_THAT(status.error().message(), ::testing::StartsWith(c.want));
    // For a prefix the message must also be longer than it, so that an error without its cause
    // fails.
    EXPECT_GT(status.error().message().size(), c.want.size()) << "the cause follows";
  } else {
    EXPECT_EQ(status.error().message(), c.want);
  }
  // The parentheses matter: they copy the range of strings, while braces would make a vector of
  // two iterators.
  EXPECT_EQ(stages, std::vector(allStages.begin(), allStages.begin() + c.stages));
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(testing::treeOf(temp()), Tree{}) << "a failed update leaves no working folder";
}

using testing::manifestPath;
using testing::manifestSignaturePath;
using testing::manifestText;
using testing::packagePath;
using testing::serveSignedManifest;

const std::string package = testing::zipBytes({{"velmorin", "new program"}});
// Built from package, which therefore has to stand above it: globals of one file are initialised
// from top to bottom. 0.2.0 is newer than the running 0.1.0, so the version is no reason to
// refuse.
const std::string newManifest = manifestText("0.2.0", package);
const std::string signatureFailed(texts::SignatureInvalid);

// The package and its manifest as they should be, the manifest's signature left to the case.
void offerUnsigned(testing::UpdateServer& s) {
  s.serve(packagePath, 200, package);
  s.serve(manifestPath, 200, newManifest);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ApplyFails,
    ::testing::Values(
        FailureCase{"manifest_not_found", [](auto&, const auto&, auto&) {},
                    std::string(texts::PackageStatus) + "404"},
        FailureCase{"manifest_server_error",
                    [](auto& s, const auto&, auto&) { s.serve(manifestPath, 503, "busy"); },
                    std::string(texts::PackageStatus) + "503"},
        FailureCase{"only_the_package_signed_as_before",
                    [](auto& s, const auto& key, auto&) {
                      s.serve(packagePath, 200, package);
                      // A signature over the package itself does not replace the manifest: its
                      // absence already ends the update with 404.
                      s.serve("/velmorin/update.zip.sig", 200, key.signText(package));
                    },
                    std::string(texts::PackageStatus) + "404"},
        FailureCase{"manifest_signature_missing",
                    [](auto& s, const auto&, auto&) { offerUnsigned(s); }, signatureFailed},
        FailureCase{"manifest_signed_by_another_key",
                    [](auto& s, const auto&, auto&) {
                      offerUnsigned(s);
                      // TestKey() makes a different key for this call, so the signature is well
                      // formed but does not belong to the configured key.
                      s.serve(manifestSignaturePath, 200, testing::TestKey().signText(newManifest));
                    },
                    signatureFailed},
        FailureCase{"manifest_signature_of_other_bytes",
                    [](auto& s, const auto& key, auto&) {
                      offerUnsigned(s);
                      // The right key, but over the manifest for 0.3.0 while the one for 0.2.0 is
                      // served.
                      s.serve(manifestSignaturePath, 200,
                              key.signText(manifestText("0.3.0", package)));
                    },
                    signatureFailed},
        FailureCase{"manifest_signature_too_short",
                    [](auto& s, const auto& key, auto&) {
                      offerUnsigned(s);
                      // Cuts the signature down to 63 bytes; the next case adds one byte instead.
                      // Neither may be padded or trimmed into a match.
                      s.serve(manifestSignaturePath, 200, key.signText(newManifest).substr(0, 63));
                    },
                    signatureFailed},
        FailureCase{"manifest_signature_too_long",
                    [](auto& s, const auto& key, auto&) {
                      offerUnsigned(s);
                      s.serve(manifestSignaturePath, 200, key.signText(newManifest) + "x");
                    },
                    signatureFailed},
        FailureCase{"manifest_larger_than_4_KiB",
                    [](auto& s, const auto& key, auto&) {
                      s.serve(packagePath, 200, package);
                      // Newlines pad the manifest to 4097 bytes, one more than 4 KiB. The
                      // signature covers the padded text, so the size is the cause. The
                      // subtraction needs a manifest of at most 4097 bytes, as it would wrap
                      // otherwise.
                      serveSignedManifest(
                          s, key, newManifest + std::string(4097 - newManifest.size(), '\n'));
                    },
                    signatureFailed},
        FailureCase{"manifest_not_of_its_form",
                    [](auto& s, const auto& key, auto&) {
                      s.serve(packagePath, 200, package);
                      // Signed correctly but without all its lines, so this gets past the
                      // signature and fails on the form.
                      serveSignedManifest(
                          s, key, "version=0.2.0\nsize=" + std::to_string(package.size()) + "\n");
                    },
                    std::string(texts::ManifestMalformed)},
        FailureCase{"manifest_not_of_its_form_and_unsigned",
                    [](auto& s, const auto&, auto&) {
                      s.serve(packagePath, 200, package);
                      // Both the form and the signature are wrong. The signature error must win,
                      // which shows that the text is not judged before it is verified.
                      s.serve(manifestPath, 200, "version=0.2.0\n");
                    },
                    signatureFailed},
        FailureCase{"the_running_version_again",
                    [](auto& s, const auto& key, auto&) {
                      // Newer means strictly newer: an equal version is refused even with a valid
                      // signature.
                      testing::publishPackage(s, key, package, "0.1.0");
                    },
                    std::string(texts::VersionNotNewer)},
        FailureCase{"an_older_version",
                    [](auto& s, const auto& key, auto&) {
                      // 0.0.9 is below 0.1.0 by its middle number, whatever the last one says.
                      testing::publishPackage(s, key, package, "0.0.9");
                    },
                    std::string(texts::VersionNotNewer)}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Packages, ApplyFails,
    ::testing::Values(
        FailureCase{
            "package_not_found",
            [](auto& s, const auto& key, auto&) { serveSignedManifest(s, key, newManifest); },
            std::string(texts::PackageStatus) + "404"},
        FailureCase{"package_server_error",
                    [](auto& s, const auto& key, auto&) {
                      serveSignedManifest(s, key, newManifest);
                      s.serve(packagePath, 503, "busy");
                    },
                    std::string(texts::PackageStatus) + "503"},
        FailureCase{"package_shorter_than_its_manifest",
                    [](auto& s, const auto& key, auto&) {
                      serveSignedManifest(s, key, newManifest);
                      // One byte less than the manifest describes. The manifest's own signature is
                      // valid, yet the mismatch is reported with the same text as a bad signature.
                      s.serve(packagePath, 200, package.substr(0, package.size() - 1));
                    },
                    signatureFailed},
        FailureCase{"package_longer_than_its_manifest",
                    [](auto& s, const auto& key, auto&) {
                      serveSignedManifest(s, key, newManifest);
                      s.serve(packagePath, 200, package + "x");
                    },
                    signatureFailed},
        FailureCase{"package_of_other_bytes",
                    [](auto& s, const auto& key, auto&) {
                      serveSignedManifest(s, key, newManifest);
                      // Works on a copy, since the other cases share package.
                      std::string changed = package;
                      // Flips the lowest bit of the middle byte. The length stays the same, so
                      // only a check of the contents can notice.
                      changed[changed.size() / 2] ^= 1;
                      s.serve(packagePath, 200, changed);
                    },
                    signatureFailed},
        FailureCase{"package_announced_beyond_the_limit",
                    [](auto& s, const auto& key, auto& limits) {
                      // One byte below the size that the signed manifest states, which gives the
                      // error about size rather than the one about the signature.
                      limits.packageBytes = package.size() - 1;
                      testing::publishPackage(s, key, package);
                    },
                    std::string(texts::PackageTooLarge)},
        FailureCase{"package_sent_beyond_the_limit",
                    [](auto& s, const auto& key, auto& limits) {
                      // The manifest's size just fits the limit, but the server sends 1 MiB more
                      // (1 << 20 bytes). The stated size is not at fault here, so the error is the
                      // signature one.
                      limits.packageBytes = package.size();
                      serveSignedManifest(s, key, newManifest);
                      s.serve(packagePath, 200, package + std::string(1 << 20, 'x'));
                    },
                    signatureFailed},
        FailureCase{"download_broken_off",
                    [](auto& s, const auto& key, auto&) {
                      serveSignedManifest(s, key, newManifest);
                      // The body ends early, which is reported as a broken download and not as a
                      // package that differs from its manifest.
                      s.serveBrokenOff(packagePath, package);
                    },
                    std::string(texts::DownloadBroken), true},
        FailureCase{
            "signed_but_no_zip",
            [](auto& s, const auto& key, auto&) { testing::publishPackage(s, key, "just text"); },
            std::string(texts::NotAZip), true, 2},
        FailureCase{"more_entries_than_the_limit",
                    [](auto& s, const auto& key, auto& limits) {
                      // Three entries against a limit of two. Only "a" and "b/c" are files, so the
                      // folder entry "b/" has to count as well.
                      limits.entries = 2;
                      testing::publishPackage(
                          s, key,
                          testing::zipBytes({{"a", "1"}, {"b/", "", Entry::folder}, {"b/c", "3"}}));
                    },
                    std::string(texts::TooManyEntries), false, 2},
        FailureCase{
            "unpacking_beyond_the_limit",
            [](auto& s, const auto& key, auto& limits) {
              // The files hold 5 and 6 bytes. Each fits into 10 but their sum of 11 does not, so
              // the limit is on the total.
              limits.unpackedBytes = 10;
              testing::publishPackage(s, key, testing::zipBytes({{"a", "12345"}, {"b", "678901"}}));
            },
            std::string(texts::UnpackedTooLarge), false, 2}),
    [](const auto& info) { return info.param.name; });

TEST_F(ApplyUpdate, UnreachableServer) {
  Config nowhere = config();
  {
    testing::UpdateServer gone;
    // The address is taken while the server lives. The server ends with this block, so nothing
    // answers there when Apply runs.
    nowhere.baseUrl = gone.baseUrl();
  }
  auto status = updater::Apply(nowhere, host(), recordStages());
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().message(), ::testing::StartsWith(std::string(texts::DownloadFailed)));
  EXPECT_TRUE(spawned.empty());
  EXPECT_EQ(testing::treeOf(temp()), Tree{});
}

TEST_F(ApplyUpdate, HandOverThatCannotStartIsTheFailure) {
  publish(testing::zipBytes({{"velmorin", "new program"}}));
  Host h = host();
  // Fails at the very last step, after unpacking. The error must come through word for word, and
  // the finished working folder must still be removed.
  h.spawn = [](const std::vector<std::string>&) -> Status {
    return fail("start /bin/sh: No such file");
  };
  auto status = updater::Apply(config(), h, recordStages());
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "start /bin/sh: No such file");
  EXPECT_EQ(testing::treeOf(temp()), Tree{});
}

TEST(WorkingFolder, IsNewAndPrivateEachTime) {
  velmorin::testing::Scratch scratch;
  const fs::path temp = scratch / "tmp";
  auto first = makeWorkingFolder(temp);
  auto second = makeWorkingFolder(temp);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(second) << second.error().message();
  // Two calls with the same parent must not share a folder, even though the first one still
  // exists.
  EXPECT_NE(*first, *second);
  for (const auto& dir : {*first, *second}) {
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_EQ(dir.parent_path(), temp);
    EXPECT_TRUE(dir.filename().string().starts_with("velmorin-update-")) << dir;
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_empty(dir));
  }
}

TEST(WorkingFolder, FailsWhereNoFolderCanBeMade) {
  velmorin::testing::Scratch scratch;
  // A plain file stands where the parent folder should be. This fails for root too, which a folder
  // without write permission would not.
  testing::writeFile(scratch / "tmp", "a file, not a folder");
  EXPECT_FALSE(makeWorkingFolder(scratch / "tmp"));
}

}  // namespace
}  // namespace velmorin::updater
