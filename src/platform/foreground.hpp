#pragma once
// Bringing the main window in front of the user's other windows. On Windows the window is
// found by its title and raised through user32; elsewhere only the desktop shell knows
// its window, so it lends a WindowRaiser for the call.
#include <functional>
#include <string_view>

#include "base/error.hpp"

namespace velmorin::platform {

// Shows, un-minimises and raises the window titled `title`; false when there is none.
// Called on the caller's thread.
using WindowRaiser = std::function<bool(std::string_view title)>;

// Fails with "未找到窗口: " + title when no window has that title (on Linux also when no
// raiser is given, as in browser mode); nothing is touched then. A window that another
// program keeps from the front is not an error. `raise` is not used on Windows.
Status BringToForeground(std::string_view title, const WindowRaiser& raise = {});

}  // namespace velmorin::platform
