/*
 * Writes and reads the small text that describes an update package, and ties it to a signature.
 * openManifest checks the length, then the signature, and only then hands the text to
 * parseManifest, so unsigned bytes are not parsed on that path. Parsing takes the lines off the
 * front one after another and is strict about their spelling.
 */
#include "updater/manifest.hpp"

#include <charconv>
#include <optional>
#include <span>

#include "updater/hex.hpp"
#include "updater/texts.hpp"
#include "updater/version.hpp"

namespace velmorin::updater {
namespace {

bool isDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The value of the line "<key>=<value>\n" at the start of `text`, which it then leaves.
std::optional<std::string_view> takeLine(std::string_view& text, std::string_view key) {
  // The emptiness test guards the index after it: a text that is just the key has no character
  // there.
  if (!text.starts_with(key) || text.substr(key.size()).empty() || text[key.size()] != '=') {
    return std::nullopt;
  }
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  // For "size=42\n" the key is 4 long and the line feed is at 7, so the value is the 2 characters
  // from 5.
  const auto value = text.substr(key.size() + 1, end - key.size() - 1);
  text.remove_prefix(end + 1);
  return value;
}

}  // namespace

std::string formatManifest(const Manifest& manifest) {
  return "version=" + manifest.version + "\nsize=" + std::to_string(manifest.size) +
         "\nsha256=" + toHex(manifest.sha256) + "\n";
}

Result<Manifest> parseManifest(std::string_view text) {
  std::string_view rest = text;
  const auto version = takeLine(rest, "version");
  const auto size = takeLine(rest, "size");
  const auto digest = takeLine(rest, "sha256");
  // A takeLine that meets another key leaves the text alone, so swapped lines fail here, as does
  // anything after the third line.
  if (!version || !size || !digest || !rest.empty()) {
    return fail("manifest: want the lines version=, size= and sha256=");
  }
  Manifest m;
  if (!isReleaseVersion(*version)) return fail("manifest: the version is not X.Y.Z");
  m.version = *version;
  // from_chars alone would accept "007"; a lone "0" is fine. A number beyond 64 bits comes back as
  // an error in `ec`, and "12x" leaves `end` short of the text's end.
  const bool canonical = isDigits(*size) && (size->size() == 1 || size->front() != '0');
  const auto [end, ec] = std::from_chars(size->data(), size->data() + size->size(), m.size);
  if (!canonical || ec != std::errc() || end != size->data() + size->size()) {
    return fail("manifest: the size is not a decimal number of bytes");
  }
  // decodeHex takes either case, so capitals are turned away first.
  if (digest->find_first_of("ABCDEF") != std::string_view::npos || !decodeHex(*digest, m.sha256)) {
    return fail("manifest: the sha256 is not 64 lower-case hexadecimal digits");
  }
  return m;
}

Result<Manifest> openManifest(std::string_view text, const Signature& signature,
                              const PublicKey& key) {
  // The size first: nothing larger is worth a signature check.
  if (text.size() > maxManifestBytes) return fail(std::string(texts::SignatureInvalid));
  const std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (!signatureMatches(bytes, signature, key)) return fail(std::string(texts::SignatureInvalid));
  // Signed but not in its form: the key holder's mistake, not a forgery, and told so.
  auto parsed = parseManifest(text);
  if (!parsed) return fail(std::string(texts::ManifestMalformed));
  return parsed;
}

}  // namespace velmorin::updater
