#pragma once
// libgcrypt (the Windows build's hash and signature library) must be initialised once
// before any other call; every user calls this first.
namespace velmorin::base {

// Safe from any thread, any number of times.
void initGcrypt();

}  // namespace velmorin::base
