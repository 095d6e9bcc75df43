#pragma once
// The tray's two icons, built into the program: ICO files of 766 bytes, one 32 x 32 image
// with 4 bits per pixel, the standard 16-colour palette and a transparency mask. The busy
// icon has the normal one's shape and mask in other colours. The bytes live as long as
// the program.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace velmorin::tray {

inline constexpr std::size_t kIconBytes = 766;
inline constexpr int kIconSize = 32;

std::span<const std::uint8_t> NormalIcon();
std::span<const std::uint8_t> BusyIcon();

// The image of one of these icons as 32 x 32 RGBA pixels, rows from the top, transparent
// where the mask says so: for toolkits that take pixels rather than ICO bytes. Fails on
// anything but an icon of this exact format.
Result<std::vector<std::uint8_t>> iconToRgba(std::span<const std::uint8_t> ico);

// Writes the ICO bytes to `path` (through path + ".tmp" and a rename), for toolkits that
// want an icon file; image loaders such as GdkPixbuf read it. On failure `path` is as
// it was and no temporary file is left.
Status writeIconFile(const std::filesystem::path& path, std::span<const std::uint8_t> ico);

}  // namespace velmorin::tray
