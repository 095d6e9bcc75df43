#pragma once
// Replacing the running program with the server's newest build: check the signed manifest,
// download the package it describes, unpack it into a fresh private working folder in
// the temporary folder, and start the hand-over script that copies it over the program
// once the program has ended. The program itself is never touched here.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "updater/config.hpp"

namespace velmorin::updater {

// Starts a program with its arguments and returns without waiting for it.
using SpawnFunc = std::function<Status(const std::vector<std::string>& argv)>;
// Told each stage text of an update; may be absent.
using StageFunc = std::function<void(std::string_view stage)>;

// What Apply needs to know about the program it replaces.
struct Host {
  std::filesystem::path executable;  // full path; its folder is the program folder
  int64_t pid = 0;                   // the process the hand-over waits for
  std::filesystem::path tempDir;     // the working folder is made here
  SpawnFunc spawn;                   // starts the hand-over detached
  std::string version;               // the running version; only a newer one replaces it
};

// This process, running `version`: its executable, its id, the system's temporary folder
// ($TMPDIR) and the platform's detached start. Fails when the executable's path cannot be
// found.
Result<Host> currentHost(std::string_view version);

// Reports "正在下载升级包...", "正在解压升级包..." and "更新准备完成，程序即将重启..." as
// it gets there, and succeeds once the hand-over has started; the caller then quits.
// Nothing is written before the manifest's signature has been checked. Failures: those of
// downloadManifest and downloadPackage, "升级包版本不高于当前版本" when the manifest offers
// no newer version, "升级包过大" when its package exceeds config.limits, those of
// extractZip, or the system's own error. A failed update removes its working folder; the
// program folder is untouched.
Status Apply(const Config& config, const Host& host, const StageFunc& stage);

// Apply for this process (currentHost); its failure is returned unchanged.
Status Apply(const Config& config, std::string_view version, const StageFunc& stage);

}  // namespace velmorin::updater
