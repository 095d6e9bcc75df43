/*
 * Produces pixbufs in two ways, by decoding an ICO image into pixels and by drawing the same
 * design with cairo at a requested size, and saves a pixbuf as a PNG file. Decoding and saving
 * report failure through their result.
 */
#include "shell/desktop/icons.hpp"

#include <cairo.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/files.hpp"
#include "tray/icons.hpp"

namespace velmorin::shell::desktop {

Result<GObjectPtr<GdkPixbuf>> pixbufFromIco(std::span<const std::uint8_t> ico) {
  auto rgba = tray::iconToRgba(ico);
  if (!rgba) return fail(rgba.error());
  constexpr int kSide = tray::kIconSize;
  GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide));
  if (!image) return fail("icon image: out of memory");
  guchar* pixels = gdk_pixbuf_get_pixels(image.get());
  // A pixbuf row may be padded beyond its kSide * 4 bytes of pixels, so the rows are copied one at
  // a time.
  int stride = gdk_pixbuf_get_rowstride(image.get());
  for (int y = 0; y < kSide; ++y) {
    std::copy_n(rgba->data() + static_cast<size_t>(y) * kSide * 4, kSide * 4, pixels + y * stride);
  }
  return image;
}

Status writePng(GdkPixbuf* image, const std::string& path) {
  const auto write = [&](const std::string& tmp) -> Status {
    GError* err = nullptr;
    if (gdk_pixbuf_save(image, tmp.c_str(), "png", &err, nullptr)) return {};
    std::string why = err != nullptr ? err->message : "unknown error";
    g_clear_error(&err);
    // Names the final path, not the temporary file that was being written.
    return fail("write " + path + ": " + why);
  };
  return base::replaceFile(path, write, {.renameWhat = "rename " + base::temporaryOf(path)});
}

namespace {

// The tray picture's layout on its 32-pixel grid: the rectangle spans 3..27 by 6..24,
// the panel 6..24 by 9..21, each edge one grid pixel wide.
constexpr double kGrid = 32;

// The bounds are grid cells with both ends included, hence the + 1: 3 to 27 covers 25 cells.
// Colours come as 0 to 255, while cairo takes 0 to 1.
void cell(cairo_t* cr, double unit, double l, double t, double r, double b, double red,
          double green, double blue) {
  cairo_set_source_rgb(cr, red / 255, green / 255, blue / 255);
  cairo_rectangle(cr, l * unit, t * unit, (r - l + 1) * unit, (b - t + 1) * unit);
  cairo_fill(cr);
}

}  // namespace

GObjectPtr<GdkPixbuf> drawProgramIcon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  // Below 32 pixels an edge thinner than a pixel would blur away.
  double unit = size / kGrid;
  // The edge in grid units that makes a whole number of pixels, at least one. Size 16: unit 0.5,
  // edge 2, one pixel. Size 48: unit 1.5, edge 1.33, two pixels.
  double edge = std::max(1.0, std::round(unit)) / unit;
  // Each rectangle is painted over the one before, so the order matters: what stays uncovered of
  // the larger one is the edge.
  cell(cr, unit, 3, 6, 27, 24, 0, 128, 128);                                // dark cyan edge
  cell(cr, unit, 3 + edge, 6 + edge, 27 - edge, 24 - edge, 0, 255, 255);    // cyan fill
  cell(cr, unit, 6, 9, 24, 21, 192, 192, 192);                              // silver frame
  cell(cr, unit, 6 + edge, 9 + edge, 24 - edge, 21 - edge, 255, 255, 255);  // white panel
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // The pixbuf is a copy of the pixels, so the surface can go right after it.
  GObjectPtr<GdkPixbuf> image(gdk_pixbuf_get_from_surface(surface, 0, 0, size, size));
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace velmorin::shell::desktop
