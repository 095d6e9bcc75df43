#include "platform/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace velmorin::platform {
namespace {

std::vector<char*> cArgs(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  return args;
}

// What every child gets: no descriptor of ours beyond 0-2 (an inherited flock on the
// instance lock or a listening socket would outlive us in the child), and the default
// disposition and an empty mask for every signal, whatever this process blocks.
class SpawnSetup {
 public:
  explicit SpawnSetup(bool detached) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    if (detached) {
      posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (detached) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr_, flags);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attr_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the error number of the failed start.
  int spawn(pid_t* pid, std::vector<char*>& args) const {
    return posix_spawnp(pid, args.front(), &actions_, &attr_, args.data(), environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

Result<int> waitFor(pid_t pid, const std::string& program) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(sysError("wait " + program, errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return fail(program + ": killed by signal " + std::to_string(WTERMSIG(status)));
}

Error noProgram() { return Error("start: no program given"); }

}  // namespace

Result<int> runProcess(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return fail(noProgram());
  SpawnSetup setup(false);
  auto args = cArgs(argv);
  pid_t pid = 0;
  if (int err = setup.spawn(&pid, args); err != 0) {
    return fail(sysError("start " + argv.front(), err));
  }
  return waitFor(pid, argv.front());
}

Status spawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) return fail(noProgram());
  const std::string& program = argv.front();
  // Everything that allocates is done before the fork: the intermediate child only
  // spawns the real one and leaves, so the real one is never our child and needs no
  // reaping, while its start error still reaches us as the intermediate's exit status.
  SpawnSetup setup(true);
  auto args = cArgs(argv);
  pid_t middle = fork();
  if (middle < 0) return fail(sysError("start " + program, errno));
  if (middle == 0) {
    pid_t pid = 0;
    _exit(setup.spawn(&pid, args));
  }
  auto status = waitFor(middle, program);
  if (!status) return fail(status.error());
  if (*status != 0) return fail(sysError("start " + program, *status));
  return {};
}

}  // namespace velmorin::platform
