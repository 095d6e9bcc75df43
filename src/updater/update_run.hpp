#pragma once
// The update run behind the page's "start update": Apply, then either the error for the
// page or the program's orderly quit so that the hand-over can replace it. It blocks for
// the whole download; the caller gives it a thread of its own.
#include <chrono>
#include <functional>
#include <string_view>

#include "updater/apply.hpp"
#include "updater/config.hpp"

namespace velmorin::updater {

struct UpdateHooks {
  StageFunc stage;                              // emit "update:stage"
  std::function<void(std::string_view)> error;  // emit "update:error"
  std::function<void()> markQuitting;           // set the application's quitting flag
  std::function<void()> quit;                   // ask the shell to quit
};

// How long the page has to show the last stage before the program quits.
inline constexpr std::chrono::milliseconds quitDelay{500};

// Runs Apply for `host`. On failure calls `error` with the text and returns: the program
// keeps running. On success calls `markQuitting`, waits quitDelay, then calls `quit`.
// Absent hooks are not called.
void runUpdate(const Config& config, const Host& host, const UpdateHooks& hooks);

// The same for this process, running `version` (currentHost); a failure to find it goes
// to `error`.
void runUpdate(const Config& config, std::string_view version, const UpdateHooks& hooks);

}  // namespace velmorin::updater
