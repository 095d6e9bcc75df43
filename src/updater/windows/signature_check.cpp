// Ed25519 through libgcrypt: the public key as the point q, the message given whole (the
// "eddsa" flag: libgcrypt hashes it with SHA-512 itself, as Ed25519 prescribes), the
// signature as its two halves r and s.
#include <gcrypt.h>

#include <memory>
#include <type_traits>

#include "base/windows/gcrypt_init.hpp"
#include "updater/signature.hpp"

namespace velmorin::updater {

namespace {

constexpr size_t kLargestMessage = 64 * 1024;

struct SexpFree {
  void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<std::remove_pointer_t<gcry_sexp_t>, SexpFree>;

Sexp build(const char* format, auto... args) {
  gcry_sexp_t s = nullptr;
  if (gcry_sexp_build(&s, nullptr, format, args...) != 0) return nullptr;
  return Sexp(s);
}

}  // namespace

bool signatureMatches(std::span<const unsigned char> message, const Signature& signature,
                      const PublicKey& key) {
  // libgcrypt 1.10 aborts the process on an Ed25519 message of 64 KiB or more; what is
  // signed here (a manifest of at most 4 KiB) is far below that.
  if (message.size() >= kLargestMessage) return false;
  base::initGcrypt();
  const int keyLength = static_cast<int>(key.size());
  const int half = static_cast<int>(signature.size() / 2);
  Sexp pub =
      build("(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", keyLength, key.data());
  Sexp data = build("(data (flags eddsa) (hash-algo sha512) (value %b))",
                    static_cast<int>(message.size()), message.data());
  Sexp sig = build("(sig-val (eddsa (r %b) (s %b)))", half, signature.data(), half,
                   signature.data() + half);
  if (!pub || !data || !sig) return false;
  return gcry_pk_verify(sig.get(), data.get(), pub.get()) == 0;
}

}  // namespace velmorin::updater
