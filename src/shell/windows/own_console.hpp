#pragma once
// velmorin.exe is a console program, so that a terminal sees what it prints. Started from the
// Start menu or Explorer it gets a console window of its own, which would stay open beside the
// tray for as long as it runs; the desktop shell lets go of such a console. A console shared
// with another process (a terminal that started it) is kept. Compiled only for Windows.

namespace velmorin::shell::windows {

// Detaches from the console when no other process is attached to it; true when it did.
bool releaseOwnConsole();

}  // namespace velmorin::shell::windows
