#include "updater/check.hpp"

#include <algorithm>

#include "updater/http_get.hpp"
#include "updater/texts.hpp"
#include "updater/version.hpp"

namespace velmorin::updater {
namespace {

constexpr auto checkDeadline = std::chrono::seconds(15);
constexpr size_t maxVersionBody = 1 << 20;

}  // namespace

Result<Info> Check(const Config& config, std::string_view localVersion) {
  std::string body;
  auto transfer = httpGet(versionUrl(config), checkDeadline, [&](std::string_view piece) {
    body.append(piece.substr(0, std::min(piece.size(), maxVersionBody - body.size())));
    return body.size() < maxVersionBody;
  });
  if (transfer.status == 0) {
    return fail(
        Error::wrap(texts::CannotReachServer, transfer.error.value_or(Error("no response"))));
  }
  if (transfer.status != 200) {
    return fail(std::string(texts::ServerStatus) + std::to_string(transfer.status));
  }
  if (transfer.error) return fail(*transfer.error);

  std::string remote = parseRemoteVersion(body);
  if (remote.empty()) return fail(std::string(texts::VersionUnreadable));
  // Whatever else a server may answer with 200 (an error page, a proxy's notice) is not
  // a version, however its digits would compare.
  if (!isReleaseVersion(remote)) return fail(std::string(texts::ServerVersionUnreadable));
  Info info;
  info.HasUpdate = compareVersions(remote, localVersion) > 0;
  info.LocalVersion = localVersion;
  info.RemoteVersion = std::move(remote);
  return info;
}

}  // namespace velmorin::updater
