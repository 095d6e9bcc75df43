// Writes the program's icon for the desktop's icon theme, one PNG per size:
//   velmorin_icon_tool FOLDER SIZE...  ->  FOLDER/SIZExSIZE/apps/velmorin.png
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/desktop/icons.hpp"

// Sizes are handled in the order given, so a bad one ends the run with status 2 after the earlier
// files have been written. A failed write ends it with status 1.
int main(int argc, char** argv) {
  using namespace velmorin::shell::desktop;
  if (argc < 3) {
    std::fprintf(stderr, "usage: velmorin_icon_tool FOLDER SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    int size = std::atoi(argv[i]);
    // atoi gives 0 for text without leading digits, so such an argument is refused here too.
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "velmorin_icon_tool: bad size %s\n", argv[i]);
      return 2;
    }
    std::string dir = std::string(argv[1]) + "/" + argv[i] + "x" + argv[i] + "/apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto image = drawProgramIcon(size);
    if (auto s = writePng(image.get(), dir + "/velmorin.png"); !s) {
      std::fprintf(stderr, "velmorin_icon_tool: %s\n", s.error().message().c_str());
      return 1;
    }
  }
  return 0;
}
