#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kVersion = "0.1.0";
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::puts(kVersion);
      return 0;
    }
  }
  std::fprintf(stderr, "velmorin: the application is not built yet; try --version\n");
  return 2;
}
