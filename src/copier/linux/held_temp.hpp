#pragma once
// The Linux side of a copy's temporary: made new, marked as the copier's own (writable by its
// owner alone, which no one's own file is, until the copy gives it the source's bits), and held
// under an exclusive flock until it is renamed or removed. Whoever meets a temporary at the name
// takes the lock before removing it, so no one removes a file another writer still holds.
#include "copier/temp_file.hpp"

namespace velmorin::copier::linuxfs {

// The permission bits that mark a copy's temporary while it is written.
inline constexpr unsigned kTempMode = 0200;

// Creates name in dir as a new temporary held by the caller (O_RDWR; the lock goes with the
// last close). An unheld leftover there is removed first. -1 with errno set on failure:
// EBUSY when another writer holds the name (or took it while this one was being made),
// EEXIST when the file there is not a leftover on that side.
int createHeldTemp(int dir, const char* name, TempSide side);

// Removes the leftover at name in dir when no one holds it: 0 when removed or absent; else
// EBUSY (held), EEXIST (not a leftover on that side) or the system's code.
int removeLeftoverAt(int dir, const char* name, TempSide side);

}  // namespace velmorin::copier::linuxfs
