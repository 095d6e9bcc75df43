#pragma once
// Tests that need a display (GTK widgets, the window) run only when asked to with
// VELMORIN_DESKTOP_TESTS=1, as scripts/test.d/60-desktop.sh does on a virtual display:
// they move the pointer and press keys, which a user's own desktop must not get.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "shell/desktop/desktop_shell.hpp"

namespace velmorin::shell::desktop::testing {

// True once GTK has a display in this process.
inline bool haveDisplay() {
  static const bool opened = [] {
    const char* asked = std::getenv("VELMORIN_DESKTOP_TESTS");
    const char* display = std::getenv("DISPLAY");
    return asked != nullptr && std::string_view(asked) == "1" && display != nullptr &&
           *display != '\0' && openDisplay();
  }();
  return opened;
}

#define VELMORIN_NEED_DISPLAY()                                                         \
  do {                                                                                  \
    if (!::velmorin::shell::desktop::testing::haveDisplay()) {                          \
      GTEST_SKIP() << "desktop test: run by scripts/test.d/60-desktop.sh on a virtual " \
                      "display (needs VELMORIN_DESKTOP_TESTS=1 and a usable DISPLAY)";  \
    }                                                                                   \
  } while (0)

// Iterates GTK's main loop on this (the main) thread until `done` holds; false when it
// did not within the guard time.
template <typename Pred>
bool pumpUntil(Pred done, std::chrono::seconds guard = std::chrono::seconds(30)) {
  auto deadline = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

}  // namespace velmorin::shell::desktop::testing
