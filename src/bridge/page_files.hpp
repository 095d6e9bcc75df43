#pragma once
// The page's files carried by the executable: frontend/dist as it was when the program was
// built, or a one-file placeholder page when the page had not been built yet.
#include <span>
#include <string_view>

namespace velmorin::bridge {

struct PageFile {
  std::string_view path;  // relative, "/"-separated: "index.html", "assets/index-1a2b.js"
  std::string_view data;
};

// Made by the build from the page folder (sorted by path).
std::span<const PageFile> embeddedPageFiles();

// The file at `path`; "favicon.ico", when the page has none, is the program's icon.
const PageFile* findPageFile(std::span<const PageFile> files, std::string_view path);

// The Content-Type for a file name by its extension; application/octet-stream otherwise.
std::string_view contentTypeFor(std::string_view path);

}  // namespace velmorin::bridge
