/*
 * Finds a page file by its path and picks a content type from a name's extension. Lookup tries the
 * given files first and falls back to the built-in icon for one fixed name, so a page's own icon
 * wins. The two functions share no state; the type is judged from the text of the path alone.
 */
#include "bridge/page_files.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "tray/icons.hpp"

namespace velmorin::bridge {
namespace {

// The program's own icon, the tray's ICO file, for the browser's tab.
const PageFile& programIcon() {
  // Built on first use and kept until the program ends, so the pointer handed out stays valid.
  static const PageFile icon = [] {
    auto bytes = tray::NormalIcon();
    return PageFile{"favicon.ico",
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
  }();
  return icon;
}

}  // namespace

const PageFile* findPageFile(std::span<const PageFile> files, std::string_view path) {
  // The match is exact, case included, with no leading slash added or removed.
  auto it =
      std::find_if(files.begin(), files.end(), [&](const PageFile& f) { return f.path == path; });
  // Points into the caller's array, so it lasts only as long as that does.
  if (it != files.end()) return &*it;
  // Browsers ask for it at every load; a page without one of its own gets the program's.
  if (path == "favicon.ico") return &programIcon();
  return nullptr;
}

std::string_view contentTypeFor(std::string_view path) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"wasm", "application/wasm"},
  };
  auto slash = path.rfind('/');
  // Cutting to the last segment first keeps a dot in a folder name, as in "v1.2/readme", from
  // passing for an extension.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  // Only the text after the last dot counts: "app.min.JS" gives "JS", lowered below to match the
  // table.
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& t : kTypes) {
    if (t.ext == ext) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace velmorin::bridge
