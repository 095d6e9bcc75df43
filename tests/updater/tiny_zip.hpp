/*
 * Builds a whole ZIP archive in memory from a list of entries. Each entry's local header, name and
 * data go straight to the output, while its central directory record collects in a second string.
 * That string follows the last entry, and the end record then says where it starts. Names and
 * modes are not checked against each other, so a test can describe odd archives. Sizes and offsets
 * have 32 bits and the entry count 16.
 */
#pragma once
// A ZIP writer of the tests' own over zlib, for builds without libzip (Windows): entries in
// order, stored or deflated, names exactly as given, Unix modes in the external attributes.
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmorin::updater::testing {

// A folder needs both a trailing "/" in its name and a folder type in unixMode, as neither is
// derived from the other. CRC and unpacked size come from data even when deflated is given.
struct TinyEntry {
  std::string name;
  std::string data;
  bool deflate = true;
  uint32_t unixMode = 0100644;  // type and permission bits
  std::string deflated{};       // a deflated entry's stream as given; empty: made from data
};

namespace tiny_zip_detail {
// Low byte first, as ZIP stores numbers: 0x04034b50 comes out as "PK" 03 04.
inline void put16(std::string& out, uint32_t v) {
  out += char(v & 0xff);
  out += char((v >> 8) & 0xff);
}
inline void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}
inline std::string rawDeflate(const std::string& data) {
  z_stream z{};
  // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
  // what ZIP holds.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound leaves room for the worst case, so a single call with Z_FINISH can complete the
  // stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}
}  // namespace tiny_zip_detail

inline std::string tinyZip(const std::vector<TinyEntry>& entries) {
  using namespace tiny_zip_detail;
  std::string out, directory;
  for (const auto& e : entries) {
    const uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    const std::string packed = !e.deflate            ? e.data
                               : !e.deflated.empty() ? e.deflated
                                                     : rawDeflate(e.data);
    // Taken before the header is written, since the directory must point at the header's first
    // byte.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.deflate ? 8 : 0);
    put32(out, 0);  // time and date
    put32(out, crc);
    put32(out, static_cast<uint32_t>(packed.size()));
    put32(out, static_cast<uint32_t>(e.data.size()));
    put16(out, static_cast<uint32_t>(e.name.size()));
    put16(out, 0);
    out += e.name;
    out += packed;

    put32(directory, 0x02014b50);
    put16(directory, (3u << 8) | 20);  // made on Unix
    put16(directory, 20);
    put16(directory, 0);
    put16(directory, e.deflate ? 8 : 0);
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<uint32_t>(packed.size()));
    put32(directory, static_cast<uint32_t>(e.data.size()));
    put16(directory, static_cast<uint32_t>(e.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    // The mode sits in the upper half: 0100644 becomes 0x81a40000.
    put32(directory, e.unixMode << 16);
    put32(directory, offset);
    directory += e.name;
  }
  const uint32_t directoryAt = static_cast<uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries.size()));
  put16(out, static_cast<uint32_t>(entries.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, directoryAt);
  put16(out, 0);
  return out;
}

}  // namespace velmorin::updater::testing
