/*
 * Joins the configured base to fixed paths to form the server's addresses, and turns the key's
 * hexadecimal text into bytes.
 */
#include "updater/config.hpp"

#include "updater/hex.hpp"

namespace velmorin::updater {
namespace {

std::string urlOf(const Config& c, std::string_view path) {
  // Only the view is trimmed, so the configuration keeps its text; a base ending in "//" gives the
  // same address as one without.
  std::string_view base = c.baseUrl;
  while (base.ends_with('/')) base.remove_suffix(1);
  std::string url(base);
  url += path;
  return url;
}

}  // namespace

Result<PublicKey> parsePublicKey(std::string_view hex) {
  PublicKey key{};
  if (!decodeHex(hex, key)) return fail("public key: want 64 hexadecimal digits");
  return key;
}

std::string versionUrl(const Config& c) { return urlOf(c, "/velmorin/version.txt"); }
std::string packageUrl(const Config& c) { return urlOf(c, "/velmorin/update.zip"); }
std::string manifestUrl(const Config& c) { return urlOf(c, "/velmorin/update.manifest"); }
std::string manifestSignatureUrl(const Config& c) {
  return urlOf(c, "/velmorin/update.manifest.sig");
}

}  // namespace velmorin::updater
