/*
 * Makes keys, signatures, packages and manifests with the publishing tool and feeds them to the
 * updater's own readers, so that the two sides must agree. A key pair comes first: its secret file
 * signs, and the public text returned with it, once parsed, verifies. Single steps are tested
 * before the whole publication. Where the tool must refuse to write, the tests also look at the
 * disk, since a failed call may leave no output and may not alter an existing secret.
 */
#include "updater/tool/tool.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures.hpp"
#include "platform/scratch.hpp"
#include "updater/extract_zip.hpp"
#include "updater/manifest.hpp"
#include "updater/signature.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;
using Tree = std::set<std::string>;

class PublishingTool : public ::testing::Test {
 protected:
  velmorin::testing::Scratch scratch;
};

// The copy is bounded by the smaller of the two sizes, so a file of the wrong size is reported
// without running past either end; a short one leaves zeros in the rest. EXPECT is used because a
// fatal ASSERT cannot stand in a function that returns a value.
Signature readSignature(const fs::path& file) {
  const std::string bytes = testing::readFile(file);
  Signature sig{};
  EXPECT_EQ(bytes.size(), sig.size());
  std::copy_n(bytes.begin(), std::min(bytes.size(), sig.size()), sig.begin());
  return sig;
}

TEST_F(PublishingTool, SignsWhatTheUpdaterAccepts) {
  const fs::path secret = scratch / "update.key";
  auto pub = tool::makeKeyPair(secret);
  ASSERT_TRUE(pub) << pub.error().message();
  ASSERT_EQ(pub->size(), 64u);
  EXPECT_EQ(tool::publicKeyOf(secret).value_or(""), *pub);
  struct stat st {};
  ASSERT_EQ(::stat(secret.c_str(), &st), 0);
  // The mask drops the file type bits; 0600 is read and write for the owner and nothing for group
  // or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the owner may read the secret";

  testing::writeFile(scratch / "update.zip", "package bytes");
  ASSERT_TRUE(tool::signFile(secret, scratch / "update.zip", scratch / "update.zip.sig"));
  const auto key = parsePublicKey(*pub).value();
  const auto sig = readSignature(scratch / "update.zip.sig");
  EXPECT_TRUE(verifyFileSignature(scratch / "update.zip", sig, key));

  // Key and signature stay the same, so only the changed bytes can make the check fail.
  testing::writeFile(scratch / "update.zip", "package bytes, changed");
  EXPECT_FALSE(verifyFileSignature(scratch / "update.zip", sig, key));
}

TEST_F(PublishingTool, NeverOverwritesASecret) {
  const fs::path secret = scratch / "update.key";
  ASSERT_TRUE(tool::makeKeyPair(secret));
  const std::string before = testing::readFile(secret);
  EXPECT_FALSE(tool::makeKeyPair(secret));
  // Comparing the bytes also catches a call that fails only after it has truncated or rewritten
  // the file.
  EXPECT_EQ(testing::readFile(secret), before);
}

TEST_F(PublishingTool, RefusesAFileThatIsNoKey) {
  testing::writeFile(scratch / "notes.txt", "hello");
  EXPECT_FALSE(tool::publicKeyOf(scratch / "notes.txt"));
  // The file to sign exists, so it is the key that must cause the refusal.
  EXPECT_FALSE(tool::signFile(scratch / "notes.txt", scratch / "notes.txt", scratch / "sig"));
  EXPECT_FALSE(fs::exists(scratch / "sig"));
}

TEST_F(PublishingTool, PackedFolderUnpacksTheSame) {
  const fs::path folder = scratch / "program";
  testing::writeFile(folder / "velmorin", "#!/bin/sh\n");
  fs::permissions(folder / "velmorin", fs::perms::owner_all | fs::perms::group_read);
  testing::writeFile(folder / "share/readme.txt", "read me");
  // No file implies this folder, so it comes back only if the package records it on its own.
  fs::create_directories(folder / "share/empty");
  ASSERT_TRUE(tool::packFolder(folder, scratch / "update.zip"));

  ASSERT_TRUE(extractZip(scratch / "update.zip", scratch / "files"));
  const Tree want{"velmorin", "share/", "share/empty/", "share/readme.txt"};
  EXPECT_EQ(testing::treeOf(scratch / "files"), want);
  EXPECT_EQ(testing::readFile(scratch / "files/share/readme.txt"), "read me");
  struct stat st {};
  ASSERT_EQ(::stat((scratch / "files/velmorin").c_str(), &st), 0);
  // Only the owner's execute bit is checked, not the whole mode 0740 set above.
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

TEST_F(PublishingTool, RefusesToPackALink) {
  const fs::path folder = scratch / "program";
  testing::writeFile(folder / "velmorin", "x");
  // The link leads to a file in the same folder, and even that is refused.
  fs::create_symlink("velmorin", folder / "alias");
  EXPECT_FALSE(tool::packFolder(folder, scratch / "update.zip"));
  EXPECT_FALSE(fs::exists(scratch / "update.zip"));
}

TEST_F(PublishingTool, WritesTheManifestOfAPackage) {
  const std::string zip = "package bytes";
  testing::writeFile(scratch / "update.zip", zip);
  ASSERT_TRUE(tool::writeManifest(scratch / "update.zip", "0.2.0", scratch / "update.manifest"));
  EXPECT_EQ(testing::readFile(scratch / "update.manifest"), testing::manifestText("0.2.0", zip));
}

TEST_F(PublishingTool, PublishesTheFourFilesTheUpdaterAccepts) {
  const fs::path secret = scratch / "update.key";
  const auto pub = tool::makeKeyPair(secret);
  ASSERT_TRUE(pub);
  const fs::path folder = scratch / "program";
  testing::writeFile(folder / "velmorin", "#!/bin/sh\n");
  testing::writeFile(folder / "share/readme.txt", "read me");
  const fs::path out = scratch / "out";

  ASSERT_TRUE(tool::publishUpdate(secret, "0.2.0", folder, out));
  EXPECT_EQ(testing::treeOf(out),
            (Tree{"version.txt", "update.zip", "update.manifest", "update.manifest.sig"}));
  EXPECT_EQ(testing::readFile(out / "version.txt"), "0.2.0\n");
  const std::string zip = testing::readFile(out / "update.zip");
  const std::string manifest = testing::readFile(out / "update.manifest");
  EXPECT_EQ(manifest, testing::manifestText("0.2.0", zip));
  // The signature covers the manifest, not the package; the package is tied in by the manifest
  // text, compared above with one built from its bytes.
  auto opened = openManifest(manifest, readSignature(out / "update.manifest.sig"),
                             parsePublicKey(*pub).value());
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->version, "0.2.0");

  ASSERT_TRUE(extractZip(out / "update.zip", scratch / "files"));
  EXPECT_EQ(testing::treeOf(scratch / "files"), testing::treeOf(folder));
}

TEST_F(PublishingTool, RefusesAVersionNotOfTheFormXYZ) {
  const fs::path secret = scratch / "update.key";
  ASSERT_TRUE(tool::makeKeyPair(secret));
  testing::writeFile(scratch / "program/velmorin", "x");
  // Key and folder are usable, so the version alone causes each refusal. The line feed that
  // version.txt ends with is not accepted in the argument.
  for (const char* version : {"0.2", "v0.2.0", "", "0.2.0\n", "0.2.0-beta"}) {
    EXPECT_FALSE(tool::publishUpdate(secret, version, scratch / "program", scratch / "out"))
        << version;
    EXPECT_FALSE(fs::exists(scratch / "out")) << version;
  }
}

}  // namespace
}  // namespace velmorin::updater
