/*
 * Reads a ZIP archive from a seekable file in two steps: the directory at the end of the file is
 * parsed once into a list of entries, and an entry's bytes are then unpacked on demand. Opening an
 * entry locates its data, moves the shared file stream there and hands back a stream that pulls
 * packed pieces, inflates them if needed, and keeps a running CRC and byte count. The verdict on
 * both comes only after the last piece, so a caller has to read up to the empty piece before it
 * uses the contents.
 */
#include "updater/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmorin::updater {
namespace {

constexpr uint32_t kEndRecord = 0x06054b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr uint32_t kCentralEntry = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kPiece = 64 * 1024;
constexpr uint16_t kEncrypted = 0x0001;

uint16_t u16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift: a byte of 0x80 or more moved up 24 bits would not fit in
// a signed int.
uint32_t u32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

Result<ZipReader> ZipReader::Open(const std::filesystem::path& archive) {
  std::ifstream in(archive, std::ios::binary);
  if (!in) return fail("cannot open the archive");
  ZipReader reader(std::move(in));
  if (auto s = reader.readDirectory(); !s) return fail(s.error());
  return reader;
}

Status ZipReader::readDirectory() {
  in_.seekg(0, std::ios::end);
  fileSize_ = static_cast<uint64_t>(in_.tellg());
  if (fileSize_ < kEndRecordSize) return fail("no end of central directory");
  // The end record is the last thing in the file but for a comment of at most 64 KiB.
  const uint64_t tail = std::min<uint64_t>(fileSize_, kEndRecordSize + 0xffff);
  std::vector<unsigned char> buf(tail);
  in_.seekg(static_cast<std::streamoff>(fileSize_ - tail));
  if (!in_.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(tail))) {
    return fail("cannot read the archive");
  }
  const unsigned char* end = nullptr;
  // Runs backwards from the last place a record fits, tail - 22, down to 0; with a tail of 22 only
  // 0 is tried. The stated comment length must also reach exactly the end of the file, so
  // signature bytes that merely occur in a comment are normally passed over.
  for (size_t at = tail - kEndRecordSize + 1; at-- > 0;) {
    if (u32(&buf[at]) == kEndRecord && at + kEndRecordSize + u16(&buf[at + 20]) == tail) {
      end = &buf[at];
      break;
    }
  }
  if (end == nullptr) return fail("no end of central directory");
  const uint64_t endAt = fileSize_ - tail + static_cast<uint64_t>(end - buf.data());
  const uint16_t disk = u16(end + 4), directoryDisk = u16(end + 6);
  const uint16_t onDisk = u16(end + 8), count = u16(end + 10);
  const uint32_t size = u32(end + 12), offset = u32(end + 16);
  // A ZIP64 locator is 20 bytes long and stands directly before the end record.
  if (endAt >= 20) {
    std::array<unsigned char, 4> sig{};
    in_.seekg(static_cast<std::streamoff>(endAt - 20));
    if (in_.read(reinterpret_cast<char*>(sig.data()), 4) && u32(sig.data()) == kZip64Locator) {
      return fail("ZIP64 archives are not supported");
    }
    in_.clear();
  }
  if (disk != 0 || directoryDisk != 0 || onDisk != count) {
    return fail("archives on several disks are not supported");
  }
  // Widened to 64 bits first: offset 0xfffffff0 plus size 0x20 would wrap to 0x10 in 32 bits and
  // pass.
  if (uint64_t(offset) + size > endAt) return fail("central directory out of bounds");

  std::vector<unsigned char> dir(size);
  in_.seekg(offset);
  if (size > 0 &&
      !in_.read(reinterpret_cast<char*>(dir.data()), static_cast<std::streamsize>(size))) {
    return fail("cannot read the central directory");
  }
  size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (at + kCentralEntrySize > dir.size() || u32(&dir[at]) != kCentralEntry) {
      return fail("damaged central directory");
    }
    const unsigned char* e = &dir[at];
    ZipEntry entry;
    entry.madeBy = u16(e + 4);
    entry.flags = u16(e + 8);
    entry.method = u16(e + 10);
    entry.crc = u32(e + 16);
    entry.packedSize = u32(e + 20);
    entry.size = u32(e + 24);
    const size_t nameLength = u16(e + 28), extraLength = u16(e + 30), commentLength = u16(e + 32);
    entry.externalAttributes = u32(e + 38);
    entry.localHeaderOffset = u32(e + 42);
    // The fixed part was checked above; this covers the three variable parts before the name is
    // taken from the buffer.
    if (at + kCentralEntrySize + nameLength + extraLength + commentLength > dir.size()) {
      return fail("damaged central directory");
    }
    if (entry.packedSize == 0xffffffff || entry.size == 0xffffffff ||
        entry.localHeaderOffset == 0xffffffff) {
      return fail("ZIP64 archives are not supported");
    }
    entry.name.assign(reinterpret_cast<const char*>(e + kCentralEntrySize), nameLength);
    entries_.push_back(std::move(entry));
    at += kCentralEntrySize + nameLength + extraLength + commentLength;
  }
  return {};
}

Result<uint64_t> ZipReader::dataOffset(const ZipEntry& entry) {
  std::array<unsigned char, kLocalHeaderSize> h{};
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(entry.localHeaderOffset));
  if (!in_.read(reinterpret_cast<char*>(h.data()), h.size()) || u32(h.data()) != kLocalHeader) {
    return fail("no local header");
  }
  // The lengths come from the local header, as its extra field may differ in length from the
  // directory's. A header at 100 with a 5-byte name and no extra field puts the data at 135.
  const uint64_t data = entry.localHeaderOffset + kLocalHeaderSize + u16(&h[26]) + u16(&h[28]);
  if (data + entry.packedSize > fileSize_) return fail("data out of bounds");
  return data;
}

// Lives on the heap behind a unique_ptr, so moving a ZipEntryStream leaves z at its address, which
// zlib's inner state points back to.
struct ZipEntryStream::State {
  std::ifstream* in = nullptr;
  ZipEntry entry;
  uint64_t packedLeft = 0;
  uint64_t produced = 0;
  uLong crc = 0;
  // True while z holds memory of inflate: set only after inflateInit2 succeeded and cleared along
  // with inflateEnd, so the destructor neither leaks it nor frees it twice.
  bool deflated = false;
  bool ended = false;
  bool starved = true;  // inflate used up its input and wants more
  z_stream z{};
  std::vector<char> packed = std::vector<char>(kPiece);
  std::vector<char> out = std::vector<char>(kPiece);

  ~State() {
    if (deflated) inflateEnd(&z);
  }
  std::unexpected<Error> broken(std::string_view why) const {
    return fail("read entry " + entry.name + ": " + std::string(why));
  }
  // Takes at most one buffer and stays within the entry: 100000 packed bytes come as 65536 and
  // then 34464.
  Result<size_t> readPacked() {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(packedLeft, packed.size()));
    if (!in->read(packed.data(), static_cast<std::streamsize>(n))) return broken("truncated data");
    packedLeft -= n;
    return n;
  }
  Result<std::string_view> deliver(const char* bytes, size_t n) {
    // produced never exceeds entry.size, so the subtraction cannot wrap; a surplus fails here
    // before the caller sees the piece.
    if (n > entry.size - produced) return broken("more data than stated");
    produced += n;
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), static_cast<uInt>(n));
    return std::string_view(bytes, n);
  }
  Result<std::string_view> end() {
    ended = true;
    if (produced != entry.size) return broken("less data than stated");
    if (crc != entry.crc) return broken("CRC does not match");
    return std::string_view();
  }
};

ZipEntryStream::ZipEntryStream(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipEntryStream::ZipEntryStream(ZipEntryStream&&) noexcept = default;
ZipEntryStream::~ZipEntryStream() = default;

Result<std::string_view> ZipEntryStream::next() {
  State& s = *state_;
  if (s.ended) return std::string_view();
  if (!s.deflated) {
    // Reached by an empty stored entry at once, and by a deflated one after its last piece, when
    // deflated has been cleared.
    if (s.packedLeft == 0) return s.end();
    auto n = s.readPacked();
    if (!n) return fail(n.error());
    return s.deliver(s.packed.data(), *n);
  }
  for (;;) {
    // Refills only if the last call left room in the output. With the output full, inflate may
    // still hold bytes to give, and an entry with no packed bytes left would wrongly be called
    // truncated.
    if (s.starved && s.z.avail_in == 0) {
      if (s.packedLeft == 0) return s.broken("truncated data");
      auto n = s.readPacked();
      if (!n) return fail(n.error());
      s.z.next_in = reinterpret_cast<Bytef*>(s.packed.data());
      s.z.avail_in = static_cast<uInt>(*n);
    }
    s.z.next_out = reinterpret_cast<Bytef*>(s.out.data());
    s.z.avail_out = static_cast<uInt>(s.out.size());
    const int rc = inflate(&s.z, Z_NO_FLUSH);
    // A piece of output that filled just as the input ran out leaves inflate nothing to go
    // on with: it stalls (Z_BUF_ERROR) until it is given more, which is no damage.
    if (rc == Z_BUF_ERROR && s.z.avail_in == 0) {
      s.starved = true;
      continue;
    }
    if (rc != Z_OK && rc != Z_STREAM_END) return s.broken("damaged data");
    s.starved = s.z.avail_out > 0;
    const size_t n = s.out.size() - s.z.avail_out;
    if (rc == Z_STREAM_END) {
      if (n > 0) {
        // The end is reported at the next call, after this last piece.
        auto piece = s.deliver(s.out.data(), n);
        inflateEnd(&s.z);
        s.deflated = false;
        s.packedLeft = 0;
        return piece;
      }
      inflateEnd(&s.z);
      s.deflated = false;
      return s.end();
    }
    // Without output starved is true, so the next pass brings more input or fails.
    if (n > 0) return s.deliver(s.out.data(), n);
  }
}

Result<ZipEntryStream> ZipReader::open(const ZipEntry& entry) {
  auto state = std::make_unique<ZipEntryStream::State>();
  // Points into this reader, so the reader must also stay where it is while the entry is read.
  state->in = &in_;
  // Set before the first check, because broken() puts the entry's name in its text.
  state->entry = entry;
  if (entry.flags & kEncrypted) return state->broken("encrypted entries are not supported");
  if (entry.method != 0 && entry.method != 8) {
    return state->broken("unsupported compression method");
  }
  if (entry.method == 0 && entry.packedSize != entry.size) {
    return state->broken("stored size does not match");
  }
  auto data = dataOffset(entry);
  if (!data) return state->broken(data.error().message());
  in_.seekg(static_cast<std::streamoff>(*data));
  state->packedLeft = entry.packedSize;
  state->crc = crc32(0, nullptr, 0);
  if (entry.method == 8) {
    // Negative window bits mean raw deflate data without the zlib header and trailer, which is how
    // ZIP stores it.
    if (inflateInit2(&state->z, -MAX_WBITS) != Z_OK) return state->broken("inflateInit2 failed");
    state->deflated = true;
  }
  return ZipEntryStream(std::move(state));
}

}  // namespace velmorin::updater
