// Linux keeps no list of installed programs with versions of their own.
#include "platform/installed_version.hpp"

namespace velmorin::platform {

Status SetInstalledVersion(std::string_view, std::string_view) { return {}; }

}  // namespace velmorin::platform
