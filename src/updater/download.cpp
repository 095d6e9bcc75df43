#include "updater/download.hpp"

#include <cerrno>
#include <fstream>

#include "updater/http_get.hpp"
#include "updater/texts.hpp"

namespace velmorin::updater {
namespace {

constexpr auto packageDeadline = std::chrono::seconds(600);
constexpr auto signatureDeadline = std::chrono::seconds(15);

}  // namespace

Status downloadPackage(const Config& config, const std::filesystem::path& file) {
  std::ofstream out;
  std::optional<Error> createError, writeError;
  // Made when the response has arrived, as the body starts.
  auto create = [&] {
    out.open(file, std::ios::binary | std::ios::trunc);
    if (!out) createError = sysError("open " + file.string(), errno);
    return out.is_open();
  };
  auto transfer = httpGet(packageUrl(config), packageDeadline, [&](std::string_view piece) {
    if (!out.is_open() && !create()) return false;
    if (!out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) {
      writeError = sysError("write " + file.string(), errno);
      return false;
    }
    return true;
  });
  if (transfer.status == 0) {
    return fail(Error::wrap(texts::DownloadFailed, transfer.error.value_or(Error("no response"))));
  }
  if (transfer.status != 200) {
    return fail(std::string(texts::PackageStatus) + std::to_string(transfer.status));
  }
  if (createError) return fail(*createError);
  if (writeError) return fail(Error::wrap(texts::DownloadBroken, *writeError));
  if (transfer.error) return fail(Error::wrap(texts::DownloadBroken, *transfer.error));
  if (!out.is_open() && !create()) return fail(*createError);  // an empty package
  out.close();
  if (out.fail()) {
    return fail(Error::wrap(texts::DownloadBroken, sysError("close " + file.string(), errno)));
  }
  return {};
}

Result<Signature> downloadSignature(const Config& config) {
  Signature signature{};
  size_t received = 0;
  bool tooLong = false;
  auto transfer = httpGet(signatureUrl(config), signatureDeadline, [&](std::string_view piece) {
    if (piece.size() > signature.size() - received) {
      tooLong = true;
      return false;
    }
    std::copy(piece.begin(), piece.end(), signature.begin() + static_cast<long>(received));
    received += piece.size();
    return true;
  });
  if (transfer.status == 0) {
    return fail(Error::wrap("no response: ", transfer.error.value_or(Error("none"))));
  }
  if (transfer.status != 200) return fail("status " + std::to_string(transfer.status));
  if (transfer.error) return fail(*transfer.error);
  if (tooLong || received != signature.size()) return fail("not 64 bytes");
  return signature;
}

}  // namespace velmorin::updater
