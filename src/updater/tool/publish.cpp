/*
 * Produces the update server's files and then tests them by reading them back from disk.
 * publishUpdate settles the version and the key first, so a bad one fails before anything is
 * written, then makes package, manifest and signature in that order, since each is computed from
 * the one before. checkPublished works on the stored bytes, and its status is the result of the
 * whole run.
 */
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "updater/extract_zip.hpp"
#include "updater/file_view.hpp"
#include "updater/manifest.hpp"
#include "updater/tool/tool.hpp"

namespace velmorin::updater::tool {
namespace {

namespace fs = std::filesystem;

Status writeText(const fs::path& file, std::string_view text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so the test after it also catches a write that fails late, such as
  // on a full disk.
  out.close();
  if (!out) return fail(sysError("write " + file.string(), errno));
  return {};
}

Result<std::string> readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Tests the input, not `text`: an empty file sets only the fail bit of `text` and comes back as
  // an empty string.
  if (!in) return fail(sysError("read " + file.string(), errno));
  return text.str();
}

// A version the manifest can carry; checked before anything is written.
Status checkVersion(std::string_view version) {
  // A trial manifest goes through the formatter and the parser, so the parser alone decides which
  // versions pass.
  if (!parseManifest(formatManifest({std::string(version), 0, {}}))) {
    return fail("version \"" + std::string(version) + "\": want X.Y.Z, three decimal numbers");
  }
  return {};
}

Result<Manifest> describePackage(const fs::path& archive, std::string_view version) {
  Manifest manifest{std::string(version), 0, {}};
  Sha256 hash;
  auto read = viewFile(archive, [&](std::span<const unsigned char> bytes) -> Status {
    hash.update(bytes);
    // Set, not summed: this relies on viewFile passing the whole file in one call.
    manifest.size = bytes.size();
    return {};
  });
  if (!read) return fail(read.error());
  manifest.sha256 = hash.finish();
  return manifest;
}

// What the program does with the files, short of the download: the manifest opened with
// the public key, the package compared with it, and unpacked within the limits.
Status checkPublished(const fs::path& out, const PublicKey& key) {
  auto text = readText(out / "update.manifest");
  if (!text) return fail(text.error());
  auto sigText = readText(out / "update.manifest.sig");
  if (!sigText) return fail(sigText.error());
  Signature signature{};
  // The array has a fixed size, so a longer file would make the copy below overrun it.
  if (sigText->size() != signature.size()) return fail("update.manifest.sig: not 64 bytes");
  std::copy(sigText->begin(), sigText->end(), signature.begin());
  auto opened = openManifest(*text, signature, key);
  if (!opened) return fail(opened.error());
  // The version comes from the opened manifest itself, so the comparison below turns on size and
  // hash.
  auto actual = describePackage(out / "update.zip", opened->version);
  if (!actual) return fail(actual.error());
  if (*actual != *opened) return fail("update.zip does not match update.manifest");
  const Limits limits;
  if (opened->size > limits.packageBytes) return fail("update.zip: larger than 512 MiB");

  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return fail(Error("temporary folder: " + ec.message()));
  std::string scratch = (temp / "velmorin-publish-XXXXXX").string();
  // mkdtemp replaces the six X in place, so `scratch` then names the new folder.
  if (::mkdtemp(scratch.data()) == nullptr) return fail(sysError("mkdtemp " + scratch, errno));
  Status unpacked = extractZip(out / "update.zip", fs::path(scratch) / "files", limits);
  std::error_code ignored;
  // Runs before the result is examined, so a failed unpacking is cleared away too; an error in the
  // removal does not fail the publication.
  fs::remove_all(scratch, ignored);
  if (!unpacked) return fail(Error::wrap("update.zip: ", unpacked.error()));
  return {};
}

}  // namespace

Status writeManifest(const fs::path& archive, std::string_view version,
                     const fs::path& manifestFile) {
  if (auto s = checkVersion(version); !s) return s;
  auto manifest = describePackage(archive, version);
  if (!manifest) return fail(manifest.error());
  return writeText(manifestFile, formatManifest(*manifest));
}

Status publishUpdate(const fs::path& secretFile, std::string_view version,
                     const fs::path& programFolder, const fs::path& outFolder) {
  if (auto s = checkVersion(version); !s) return s;
  auto pub = publicKeyOf(secretFile);
  if (!pub) return fail(pub.error());
  const auto key = parsePublicKey(*pub);
  if (!key) return fail(key.error());

  std::error_code ec;
  fs::create_directories(outFolder, ec);
  if (ec) return fail(sysError("mkdir " + outFolder.string(), ec.value()));
  const fs::path zip = outFolder / "update.zip", manifest = outFolder / "update.manifest";
  if (auto s = packFolder(programFolder, zip); !s) return s;
  if (auto s = writeManifest(zip, version, manifest); !s) return s;
  if (auto s = signFile(secretFile, manifest, outFolder / "update.manifest.sig"); !s) return s;
  // Comes last: if a step before it fails, version.txt keeps what it held.
  if (auto s = writeText(outFolder / "version.txt", std::string(version) + "\n"); !s) return s;
  return checkPublished(outFolder, *key);
}

}  // namespace velmorin::updater::tool
