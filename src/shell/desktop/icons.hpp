#pragma once
// The pictures the desktop needs: the tray's ICO images as pixbufs and PNG files (for the
// indicator, which names its icons by file), and the program's icon drawn at any size in
// the same design (for the window and the icon theme).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>
#include <string>

#include "base/error.hpp"
#include "shell/desktop/gobject_ptr.hpp"

namespace velmorin::shell::desktop {

// The image of one of the tray's ICO files; fails on any other format.
Result<GObjectPtr<GdkPixbuf>> pixbufFromIco(std::span<const std::uint8_t> ico);

// Writes `image` as a PNG file to `path` (through path + ".tmp" and a rename). On failure
// `path` is as it was and no temporary file is left.
Status writePng(GdkPixbuf* image, const std::string& path);

// The program's icon, `size` pixels square: the tray's normal picture (a cyan rectangle
// edged in dark cyan, holding a white panel framed in silver) drawn for that size.
GObjectPtr<GdkPixbuf> drawProgramIcon(int size);

}  // namespace velmorin::shell::desktop
