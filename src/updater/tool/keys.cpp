/*
 * Makes, reads and uses the Ed25519 key that signs updates. The secret file holds just the 32-byte
 * seed as a line of hexadecimal; readKeyPair derives both halves from it again, whether to show
 * the public key or to sign. Both ways of getting a key pair start libsodium first.
 */
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>

#include "updater/file_view.hpp"
#include "updater/hex.hpp"
#include "updater/tool/tool.hpp"

namespace velmorin::updater::tool {
namespace {

using Seed = std::array<unsigned char, crypto_sign_SEEDBYTES>;

// Key material is wiped when it goes out of scope.
struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
  ~KeyPair() { sodium_memzero(secret.data(), secret.size()); }
};

Status startSodium() {
  // sodium_init returns 1 when it has already run, so just a negative value is a failure.
  if (sodium_init() < 0) return fail("libsodium cannot start");
  return {};
}

Status writeAll(int fd, std::string_view data, const std::string& shown) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(sysError("write " + shown, errno));
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Status readKeyPair(const std::filesystem::path& secretFile, KeyPair& keys) {
  if (auto s = startSodium(); !s) return s;
  std::ifstream in(secretFile, std::ios::binary);
  if (!in) return fail(sysError("open " + secretFile.string(), errno));
  std::string text;
  // Only the first line counts, and it may end in a carriage return or spaces.
  std::getline(in, text);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  Seed seed{};
  const bool ok = decodeHex(text, seed);
  sodium_memzero(text.data(), text.size());
  if (!ok) return fail(secretFile.string() + ": not a Velmorin update secret key");
  // The same seed gives the same pair, which is why the file needs no public key.
  crypto_sign_seed_keypair(keys.pub.data(), keys.secret.data(), seed.data());
  sodium_memzero(seed.data(), seed.size());
  return {};
}

}  // namespace

Result<std::string> makeKeyPair(const std::filesystem::path& secretFile) {
  if (auto s = startSodium(); !s) return fail(s.error());
  Seed seed{};
  randombytes_buf(seed.data(), seed.size());
  KeyPair keys;
  crypto_sign_seed_keypair(keys.pub.data(), keys.secret.data(), seed.data());
  std::string text = toHex(seed) + "\n";
  sodium_memzero(seed.data(), seed.size());

  const std::string shown = secretFile.string();
  // O_EXCL refuses an existing file, so making a key cannot overwrite an earlier one, and the
  // clean-up further down concerns a file this call created.
  const int fd =
      ::open(secretFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    sodium_memzero(text.data(), text.size());
    return fail(sysError("create " + shown, errno));
  }
  Status written = writeAll(fd, text, shown);
  sodium_memzero(text.data(), text.size());
  // The descriptor is closed either way; a close error counts only when the write succeeded, so
  // the first failure is the one reported.
  if (::close(fd) != 0 && written) written = fail(sysError("close " + shown, errno));
  if (!written) {
    ::unlink(secretFile.c_str());
    return fail(written.error());
  }
  return toHex(keys.pub);
}

Result<std::string> publicKeyOf(const std::filesystem::path& secretFile) {
  KeyPair keys;
  if (auto s = readKeyPair(secretFile, keys); !s) return fail(s.error());
  return toHex(keys.pub);
}

Status signFile(const std::filesystem::path& secretFile, const std::filesystem::path& file,
                const std::filesystem::path& signatureFile) {
  KeyPair keys;
  if (auto s = readKeyPair(secretFile, keys); !s) return s;
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  // Signing comes before the output is opened: if the input cannot be read, an earlier signature
  // file stays as it was.
  auto signedIt = viewFile(file, [&](std::span<const unsigned char> bytes) -> Status {
    crypto_sign_detached(signature.data(), nullptr, bytes.data(), bytes.size(), keys.secret.data());
    return {};
  });
  if (!signedIt) return signedIt;
  std::ofstream out(signatureFile, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(signature.data()), signature.size());
  // Closing flushes the stream, so a full disk shows in the test that follows.
  out.close();
  if (!out) return fail(sysError("write " + signatureFile.string(), errno));
  return {};
}

}  // namespace velmorin::updater::tool
