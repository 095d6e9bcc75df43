/*
 * Checks the two tray icons at two levels: the raw ICO bytes, read with small little-endian
 * helpers, and the decoded picture, which decode gets from iconToRgba and wraps in Image. The
 * parameterised tests run once per icon; the plain ones compare the two pixel by pixel, hand the
 * decoder altered data and write an icon to disk. The bounding box and the colour sets take in
 * fully opaque pixels only.
 */
#include "tray/icons.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "support/temp_folder.hpp"
#include "support/utf8_path.hpp"

namespace velmorin::tray {
namespace {

// The low byte comes first: 0xE8, 0x02 gives 0xE8 | 0x02 << 8 = 744, as the shift binds tighter
// than the or. There is no bounds check, so at + 1 must lie inside the span.
unsigned u16(std::span<const std::uint8_t> b, size_t at) { return b[at] | b[at + 1] << 8; }
unsigned u32(std::span<const std::uint8_t> b, size_t at) {
  return u16(b, at) | u16(b, at + 2) << 16;
}

using Rgb = std::array<std::uint8_t, 3>;
// Red, green, blue, the order of the decoded pixels and not the blue-first order of the palette in
// the file.
constexpr Rgb kCyan{0, 255, 255}, kDarkCyan{0, 128, 128}, kGrey{128, 128, 128}, kDarkRed{128, 0, 0},
    kWhite{255, 255, 255}, kSilver{192, 192, 192};

struct Image {
  std::vector<std::uint8_t> rgba;
  // Pixel (1, 2) starts at byte (2 * kIconSize + 1) * 4. Both coordinates must be within 0 to
  // kIconSize - 1.
  Rgb at(int x, int y) const {
    size_t i = static_cast<size_t>(y * kIconSize + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  bool opaque(int x, int y) const {
    return rgba[static_cast<size_t>(y * kIconSize + x) * 4 + 3] == 255;
  }
  std::set<Rgb> colours() const {
    std::set<Rgb> all;
    for (int y = 0; y < kIconSize; ++y)
      for (int x = 0; x < kIconSize; ++x)
        if (opaque(x, y)) all.insert(at(x, y));
    return all;
  }
};

Image decode(std::span<const std::uint8_t> ico) {
  auto rgba = iconToRgba(ico);
  // The message is built only when the check fails, so error() is not touched on a good result.
  EXPECT_TRUE(rgba) << rgba.error().message();
  // After a failed decode the test goes on with a full-size buffer of zeros: at() and opaque()
  // stay in range and, with alpha 0, no pixel counts as opaque.
  return {rgba.value_or(std::vector<std::uint8_t>(kIconSize * kIconSize * 4))};
}

class IconFormat : public ::testing::TestWithParam<bool> {
 protected:
  std::span<const std::uint8_t> icon() const { return GetParam() ? BusyIcon() : NormalIcon(); }
};

TEST_P(IconFormat, IsOne32By32ImageWith16ColoursAndAMask) {
  auto ico = icon();
  // An ASSERT, because the fixed offsets below need this length. 766 is 22 bytes of directory plus
  // 744 of image data.
  ASSERT_EQ(ico.size(), 766u);
  EXPECT_EQ(u16(ico, 0), 0u);   // reserved
  EXPECT_EQ(u16(ico, 2), 1u);   // an icon, not a cursor
  EXPECT_EQ(u16(ico, 4), 1u);   // one image
  EXPECT_EQ(ico[6], 32);        // width
  EXPECT_EQ(ico[7], 32);        // height
  EXPECT_EQ(ico[8], 16);        // colours
  EXPECT_EQ(u16(ico, 10), 1u);  // planes
  EXPECT_EQ(u16(ico, 12), 4u);  // bits per pixel
  // 40 for the header, 64 for the palette, 512 for 32 x 32 pixels at half a byte and 128 for a
  // mask of 32 rows of 4 bytes.
  EXPECT_EQ(u32(ico, 14), 744u);
  // The image follows the 6-byte file header and one 16-byte directory entry.
  EXPECT_EQ(u32(ico, 18), 22u);
  EXPECT_EQ(u32(ico, 22), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(u32(ico, 26), 32u);
  EXPECT_EQ(u32(ico, 30), 64u);  // image and mask
  EXPECT_EQ(u16(ico, 36), 4u);
  EXPECT_EQ(u32(ico, 38), 0u);  // uncompressed
  // The standard palette, stored blue, green, red, 0.
  const std::uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (int i = 0; i < 16; ++i) {
    // The palette begins at 22 + 40 = 62, with four bytes per colour.
    const std::uint8_t* bgra = &ico[62 + i * 4];
    EXPECT_EQ((Rgb{bgra[2], bgra[1], bgra[0]}), (Rgb{vga[i][0], vga[i][1], vga[i][2]})) << i;
    EXPECT_EQ(bgra[3], 0) << i;
  }
}

TEST_P(IconFormat, ShowsACentredLandscapeRectangleWithAWhitePanel) {
  Image image = decode(icon());
  // The box starts inside out, so the first opaque pixel sets all four edges. With no opaque pixel
  // the width comes out negative and the size checks fail.
  int left = kIconSize, right = -1, top = kIconSize, bottom = -1;
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x)
      if (image.opaque(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_EQ(right - left + 1, 25);
  EXPECT_EQ(bottom - top + 1, 19);
  // 25 of 32 columns leave 7, which can't be halved, so margins of 3 and 4 must pass. The 19 rows
  // leave 13, split 6 and 7.
  EXPECT_LE(std::abs(left - (kIconSize - 1 - right)), 1);
  EXPECT_LE(std::abs(top - (kIconSize - 1 - bottom)), 1);
  EXPECT_EQ(image.at(16, 16), kWhite);
  EXPECT_TRUE(image.colours().contains(kSilver));
}

INSTANTIATE_TEST_SUITE_P(Icons, IconFormat, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "busy" : "normal"; });

TEST(Icons, BusyIconRecoloursTheNormalOneWithinTheSameShape) {
  // std::equal with three iterators reads as many bytes from the second icon as the first has, so
  // the sizes must match first.
  ASSERT_EQ(NormalIcon().size(), BusyIcon().size());
  EXPECT_FALSE(std::equal(NormalIcon().begin(), NormalIcon().end(), BusyIcon().begin()));
  Image normal = decode(NormalIcon()), busy = decode(BusyIcon());
  EXPECT_EQ(normal.colours(), (std::set<Rgb>{kCyan, kDarkCyan, kWhite, kSilver}));
  EXPECT_EQ(busy.colours(), (std::set<Rgb>{kGrey, kDarkRed, kWhite, kSilver}));
  const std::map<Rgb, Rgb> recolour = {
      {kCyan, kGrey}, {kDarkCyan, kDarkRed}, {kWhite, kWhite}, {kSilver, kSilver}};
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      ASSERT_EQ(normal.opaque(x, y), busy.opaque(x, y)) << x << "," << y;
      if (normal.opaque(x, y)) {
        // map::at throws for a colour that is not a key, so a stray colour fails the test as well.
        ASSERT_EQ(recolour.at(normal.at(x, y)), busy.at(x, y)) << x << "," << y;
      }
    }
}

TEST(Icons, DecodingRefusesOtherData) {
  std::vector<std::uint8_t> bytes(NormalIcon().begin(), NormalIcon().end());
  EXPECT_FALSE(iconToRgba(std::span(bytes).first(765)));
  // Changes the directory entry alone; the bit count in the image header at offset 36 still says
  // 4.
  bytes[12] = 8;  // 8 bits per pixel
  EXPECT_FALSE(iconToRgba(bytes));
}

TEST(Icons, WriteIconFileWritesTheBytes) {
  const std::filesystem::path dir = testing::pathOf(testing::makeTempFolder("velmorin-icon"));
  ASSERT_TRUE(writeIconFile(dir / "busy.ico", BusyIcon()));
  std::vector<std::uint8_t> read;
  {
    std::ifstream in(dir / "busy.ico", std::ios::binary);  // closed before the folder goes
    read.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The form with four iterators compares lengths too, so a short or unreadable file fails.
  EXPECT_TRUE(std::equal(read.begin(), read.end(), BusyIcon().begin(), BusyIcon().end()));
  EXPECT_FALSE(std::filesystem::exists(dir / "busy.ico.tmp"));
  EXPECT_FALSE(writeIconFile(dir / "missing" / "x.ico", BusyIcon()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmorin::tray
