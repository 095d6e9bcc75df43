/*
 * Holds the manifest reader and writer to one exact text form and the signed variant to its key. A
 * single made-up package supplies the size and digest for the tests; a manifest built from it is
 * written, read back, and signed with freshly made keys. The refused texts are assembled from the
 * same valid lines with one thing altered, so each case should fail for the reason in its name.
 */
#include "updater/manifest.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "updater/hex.hpp"

namespace velmorin::updater {
namespace {

// These constants are initialised in the order they stand, so the digest must stay below the bytes
// it is taken from, and the two line constants further down below both.
const std::string someZip = "PK\x05\x06 not really a zip";
const std::string someDigestHex = testing::sha256Hex(someZip);

Manifest someManifest() {
  Manifest m{"0.2.0", someZip.size(), {}};
  decodeHex(someDigestHex, m.sha256);
  return m;
}

// The expected text comes from the fixture's own formatter, so a mistake shared by formatManifest
// and parseManifest can't hide here as it could in a round trip.
TEST(ManifestText, IsTheThreeLines) {
  EXPECT_EQ(formatManifest(someManifest()), testing::manifestText("0.2.0", someZip));
}

TEST(ManifestText, ReadsBackWhatWasWritten) {
  auto m = parseManifest(formatManifest(someManifest()));
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(*m, someManifest());

  // The size is 2^64 - 1, the largest that fits; the refused case size_beyond_64_bits is exactly
  // one more.
  Manifest big{"10.200.3000", 18446744073709551615u, {}};
  big.sha256.fill(0xab);
  EXPECT_EQ(parseManifest(formatManifest(big)).value_or(Manifest{}), big);
}

struct BadText {
  const char* name;
  std::string text;
};
void PrintTo(const BadText& c, std::ostream* os) { *os << c.name; }

class ManifestRefuses : public ::testing::TestWithParam<BadText> {};

TEST_P(ManifestRefuses, AnythingButItsForm) {
  auto m = parseManifest(GetParam().text);
  EXPECT_FALSE(m) << "read as version " << m.value_or(Manifest{}).version;
}

const std::string sizeLine = "size=" + std::to_string(someZip.size()) + "\n";
const std::string hashLine = "sha256=" + someDigestHex + "\n";
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The NUL case passes its length, 15 (8 for "version=", 5 for "0.2.0", the NUL and the line feed),
// because a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, ManifestRefuses,
    ::testing::Values(
        BadText{"empty", ""},
        BadText{"last_line_feed_missing",
                "version=0.2.0\n" + sizeLine + hashLine.substr(0, hashLine.size() - 1)},
        BadText{"carriage_returns", "version=0.2.0\r\n" + sizeLine + hashLine},
        BadText{"lines_out_of_order", sizeLine + "version=0.2.0\n" + hashLine},
        BadText{"a_fourth_line", "version=0.2.0\n" + sizeLine + hashLine + "note=x\n"},
        BadText{"an_empty_line_at_the_end", "version=0.2.0\n" + sizeLine + hashLine + "\n"},
        BadText{"blank_before_the_value", "version= 0.2.0\n" + sizeLine + hashLine},
        BadText{"two_part_version", "version=0.2\n" + sizeLine + hashLine},
        BadText{"four_part_version", "version=0.2.0.1\n" + sizeLine + hashLine},
        BadText{"version_with_v", "version=v0.2.0\n" + sizeLine + hashLine},
        BadText{"version_with_suffix", "version=0.2.0-beta\n" + sizeLine + hashLine},
        BadText{"version_with_empty_part", "version=0..2\n" + sizeLine + hashLine},
        BadText{"signed_version_part", "version=0.+2.0\n" + sizeLine + hashLine},
        BadText{"size_with_sign", "version=0.2.0\nsize=+5\n" + hashLine},
        BadText{"size_with_leading_zero", "version=0.2.0\nsize=05\n" + hashLine},
        BadText{"size_empty", "version=0.2.0\nsize=\n" + hashLine},
        BadText{"size_beyond_64_bits", "version=0.2.0\nsize=18446744073709551616\n" + hashLine},
        BadText{"size_negative", "version=0.2.0\nsize=-1\n" + hashLine},
        BadText{"digest_in_capitals", "version=0.2.0\n" + sizeLine + upper(hashLine)},
        BadText{"digest_too_short",
                "version=0.2.0\n" + sizeLine + "sha256=" + someDigestHex.substr(2) + "\n"},
        BadText{"digest_not_hex",
                "version=0.2.0\n" + sizeLine + "sha256=" + std::string(64, 'g') + "\n"},
        BadText{"nul_inside", std::string("version=0.2.0\0\n", 15) + sizeLine + hashLine}),
    [](const auto& info) { return info.param.name; });

TEST(SignedManifest, IsOpenedWithTheRightKeyOnly) {
  const testing::TestKey key;
  const std::string text = formatManifest(someManifest());
  auto m = openManifest(text, key.sign(text), key.pub);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(*m, someManifest());

  // Three ways to break the match: another key, a signature over other text, and text changed
  // after signing.
  EXPECT_FALSE(openManifest(text, testing::TestKey().sign(text), key.pub));
  EXPECT_FALSE(openManifest(text, key.sign(text + "x"), key.pub));
  EXPECT_FALSE(openManifest(text + "x", key.sign(text), key.pub));
}

// The signature is valid here, so the refusal can only come from the lacking size and sha256
// lines.
TEST(SignedManifest, IsReadOnlyInItsForm) {
  const testing::TestKey key;
  const std::string text = "version=0.2.0\n";
  EXPECT_FALSE(openManifest(text, key.sign(text), key.pub));
}

TEST(SignedManifest, LargerThan4KiBIsRefusedEvenSigned) {
  const testing::TestKey key;
  const std::string text = formatManifest(someManifest());
  // Pads to exactly one byte over maxManifestBytes; the signature covers the padding, so it is not
  // what fails.
  const std::string padded = text + std::string(maxManifestBytes + 1 - text.size(), '\n');
  EXPECT_FALSE(openManifest(padded, key.sign(padded), key.pub));
}

}  // namespace
}  // namespace velmorin::updater
