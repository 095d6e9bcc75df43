#pragma once
// This process's memory as the kernel counts it (Linux): the peak resident set since the
// last reset, in KiB.
#include <cstddef>
#include <fstream>
#include <string>

namespace velmorin::bridge::testing {

// Sanitizers keep memory of their own beside every allocation; figures mean little there.
// Windows has no way to start the peak again, so a peak reached by an earlier test would
// hide the growth measured.
inline bool memoryIsMeasurable() {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
  return false;
#else
  return true;
#endif
}

inline size_t peakMemoryKib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  size_t value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

// From here the peak starts again at the current resident set.
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace velmorin::bridge::testing
