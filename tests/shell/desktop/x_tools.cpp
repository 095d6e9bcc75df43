/*
 * Starts programs with posix_spawnp and turns what they print into values for the tests. One path
 * runs a program to its end and collects both output streams; the window queries go through it to
 * xdotool and parse its text. The other leaves a program running under an object that owns its
 * process id until the process is reaped. Waiting for windows is polling: the search is repeated
 * until the count fits or a steady-clock deadline passes.
 */
#include "x_tools.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <thread>

extern char** environ;

namespace velmorin::shell::desktop::testing {

namespace {

// The pointers borrow the strings' storage, so `argv` must outlive the result; the closing null is
// the end mark posix_spawnp needs.
std::vector<char*> argvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

pid_t spawn(const std::vector<std::string>& argv, int outFd, int errFd = -1) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 1);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&fa, errFd, 2);
  pid_t pid = -1;
  auto args = argvOf(argv);
  if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

}  // namespace

Ran run(const std::vector<std::string>& argv) {
  int out[2], err[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies that dup2 puts at
  // 1 and 2 stay open there.
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {};
  }
  // The write ends are closed here whether or not the spawn worked: read() reports end of file
  // only once no writer is left. After a failed spawn both pipes end at once and the status stays
  // -1.
  pid_t pid = spawn(argv, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  Ran ran;
  // Both pipes at once: a child that fills one while we wait on the other never stalls.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&ran.out, &ran.err};
  int open = 2;
  while (open > 0 && ::poll(fds, 2, -1) >= 0) {
    for (int i = 0; i < 2; ++i) {
      // poll() skips a negative descriptor and clears its revents, so a finished pipe can keep its
      // slot.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int raw = 0;
  if (pid > 0 && ::waitpid(pid, &raw, 0) == pid) ran.status = statusOf(raw);
  return ran;
}

Child::Child(const std::vector<std::string>& argv) : pid_(spawn(argv, -1)) {}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

int Child::wait(int seconds) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int raw = 0;
    pid_t got = ::waitpid(pid_, &raw, WNOHANG);
    if (got == pid_) {
      // Forgetting the reaped id keeps the destructor from signalling a process that has since
      // been given the same number.
      pid_ = -1;
      return statusOf(raw);
    }
    // Checked after waitpid, so even `seconds` of 0 looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> visibleWindows(const std::string& name) {
  Ran ran;
  for (int attempt = 0; attempt < 10; ++attempt) {
    ran = run({"xdotool", "search", "--onlyvisible", "--name", name});
    if (ran.err.find("X Error") == std::string::npos) break;
  }
  std::vector<std::string> ids;
  std::istringstream lines(ran.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

bool waitForWindows(const std::string& name, size_t count, std::vector<std::string>* ids,
                    int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    auto found = visibleWindows(name);
    // The match is exact, so a count of 0 waits for windows to go away; on time-out `ids` is left
    // untouched.
    if (found.size() == count) {
      if (ids != nullptr) *ids = std::move(found);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Geometry geometryOf(const std::string& window) {
  // "X=.. Y=.. WIDTH=.. HEIGHT=.." lines.
  auto ran = run({"xdotool", "getwindowgeometry", "--shell", window});
  Geometry g;
  std::istringstream lines(ran.out);
  for (std::string line; std::getline(lines, line);) {
    // For "WIDTH=800", `eq` is 5, the key is "WIDTH" and the value 800. Other keys are ignored,
    // and fields without a line stay 0.
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    int v = std::atoi(line.c_str() + eq + 1);
    std::string key = line.substr(0, eq);
    if (key == "X") g.x = v;
    if (key == "Y") g.y = v;
    if (key == "WIDTH") g.width = v;
    if (key == "HEIGHT") g.height = v;
  }
  return g;
}

}  // namespace velmorin::shell::desktop::testing
