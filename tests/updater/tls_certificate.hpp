/*
 * Makes a new P-256 key, signs a certificate with that same key, and writes each to its own PEM
 * file, replacing what was there.
 */
#pragma once
// A self-signed certificate for 127.0.0.1, written as PEM files for a test HTTPS server;
// no client trusts it.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace velmorin::updater::testing {

inline void writeSelfSignedCertificate(const std::filesystem::path& certFile,
                                       const std::filesystem::path& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (key == nullptr || cert == nullptr) throw std::runtime_error("openssl");
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from an hour ago until an hour from now, so a small clock difference does no harm.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer equal to subject makes it self-signed. Signing comes last because the signature covers
  // every field set above.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());

  std::FILE* out = std::fopen(certFile.c_str(), "w");
  PEM_write_X509(out, cert);
  std::fclose(out);
  out = std::fopen(keyFile.c_str(), "w");
  // No cipher and no passphrase: the server can load the key without a prompt.
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(cert);
  EVP_PKEY_free(key);
}

}  // namespace velmorin::updater::testing
