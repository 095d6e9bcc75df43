#pragma once
// The publisher's side of updates: the signing key pair, the package, its signed manifest
// and the server's four files.
// The secret key file holds the 32-byte Ed25519 seed as 64 hexadecimal digits and a line
// feed, readable by its owner only; it belongs outside the repository.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::updater::tool {

// Makes a fresh key pair, writes the secret to `secretFile` (0600; an existing file is
// never overwritten) and returns the public key as 64 hexadecimal digits. On failure no
// key file is left behind.
Result<std::string> makeKeyPair(const std::filesystem::path& secretFile);

// The public key, as 64 hexadecimal digits, that belongs to a secret key file.
Result<std::string> publicKeyOf(const std::filesystem::path& secretFile);

// Writes the detached signature (64 raw bytes) of `file` to `signatureFile`, replacing it.
Status signFile(const std::filesystem::path& secretFile, const std::filesystem::path& file,
                const std::filesystem::path& signatureFile);

// Packs every file and folder below `folder` into a new ZIP at `archive`, names relative
// to the folder in byte order, with their Unix modes. A symbolic link or any other
// special file is refused. On failure the archive is not written.
Status packFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);

// Writes the manifest of the package `archive` for `version` ("X.Y.Z") to `manifestFile`,
// replacing it.
Status writeManifest(const std::filesystem::path& archive, std::string_view version,
                     const std::filesystem::path& manifestFile);

// The update server's four files in `outFolder` (made when missing): "version.txt" (the
// version and a line feed), "update.zip" packed from `programFolder`, "update.manifest"
// for it and "update.manifest.sig" signed with `secretFile`. It then checks them the way
// the program will, with the secret's public key, and fails if they do not pass. On
// failure some of the files may have been written.
Status publishUpdate(const std::filesystem::path& secretFile, std::string_view version,
                     const std::filesystem::path& programFolder,
                     const std::filesystem::path& outFolder);

}  // namespace velmorin::updater::tool
