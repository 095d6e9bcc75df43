#pragma once
// Test material for updates: a signing key of the test's own, manifests, ZIP archives
// written entry by entry (names exactly as given, link and folder entries too), and file
// helpers.
#include <sodium.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hex_text.hpp"
#include "updater/config.hpp"
#include "updater/signature.hpp"

namespace velmorin::updater::testing {

struct TestKey {
  PublicKey pub{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
  TestKey() {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
    crypto_sign_keypair(pub.data(), secret.data());
  }
  Signature sign(const std::string& bytes) const {
    Signature sig{};
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()),
                         bytes.size(), secret.data());
    return sig;
  }
  std::string signText(const std::string& bytes) const {
    const auto sig = sign(bytes);
    return std::string(reinterpret_cast<const char*>(sig.data()), sig.size());
  }
};

// SHA-256 of `bytes` in lower-case hexadecimal, straight from libsodium.
inline std::string sha256Hex(const std::string& bytes) {
  if (sodium_init() < 0) throw std::runtime_error("sodium_init");
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
  return hexText(digest);
}

// The manifest that describes `zip` as `version`, written out by hand.
inline std::string manifestText(const std::string& version, const std::string& zip) {
  return "version=" + version + "\nsize=" + std::to_string(zip.size()) +
         "\nsha256=" + sha256Hex(zip) + "\n";
}

struct Entry {
  enum Kind { file, folder, link };
  std::string name;  // stored exactly, "/" added for nothing
  std::string data;  // a file's contents, a link's target
  Kind kind = file;
  uint32_t mode = 0644;  // Unix permission bits
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// An archive holding `entries`, in order, as bytes. With no entries it is the bare
// end-of-archive record that ZIP writers produce for an empty archive.
inline std::string zipBytes(const std::vector<Entry>& entries) {
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (za == nullptr) throw std::runtime_error("zip_open_from_source");
  zip_source_keep(buffer);
  for (const auto& e : entries) {
    zip_source_t* data = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(za, e.name.c_str(), data, ZIP_FL_ENC_RAW);
    if (index < 0) throw std::runtime_error("zip_file_add " + e.name);
    const uint32_t type = e.kind == Entry::folder ? 0040000
                          : e.kind == Entry::link ? 0120000
                                                  : 0100000;
    zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     (type | e.mode) << 16);
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close");
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string bytes(static_cast<size_t>(size), '\0');
  zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

// Every path below `root`, relative and "/"-separated, folders marked with a trailing "/".
inline std::set<std::string> treeOf(const std::filesystem::path& root) {
  std::set<std::string> tree;
  if (!std::filesystem::exists(root)) return tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    auto rel = std::filesystem::relative(e.path(), root).generic_string();
    if (e.is_directory() && !e.is_symlink()) rel += '/';
    tree.insert(rel);
  }
  return tree;
}

}  // namespace velmorin::updater::testing
