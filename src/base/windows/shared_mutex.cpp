// Compiled only for Windows.
#include "base/shared_mutex.hpp"

#include <windows.h>

namespace velmorin::base {
namespace {

// The casts below use srw_ as an SRWLOCK, so the build stops if that is not pointer-sized.
static_assert(sizeof(SRWLOCK) == sizeof(void*));

}  // namespace

// Not recursive: a thread that locks again while holding it can deadlock.
void SharedMutex::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
bool SharedMutex::try_lock() {
  return TryAcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)) != 0;
}
void SharedMutex::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&srw_)); }
void SharedMutex::lock_shared() { AcquireSRWLockShared(reinterpret_cast<PSRWLOCK>(&srw_)); }
bool SharedMutex::try_lock_shared() {
  return TryAcquireSRWLockShared(reinterpret_cast<PSRWLOCK>(&srw_)) != 0;
}
// Releases a shared hold only; an exclusive one needs unlock().
void SharedMutex::unlock_shared() { ReleaseSRWLockShared(reinterpret_cast<PSRWLOCK>(&srw_)); }

}  // namespace velmorin::base
