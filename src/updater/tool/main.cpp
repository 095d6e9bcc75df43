// velmorin-update-tool: what scripts/make-update-key and scripts/publish-update run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "updater/config.hpp"
#include "updater/signature.hpp"
#include "updater/tool/tool.hpp"

namespace {

using namespace velmorin;
using namespace velmorin::updater;

constexpr const char* usage =
    "usage: velmorin-update-tool keygen SECRET_FILE          make a key pair, print the public "
    "key\n"
    "       velmorin-update-tool pubkey SECRET_FILE          print the public key\n"
    "       velmorin-update-tool pack FOLDER ZIP             pack a program folder\n"
    "       velmorin-update-tool sign SECRET_FILE FILE SIG   write FILE's signature to SIG\n"
    "       velmorin-update-tool verify PUBLIC_KEY FILE SIG  check a signature\n"
    "       velmorin-update-tool manifest VERSION ZIP MANIFEST\n"
    "                                  write the manifest of a package\n"
    "       velmorin-update-tool publish SECRET_FILE VERSION PROGRAM_FOLDER OUT_FOLDER\n"
    "                                  write the update server's four files and check them\n";

// Checks one detached signature: the key is parsed first, so a malformed key fails before a file
// is opened. The raw signature must fill the array exactly, and only then is FILE itself looked
// at.
Status verify(const std::string& publicHex, const std::string& file, const std::string& sigFile) {
  auto key = parsePublicKey(publicHex);
  if (!key) return fail(key.error());
  std::FILE* in = std::fopen(sigFile.c_str(), "rb");
  if (in == nullptr) return fail(sysError("open " + sigFile, errno));
  Signature signature{};
  const size_t n = std::fread(signature.data(), 1, signature.size(), in);
  // fread stops once the array is full, so a longer file would look right by its count alone. With
  // 65 bytes, n is 64 and this extra read still finds a byte.
  const bool longer = std::fgetc(in) != EOF;
  std::fclose(in);
  if (n != signature.size() || longer) return fail(sigFile + ": not 64 bytes");
  return verifyFileSignature(file, signature, *key);
}

// Only the key goes to stdout, so a calling script can capture it; an error passes on to main,
// which writes it to stderr.
Status printed(const Result<std::string>& text) {
  if (!text) return fail(text.error());
  std::printf("%s\n", text->c_str());
  return {};
}

// Each size counts the command word too: "sign" with its three operands needs 4. An unknown
// command or a wrong count falls through to the usage text and exit status 2, while a command that
// ran and failed gives 1.
Status run(const std::vector<std::string>& a) {
  const std::string command = a.empty() ? "" : a[0];
  if (command == "keygen" && a.size() == 2) return printed(tool::makeKeyPair(a[1]));
  if (command == "pubkey" && a.size() == 2) return printed(tool::publicKeyOf(a[1]));
  if (command == "pack" && a.size() == 3) return tool::packFolder(a[1], a[2]);
  if (command == "sign" && a.size() == 4) return tool::signFile(a[1], a[2], a[3]);
  if (command == "verify" && a.size() == 4) return verify(a[1], a[2], a[3]);
  // The command line puts VERSION before ZIP, but writeManifest takes the archive first. Strings
  // convert to both parameter types, so the compiler would not notice a mix-up.
  if (command == "manifest" && a.size() == 4) return tool::writeManifest(a[2], a[1], a[3]);
  if (command == "publish" && a.size() == 5) return tool::publishUpdate(a[1], a[2], a[3], a[4]);
  std::fputs(usage, stderr);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  auto status = run(std::vector<std::string>(argv + 1, argv + argc));
  if (!status) {
    std::fprintf(stderr, "velmorin-update-tool: %s\n", status.error().message().c_str());
    return 1;
  }
  return 0;
}
