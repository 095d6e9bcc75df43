#pragma once
// A reader-writer lock with the members of std::shared_mutex, for std::shared_lock and
// std::unique_lock. On Windows it is the system's slim reader/writer lock: mingw's
// std::shared_mutex (winpthreads' rwlock) let two writers in at once under Wine, so that
// two settings writes met on the same temporary file.
#ifdef _WIN32

namespace velmorin::base {

class SharedMutex {
 public:
  SharedMutex() = default;
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock();
  bool try_lock();
  void unlock();
  void lock_shared();
  bool try_lock_shared();
  void unlock_shared();

 private:
  void* srw_ = nullptr;  // an SRWLOCK: one pointer, zero while the lock is free
};

}  // namespace velmorin::base

#else

#include <shared_mutex>

namespace velmorin::base {
using SharedMutex = std::shared_mutex;
}  // namespace velmorin::base

#endif
