#include "updater/extract_zip.hpp"

#include <zip.h>

#include <memory>
#include <vector>

#include "updater/entry_path.hpp"
#include "updater/texts.hpp"
#include "updater/write_below.hpp"

namespace velmorin::updater {
namespace {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

constexpr uint32_t unixTypeMask = 0170000, unixDirectory = 0040000, unixRegular = 0100000;
constexpr uint32_t dosDirectory = 0x10;

struct EntryKind {
  bool directory = false;
  bool executable = false;
};

// The entry's kind, read the way ZIP writers record it: Unix modes in the high half of
// the external attributes for Unix and macOS writers, MS-DOS attributes for the others,
// and a name ending in "/" for a folder whatever the writer.
EntryKind kindOf(zip_t* za, zip_uint64_t index, std::string_view name) {
  EntryKind kind;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) == 0) {
    if (system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X) {
      const uint32_t mode = attributes >> 16;
      kind.directory = (mode & unixTypeMask) == unixDirectory;
      // Only a plain file keeps its executable bit; a link entry is written as a file.
      const uint32_t type = mode & unixTypeMask;
      kind.executable = (type == unixRegular || type == 0) && (mode & 0111) != 0;
    } else {
      kind.directory = (attributes & dosDirectory) != 0;
    }
  }
  if (name.ends_with('/')) kind.directory = true;
  return kind;
}

// Refuses, before anything is written, an archive beyond `limits` by what its directory
// says: the number of entries and the sizes they unpack to.
Status checkWithinLimits(zip_t* za, zip_int64_t count, const Limits& limits) {
  if (static_cast<uint64_t>(count) > limits.entries) {
    return fail(std::string(texts::TooManyEntries));
  }
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
        (st.valid & ZIP_STAT_SIZE) == 0) {
      return fail(std::string(texts::NotAZip) + zip_strerror(za));
    }
    if (st.size > limits.unpackedBytes - total) {
      return fail(std::string(texts::UnpackedTooLarge));
    }
    total += st.size;
  }
  return {};
}

std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

Status extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  const Limits& limits) {
  int code = 0;
  const auto archiveName = archive.u8string();
  std::unique_ptr<zip_t, ZipDiscard> za(
      zip_open(reinterpret_cast<const char*>(archiveName.c_str()), ZIP_RDONLY, &code));
  if (!za) return fail(std::string(texts::NotAZip) + zipErrorText(code));

  std::vector<char> buffer(64 * 1024);
  const zip_int64_t count = zip_get_num_entries(za.get(), 0);
  if (auto s = checkWithinLimits(za.get(), count, limits); !s) return s;
  // The stated sizes were checked; what is read is counted too, so that an entry that
  // unpacks to more than it states still cannot pass the limit.
  uint64_t unpacked = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    // Raw bytes: a name is never re-encoded, so what was checked is what gets written.
    const char* rawName = zip_get_name(za.get(), index, ZIP_FL_ENC_RAW);
    if (rawName == nullptr) return fail(Error(zip_strerror(za.get())));
    const std::string_view name(rawName);
    const auto below = entryPathBelow(name, hostRules);
    if (!below) continue;

    const EntryKind kind = kindOf(za.get(), index, name);
    if (kind.directory) {
      if (auto s = makeDirsBelow(destination, *below); !s) return s;
      continue;
    }
    std::unique_ptr<zip_file_t, ZipFileClose> entry(zip_fopen_index(za.get(), index, 0));
    if (!entry) {
      return fail("open entry " + std::string(name) + ": " + zip_strerror(za.get()));
    }
    auto readPiece = [&]() -> Result<std::string_view> {
      const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
      if (n < 0) {
        return fail("read entry " + std::string(name) + ": " + zip_file_strerror(entry.get()));
      }
      if (static_cast<uint64_t>(n) > limits.unpackedBytes - unpacked) {
        return fail(std::string(texts::UnpackedTooLarge));
      }
      unpacked += static_cast<uint64_t>(n);
      return std::string_view(buffer.data(), static_cast<size_t>(n));
    };
    if (auto s = writeFileBelow(destination, *below, kind.executable, readPiece); !s) return s;
  }
  return {};
}

}  // namespace velmorin::updater
