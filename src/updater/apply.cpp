#include "updater/apply.hpp"

#include "updater/download.hpp"
#include "updater/extract_zip.hpp"
#include "updater/handover.hpp"
#include "updater/signature.hpp"
#include "updater/texts.hpp"
#include "updater/working_folder.hpp"

namespace velmorin::updater {
namespace {

void report(const StageFunc& stage, std::string_view text) {
  if (stage) stage(text);
}

// Nothing is unpacked from a package that anybody but the key holder could have made.
Status verifyPackage(const Config& config, const std::filesystem::path& package) {
  auto signature = downloadSignature(config);
  if (signature) {
    if (verifyFileSignature(package, *signature, config.publicKey)) return {};
  }
  return fail(std::string(texts::SignatureInvalid));
}

}  // namespace

Status Apply(const Config& config, const Host& host, const StageFunc& stage) {
  const auto work = host.tempDir / "velmorin-update";
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  if (auto s = makeWorkingFolder(work); !s) return s;

  report(stage, texts::StageDownloading);
  const auto package = work / "update.zip";
  if (auto s = downloadPackage(config, package); !s) return s;
  if (auto s = verifyPackage(config, package); !s) return s;

  report(stage, texts::StageUnpacking);
  const auto files = work / "files";
  if (auto s = extractZip(package, files); !s) return s;

  auto command = writeHandOver({work, files, host.executable, host.pid});
  if (!command) return fail(command.error());
  report(stage, texts::StageReady);
  if (!host.spawn) return fail("start hand-over: no way to start programs");
  return host.spawn(*command);
}

Status Apply(const Config& config, const StageFunc& stage) {
  auto host = currentHost();
  if (!host) return fail(host.error());
  return Apply(config, *host, stage);
}

}  // namespace velmorin::updater
