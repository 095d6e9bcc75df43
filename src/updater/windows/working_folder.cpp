// The temporary folder on Windows belongs to the user alone, and a new folder there takes
// its access rights; the random name keeps two updates (or a folder left by an earlier
// one) apart.
#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

#include "base/path_text.hpp"
#include "updater/windows/file_error.hpp"
#include "updater/working_folder.hpp"

namespace velmorin::updater {

Result<std::filesystem::path> makeWorkingFolder(const std::filesystem::path& tempDir) {
  std::error_code ec;
  const auto base = std::filesystem::absolute(tempDir, ec);
  if (ec) return fail(Error("temporary folder " + base::pathText(tempDir) + ": " + ec.message()));
  std::filesystem::create_directories(base, ec);
  if (ec) return fail(Error("mkdir " + base::pathText(base) + ": " + ec.message()));
  static constexpr wchar_t digits[] = L"0123456789abcdef";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (!BCRYPT_SUCCESS(
            ::BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return fail(Error("mkdir " + base::pathText(base) + ": no random name"));
    }
    std::wstring name = L"velmorin-update-";
    for (unsigned char b : random) {
      name += digits[b >> 4];
      name += digits[b & 0xf];
    }
    const auto dir = base / name;
    if (::CreateDirectoryW(dir.c_str(), nullptr)) return dir;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return fail(lastFileError("mkdir", dir));
  }
  return fail(Error("mkdir " + base::pathText(base) + ": no free name"));
}

}  // namespace velmorin::updater
