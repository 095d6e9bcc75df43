#include "updater/extract_zip.hpp"

#include "updater/entry_path.hpp"
#include "updater/texts.hpp"
#include "updater/write_below.hpp"
#include "updater/zip_reader.hpp"

namespace velmorin::updater {
namespace {

constexpr uint32_t unixTypeMask = 0170000, unixDirectory = 0040000, unixRegular = 0100000;
constexpr uint32_t dosDirectory = 0x10;
constexpr unsigned systemUnix = 3, systemMac = 19;

struct EntryKind {
  bool directory = false;
  bool executable = false;
};

// The entry's kind, read the way ZIP writers record it: Unix modes in the high half of
// the external attributes for Unix and macOS writers, MS-DOS attributes for the others,
// and a name ending in "/" for a folder whatever the writer.
EntryKind kindOf(const ZipEntry& entry) {
  EntryKind kind;
  const unsigned system = entry.madeBy >> 8;
  if (system == systemUnix || system == systemMac) {
    const uint32_t mode = entry.externalAttributes >> 16;
    const uint32_t type = mode & unixTypeMask;
    kind.directory = type == unixDirectory;
    // Only a plain file keeps its executable bit; a link entry is written as a file.
    kind.executable = (type == unixRegular || type == 0) && (mode & 0111) != 0;
  } else {
    kind.directory = (entry.externalAttributes & dosDirectory) != 0;
  }
  if (entry.name.ends_with('/')) kind.directory = true;
  return kind;
}

// Refuses, before anything is written, an archive beyond `limits` by what its directory
// says: the number of entries and the sizes they unpack to.
Status checkWithinLimits(const std::vector<ZipEntry>& entries, const Limits& limits) {
  if (entries.size() > limits.entries) return fail(std::string(texts::TooManyEntries));
  uint64_t total = 0;
  for (const auto& e : entries) {
    if (e.size > limits.unpackedBytes - total) return fail(std::string(texts::UnpackedTooLarge));
    total += e.size;
  }
  return {};
}

}  // namespace

Status extractZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  const Limits& limits) {
  auto zip = ZipReader::Open(archive);
  if (!zip) return fail(Error::wrap(texts::NotAZip, zip.error()));
  if (auto s = checkWithinLimits(zip->entries(), limits); !s) return s;
  // The stated sizes were checked; what is read is counted too, so that an entry that
  // unpacks to more than it states still cannot pass the limit.
  uint64_t unpacked = 0;
  for (const auto& entry : zip->entries()) {
    // Raw bytes: a name is never re-encoded, so what was checked is what gets written. A
    // name holding NUL would be cut short by the system: it is no name to write.
    if (entry.name.find('\0') != std::string::npos) continue;
    const auto below = entryPathBelow(entry.name, base::hostPathRules);
    if (!below) continue;

    const EntryKind kind = kindOf(entry);
    if (kind.directory) {
      if (auto s = makeDirsBelow(destination, *below); !s) return s;
      continue;
    }
    auto stream = zip->open(entry);
    if (!stream) return fail(stream.error());
    auto readPiece = [&]() -> Result<std::string_view> {
      auto piece = stream->next();
      if (!piece) return piece;
      if (piece->size() > limits.unpackedBytes - unpacked) {
        return fail(std::string(texts::UnpackedTooLarge));
      }
      unpacked += piece->size();
      return piece;
    };
    if (auto s = writeFileBelow(destination, *below, kind.executable, readPiece); !s) return s;
  }
  return {};
}

}  // namespace velmorin::updater
