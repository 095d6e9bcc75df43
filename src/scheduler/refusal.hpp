#pragma once
// A command refused for the task it names: its text for the user and a code the page can
// tell apart ("taskRunning", "taskNotFound", …), concerning the field "id".
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::scheduler {

inline std::unexpected<Error> refuse(std::string_view code, std::string_view text) {
  return fail(Error(std::string(text)).concerning({std::string(code), "id", -1}));
}

}  // namespace velmorin::scheduler
