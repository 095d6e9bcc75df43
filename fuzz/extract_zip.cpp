// Update packages: whatever the archive holds, unpacking writes only below the
// destination and makes no symbolic link. Each input runs in a fresh folder beside a
// sibling folder that must stay empty.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_input.hpp"
#include "updater/extract_zip.hpp"

using namespace velmorin;
namespace fs = std::filesystem;

namespace {

// The folder of this fuzzing process, removed when it exits.
struct Root {
  Root() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmorin-fuzz-zip-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Root() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Root root;
  const fs::path work = root.path / "w";
  const fs::path dest = work / "a" / "dest";
  const fs::path sibling = work / "a" / "sibling";
  fs::remove_all(work);
  fs::create_directories(sibling);
  const fs::path archive = work / "package.zip";
  std::ofstream(archive, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  (void)updater::extractZip(archive, dest);

  for (auto it = fs::recursive_directory_iterator(work); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    FUZZ_CHECK(!it->is_symlink());
    if (p == archive || p == dest || p == sibling || p == work / "a") continue;
    const auto rel = p.lexically_relative(dest);
    FUZZ_CHECK(!rel.empty() && *rel.begin() != "..");
  }
  FUZZ_CHECK(fs::is_empty(sibling));
  return 0;
}
