/*
 * Turns SIGINT and SIGTERM into calls of onQuit on an ordinary thread. The handler only writes a
 * byte to a pipe; the watcher thread polls the pipe, empties it and makes the call, free of the
 * limits on code inside a signal handler. An eventfd tells the watcher to stop. Teardown restores
 * the old handling, joins the watcher and only then closes the descriptors.
 */
#include "shell/quit_signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <thread>

namespace velmorin::shell {

namespace {

// The write end of the pipe the handler signals through. A signal handler can reach no
// object, so this one slot is process-wide, like the signals themselves.
std::atomic<int> gSignalPipe{-1};

extern "C" void onQuitSignal(int) {
  // The write may change errno under the code that the signal interrupted.
  int saved = errno;
  int fd = gSignalPipe.load();
  if (fd >= 0) {
    char byte = 1;
    // A full pipe drops the byte without harm, as the bytes already in it wake the watcher.
    [[maybe_unused]] auto n = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

struct QuitSignals::Impl {
  Impl(int readFd, int stopFd, std::function<void()> onQuit);
  ~Impl();
  void watch();

  int readFd_;
  int stopFd_;
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  std::function<void()> onQuit_;
  std::thread watcher_;
};

QuitSignals::QuitSignals(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
QuitSignals::~QuitSignals() = default;

Result<std::unique_ptr<QuitSignals>> QuitSignals::Install(std::function<void()> onQuit) {
  int fds[2];
  // Non-blocking at both ends: the handler cannot stall on a full pipe, and the watcher's draining
  // loop ends once the pipe is empty.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return fail(sysError("quit signals", errno));
  int stop = eventfd(0, EFD_CLOEXEC);
  if (stop < 0) {
    int err = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return fail(sysError("quit signals", err));
  }
  // Stored before the handlers go in, so the first signal already finds the pipe.
  gSignalPipe.store(fds[1]);
  auto q = std::make_unique<Impl>(fds[0], stop, std::move(onQuit));
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &q->previousInt_);
  sigaction(SIGTERM, &sa, &q->previousTerm_);
  return std::unique_ptr<QuitSignals>(new QuitSignals(std::move(q)));
}

QuitSignals::Impl::Impl(int readFd, int stopFd, std::function<void()> onQuit)
    : readFd_(readFd), stopFd_(stopFd), onQuit_(std::move(onQuit)) {
  // Started in the body, once the members that watch reads are set.
  watcher_ = std::thread([this] { watch(); });
}

QuitSignals::Impl::~Impl() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
  // Waits for an onQuit in progress, so onQuit must not destroy the QuitSignals itself. The
  // descriptors stay open until the watcher has stopped polling them.
  watcher_.join();
  int writeFd = gSignalPipe.exchange(-1);
  ::close(writeFd);
  ::close(readFd_);
  ::close(stopFd_);
}

void QuitSignals::Impl::watch() {
  pollfd fds[2] = {{readFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Stop is checked first: when both are ready, the pending signal is dropped.
    if (fds[1].revents != 0) return;
    if (fds[0].revents != 0) {
      char buf[64];
      // Signals that gather before this point merge: three waiting bytes are drained together and
      // lead to one onQuit.
      while (::read(readFd_, buf, sizeof buf) > 0) {
      }
      onQuit_();
    }
  }
}

}  // namespace velmorin::shell
