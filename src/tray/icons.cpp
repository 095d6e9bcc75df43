#include "tray/icons.hpp"

#include <cstdio>
#include <fstream>

#include "base/files.hpp"
#include "base/path_text.hpp"

namespace velmorin::tray {
namespace {

// Little-endian: the bytes FE 02 give 0x02FE, or 766. Callers must make sure that at + 1 is in
// range.
unsigned read16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | b[at + 1] << 8; }
unsigned read32(std::span<const std::uint8_t> b, std::size_t at) {
  return read16(b, at) | read16(b, at + 2) << 16;
}

constexpr std::size_t kImageAt = 22;
constexpr std::size_t kPaletteAt = kImageAt + 40;
constexpr std::size_t kPixelsAt = kPaletteAt + 16 * 4;
// The offsets come to 22, 62, 126 and 638; the mask's 128 bytes then end at 766, which is
// kIconBytes.
constexpr std::size_t kMaskAt = kPixelsAt + kIconSize * kIconSize / 2;

bool isOurFormat(std::span<const std::uint8_t> ico) {
  // The size comparison must come first, as it keeps every later read in range.
  return ico.size() == kIconBytes && read16(ico, 0) == 0 && read16(ico, 2) == 1 &&
         read16(ico, 4) == 1 && ico[6] == kIconSize && ico[7] == kIconSize &&
         read16(ico, 12) == 4 && read32(ico, 14) == kIconBytes - kImageAt &&
         read32(ico, 18) == kImageAt && read32(ico, kImageAt) == 40 &&
         read32(ico, kImageAt + 4) == kIconSize && read32(ico, kImageAt + 8) == 2 * kIconSize &&
         read16(ico, kImageAt + 14) == 4 && read32(ico, kImageAt + 16) == 0;
}

}  // namespace

Result<std::vector<std::uint8_t>> iconToRgba(std::span<const std::uint8_t> ico) {
  if (!isOurFormat(ico)) return fail("icon: not a 32 x 32 icon with 16 colours");
  std::vector<std::uint8_t> rgba;
  rgba.reserve(kIconSize * kIconSize * 4);
  for (int y = 0; y < kIconSize; ++y) {
    int row = kIconSize - 1 - y;  // stored bottom-up
    for (int x = 0; x < kIconSize; ++x) {
      // For y = 0 and x = 5, row is 31: the pixel is the low half of byte 126 + 496 + 2 = 624, and
      // its mask bit is 0x04 of byte 638 + 124 = 762.
      std::uint8_t pair = ico[kPixelsAt + row * kIconSize / 2 + x / 2];
      unsigned index = x % 2 == 0 ? pair >> 4 : pair & 0x0f;
      const std::uint8_t* bgr = &ico[kPaletteAt + index * 4];
      bool transparent = ico[kMaskAt + row * kIconSize / 8 + x / 8] & (0x80 >> (x % 8));
      rgba.insert(rgba.end(), {bgr[2], bgr[1], bgr[0], std::uint8_t(transparent ? 0 : 255)});
    }
  }
  return rgba;
}

Status writeIconFile(const std::filesystem::path& path, std::span<const std::uint8_t> ico) {
  auto tmp = path;
  tmp += ".tmp";
  // The wide name where the system has one: a narrow one is read in the ANSI code page.
  const auto write = [&](const std::string&) -> Status {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    out.close();
    if (!out) return fail("write " + tmp.string() + ": failed");
    return {};
  };
  return base::replaceFile(base::pathText(path), write, {.renameWhat = "rename " + tmp.string()});
}

}  // namespace velmorin::tray
