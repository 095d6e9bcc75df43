#include "updater/apply.hpp"

#include "updater/download.hpp"
#include "updater/extract_zip.hpp"
#include "updater/handover.hpp"
#include "updater/texts.hpp"
#include "updater/version.hpp"
#include "updater/working_folder.hpp"

namespace velmorin::updater {
namespace {

void report(const StageFunc& stage, std::string_view text) {
  if (stage) stage(text);
}

// The steps that use the working folder, from the download to the hand-over's start.
Status applyIn(const std::filesystem::path& work, const Config& config, const Manifest& manifest,
               const Host& host, const StageFunc& stage) {
  const auto package = work / "update.zip";
  if (auto s = downloadPackage(config, manifest, package); !s) return s;

  report(stage, texts::StageUnpacking);
  const auto files = work / "files";
  if (auto s = extractZip(package, files, config.limits); !s) return s;

  auto command = writeHandOver({work, files, host.executable, host.pid});
  if (!command) return fail(command.error());
  report(stage, texts::StageReady);
  if (!host.spawn) return fail("start hand-over: no way to start programs");
  return host.spawn(*command);
}

}  // namespace

Status Apply(const Config& config, const Host& host, const StageFunc& stage) {
  report(stage, texts::StageDownloading);
  // What the server offers is believed only through the signed manifest, so it is checked
  // before anything is downloaded or written.
  auto manifest = downloadManifest(config);
  if (!manifest) return fail(manifest.error());
  // A package signed long ago stays signed; only the version keeps it from coming back.
  if (compareVersions(manifest->version, host.version) <= 0) {
    return fail(std::string(texts::VersionNotNewer));
  }
  if (manifest->size > config.limits.packageBytes) {
    return fail(std::string(texts::PackageTooLarge));
  }

  auto work = makeWorkingFolder(host.tempDir);
  if (!work) return fail(work.error());
  Status done = applyIn(*work, config, *manifest, host, stage);
  if (!done) {
    // Nothing in the folder is of use once the update has failed, and its name is new
    // each time, so no later update would ever clear it.
    std::error_code ignored;
    std::filesystem::remove_all(*work, ignored);
  }
  return done;
}

Status Apply(const Config& config, std::string_view version, const StageFunc& stage) {
  auto host = currentHost(version);
  if (!host) return fail(host.error());
  return Apply(config, *host, stage);
}

}  // namespace velmorin::updater
