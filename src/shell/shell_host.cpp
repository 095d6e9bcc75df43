/*
 * Holds the one shared picker error and the Emit overload for JSON values, which encodes them and
 * passes them to the shell's own EmitEncoded.
 */
#include "shell/shell_host.hpp"

#include "bridge/call_reply.hpp"

namespace velmorin::shell {

const Error& PickerInPage() {
  // Static, so the address given to the sentinel is the same for the whole run.
  static const char tag = 0;
  static const Error err = Error::sentinel(&tag, "the page draws its own picker in browser mode");
  return err;
}

void ShellHost::Emit(std::string_view name, const nlohmann::json& payload) {
  EmitEncoded(name, bridge::encodeJson(payload));
}

}  // namespace velmorin::shell
