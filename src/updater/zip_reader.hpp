#pragma once
// A reader of ZIP archives over zlib, enough for update packages: the central directory's
// entries in archive order, each read as a stream of pieces, stored or deflated, checked
// against its CRC-32 and stated size. Archives that need ZIP64, span several disks or are
// encrypted are refused. The same code reads packages on Linux and Windows.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace velmorin::updater {

struct ZipEntry {
  std::string name;     // raw bytes, as stored
  uint16_t madeBy = 0;  // the writer's system in the high byte
  uint16_t flags = 0;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;  // unpacked, as stated
  uint32_t externalAttributes = 0;
  uint64_t localHeaderOffset = 0;
};

// One entry's contents, piece by piece; see ZipReader::open.
class ZipEntryStream {
 public:
  ~ZipEntryStream();
  ZipEntryStream(ZipEntryStream&&) noexcept;
  ZipEntryStream& operator=(ZipEntryStream&&) = delete;

  // The next piece (at most 64 KiB), valid until the next call; an empty piece once the
  // entry has ended whole. Fails ("read entry <name>: <reason>") on a damaged entry: bad
  // data, or a CRC or size that does not match what the directory states.
  Result<std::string_view> next();

 private:
  friend class ZipReader;
  struct State;
  explicit ZipEntryStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

class ZipReader {
 public:
  // Reads the central directory. Fails with the reason (no end record, a damaged
  // directory, ZIP64, several disks) when `archive` is no archive this reader takes.
  static Result<ZipReader> Open(const std::filesystem::path& archive);

  const std::vector<ZipEntry>& entries() const { return entries_; }

  // Starts reading `entry`; the stream reads through this reader, which must outlive it,
  // and only one stream may be read at a time. Fails on an entry that cannot be read at
  // all: encrypted, compressed in another way than deflate, or its data out of place.
  Result<ZipEntryStream> open(const ZipEntry& entry);

 private:
  explicit ZipReader(std::ifstream in) : in_(std::move(in)) {}
  Status readDirectory();
  Result<uint64_t> dataOffset(const ZipEntry& entry);

  std::ifstream in_;
  uint64_t fileSize_ = 0;
  std::vector<ZipEntry> entries_;
};

}  // namespace velmorin::updater
