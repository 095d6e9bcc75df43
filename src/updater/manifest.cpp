/*
 * Writes and reads the manifest text. openManifest checks size, then signature, and only then lets
 * parseManifest look at the content. The parser consumes the text line by line through takeLine
 * and refuses whatever formatManifest would not have written.
 */
#include "updater/manifest.hpp"

#include <charconv>
#include <optional>
#include <span>

#include "updater/hex.hpp"

namespace velmorin::updater {
namespace {

bool isDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// "X.Y.Z": exactly three non-empty runs of decimal digits.
bool isVersion(std::string_view v) {
  for (int part = 0; part < 3; ++part) {
    const size_t dot = part < 2 ? v.find('.') : v.size();
    if (dot == std::string_view::npos || !isDigits(v.substr(0, dot))) return false;
    v.remove_prefix(part < 2 ? dot + 1 : dot);
  }
  return v.empty();
}

// The value of the line "<key>=<value>\n" at the start of `text`, which it then leaves.
std::optional<std::string_view> takeLine(std::string_view& text, std::string_view key) {
  // The emptiness test guards the index after it: a text that stops right after the key has no
  // character there.
  if (!text.starts_with(key) || text.substr(key.size()).empty() || text[key.size()] != '=') {
    return std::nullopt;
  }
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  // For "size=12\n" the line feed is at 7, so the value starts at 5 and is 7 - 4 - 1 = 2 long.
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
  // takeLine moves rest only on success, so a missing or misplaced line makes the combined test
  // below fail.
  const auto version = takeLine(rest, "version");
  const auto size = takeLine(rest, "size");
  const auto digest = takeLine(rest, "sha256");
  if (!version || !size || !digest || !rest.empty()) {
    return fail("manifest: want the lines version=, size= and sha256=");
  }
  Manifest m;
  if (!isVersion(*version)) return fail("manifest: the version is not X.Y.Z");
  m.version = *version;
  // "0" passes but "007" does not, which leaves one spelling for each number.
  const bool canonical = isDigits(*size) && (size->size() == 1 || size->front() != '0');
  const auto [end, ec] = std::from_chars(size->data(), size->data() + size->size(), m.size);
  // ec catches a number too large for 64 bits.
  if (!canonical || ec != std::errc() || end != size->data() + size->size()) {
    return fail("manifest: the size is not a decimal number of bytes");
  }
  // decodeHex accepts either case, so capitals are refused separately; it also enforces the 64
  // digits, twice the array's 32 bytes.
  if (digest->find_first_of("ABCDEF") != std::string_view::npos || !decodeHex(*digest, m.sha256)) {
    return fail("manifest: the sha256 is not 64 lower-case hexadecimal digits");
  }
  return m;
}

Result<Manifest> openManifest(std::string_view text, const Signature& signature,
                              const PublicKey& key) {
  // The size first: nothing larger is worth a signature check.
  if (text.size() > maxManifestBytes) return fail("manifest: larger than 4 KiB");
  const std::span bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  if (!signatureMatches(bytes, signature, key)) return fail("manifest: signature does not match");
  return parseManifest(text);
}

}  // namespace velmorin::updater
