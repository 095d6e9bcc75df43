#include "updater/info.hpp"

#include <nlohmann/json.hpp>

namespace velmorin::updater {

std::string infoJson(const Info& info) {
  nlohmann::ordered_json j;
  j["hasUpdate"] = info.HasUpdate;
  j["localVersion"] = info.LocalVersion;
  j["remoteVersion"] = info.RemoteVersion;
  // A server's version text need not be valid UTF-8; the page gets U+FFFD for bad bytes.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace velmorin::updater
