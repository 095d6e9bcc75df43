#pragma once
// The single-instance files in the data folder and the encoding of instance.json.
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "shell/instance.hpp"

namespace velmorin::shell {

inline constexpr std::string_view kLockFile = "instance.lock";
inline constexpr std::string_view kInfoFile = "instance.json";

std::string encodeInstanceInfo(const InstanceInfo& info);
Result<InstanceInfo> decodeInstanceInfo(std::string_view text);

}  // namespace velmorin::shell
