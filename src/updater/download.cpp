#include "updater/download.hpp"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <optional>

#include "base/path_text.hpp"
#include "updater/http_get.hpp"
#include "updater/texts.hpp"

namespace velmorin::updater {
namespace {

constexpr auto packageDeadline = std::chrono::seconds(600);
constexpr auto manifestDeadline = std::chrono::seconds(15);

Error signatureInvalid() { return Error(std::string(texts::SignatureInvalid)); }

// A small file of the server's, read whole but never past `limit` bytes.
struct SmallFile {
  Transfer transfer;
  std::string body;
  bool longer = false;  // more than `limit` bytes were on their way
};

SmallFile fetchSmall(const std::string& url, size_t limit) {
  SmallFile f;
  f.transfer = httpGet(url, manifestDeadline, [&](std::string_view piece) {
    if (piece.size() > limit - f.body.size()) {
      f.longer = true;
      return false;
    }
    f.body.append(piece);
    return true;
  });
  return f;
}

// The failures of the transfer itself, in the texts of the package's download.
std::optional<Error> transferFailure(const Transfer& t) {
  if (t.status == 0) {
    return Error::wrap(texts::DownloadFailed, t.error.value_or(Error("no response")));
  }
  if (t.status != 200) return Error(std::string(texts::PackageStatus) + std::to_string(t.status));
  if (t.error) return Error::wrap(texts::DownloadBroken, *t.error);
  return std::nullopt;
}

}  // namespace

Result<Manifest> downloadManifest(const Config& config) {
  const SmallFile manifest = fetchSmall(manifestUrl(config), maxManifestBytes);
  if (auto e = transferFailure(manifest.transfer)) return fail(*e);
  if (manifest.longer) return fail(signatureInvalid());

  Signature signature{};
  const SmallFile sig = fetchSmall(manifestSignatureUrl(config), signature.size());
  // A signature the server does not have is a missing one, not a server failure.
  if (sig.transfer.status == 404) return fail(signatureInvalid());
  if (auto e = transferFailure(sig.transfer)) return fail(*e);
  if (sig.longer || sig.body.size() != signature.size()) return fail(signatureInvalid());
  std::copy(sig.body.begin(), sig.body.end(), signature.begin());

  return openManifest(manifest.body, signature, config.publicKey);
}

Status downloadPackage(const Config& config, const Manifest& manifest,
                       const std::filesystem::path& file) {
  std::ofstream out;
  std::optional<Error> createError, writeError;
  uint64_t received = 0;
  bool longer = false;
  Sha256 hash;
  // Made when the response has arrived, as the body starts.
  auto create = [&] {
    out.open(file, std::ios::binary | std::ios::trunc);
    if (!out) createError = sysError("open " + base::pathText(file), errno);
    return out.is_open();
  };
  auto transfer = httpGet(packageUrl(config), packageDeadline, [&](std::string_view piece) {
    // Not one byte past what the manifest announced is taken.
    if (piece.size() > manifest.size - received) {
      longer = true;
      return false;
    }
    if (!out.is_open() && !create()) return false;
    if (!out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
      writeError = sysError("write " + base::pathText(file), errno);
      return false;
    }
    hash.update(piece);
    received += piece.size();
    return true;
  });
  if (transfer.status != 200) return fail(*transferFailure(transfer));
  if (createError) return fail(*createError);
  if (writeError) return fail(Error::wrap(texts::DownloadBroken, *writeError));
  if (longer) return fail(signatureInvalid());
  if (auto e = transferFailure(transfer)) return fail(*e);
  if (!out.is_open() && !create()) return fail(*createError);  // an empty package
  out.close();
  if (out.fail()) {
    return fail(
        Error::wrap(texts::DownloadBroken, sysError("close " + base::pathText(file), errno)));
  }
  if (received != manifest.size || hash.finish() != manifest.sha256) {
    return fail(signatureInvalid());
  }
  return {};
}

}  // namespace velmorin::updater
