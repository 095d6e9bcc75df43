#pragma once
// The answer of an update check, as the page receives it.
#include <string>

namespace velmorin::updater {

struct Info {
  bool HasUpdate = false;     // the server's version is newer than the running one
  std::string LocalVersion;   // as passed to Check
  std::string RemoteVersion;  // the server's, normalised
};

// {"hasUpdate":..,"localVersion":"..","remoteVersion":".."}
std::string infoJson(const Info& info);

}  // namespace velmorin::updater
