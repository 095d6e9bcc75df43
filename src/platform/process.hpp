#pragma once
// Starting other programs without a shell: the arguments travel as a vector, so no
// character in them can change what runs. The program is looked up on PATH. Children
// inherit no descriptor beyond standard input, output and error.
#include <string>
#include <vector>

#include "base/error.hpp"

namespace velmorin::platform {

// Runs argv[0] with the arguments argv[1..] and waits for it to end; returns its exit
// status. Fails (naming the program) when it cannot be started, and then nothing runs,
// or when a signal ends it.
Result<int> runProcess(const std::vector<std::string>& argv);

// runProcess, with any exit status but 0 turned into the error "<program>: exit status N".
Status runChecked(const std::vector<std::string>& argv);

// Starts argv[0] in a session of its own, its standard input closed, and returns without
// waiting; it outlives this process and leaves no zombie behind. Fails (naming the
// program) when it cannot be started; nothing is left running then.
Status spawnDetached(const std::vector<std::string>& argv);

}  // namespace velmorin::platform
