#pragma once
// Named pipes in a data folder, and a deadline for work that might block opening one: an
// open(2) of a FIFO waits for the other end, so a regression would hang the test program.
// With finishesWithin it fails the test instead, and the pipe is opened from both ends so
// that the stuck work can end before the test goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace velmorin::testing {

// Makes a FIFO (mode 0600) at `path`; false when it could not be made.
inline bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

// True when `path` itself (not what a link names) is a FIFO.
inline bool isFifo(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Runs `work` on a thread of its own and waits up to `patience` for it. True when it ended
// in time. Otherwise the FIFOs in `fifos` are opened from both ends until the work has
// ended, which releases a reader or writer blocked in open(2) (again and again, for work
// that retries), and false is returned. The read ends are held and drained meanwhile, so a
// released writer neither blocks on a full pipe nor gets SIGPIPE.
template <typename Work>
bool finishesWithin(std::chrono::milliseconds patience, const std::vector<std::string>& fifos,
                    Work&& work) {
  auto done = std::async(std::launch::async, std::forward<Work>(work));
  if (done.wait_for(patience) == std::future_status::ready) {
    done.get();
    return true;
  }
  std::vector<int> readEnds;
  for (const auto& path : fifos) {
    const int r = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (r >= 0) readEnds.push_back(r);
  }
  do {
    for (const auto& path : fifos) {
      const int w = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (w >= 0) ::close(w);  // a released reader then reads the end of the file
    }
    char sink[4096];
    for (int r : readEnds) {
      while (::read(r, sink, sizeof sink) > 0) {
      }
    }
  } while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
  done.get();
  for (int r : readEnds) ::close(r);
  return false;
}

}  // namespace velmorin::testing
