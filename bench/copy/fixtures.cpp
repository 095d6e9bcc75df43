/*
 * Lays down generated files in a temporary folder, clears them with parallel deletes, and runs and
 * times the work done on them. A file that can't be made or written throws std::runtime_error,
 * while check prints its message and exits with status 1. The processor time in a Sample includes
 * child programs only once they have been waited for, so timeOnce relies on runProgram waiting
 * before it returns.
 */
#include "fixtures.hpp"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace velmorin::bench {

void check(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s failed\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

model::Task folderTask(const std::string& src, const std::string& dst, model::CompareMode mode) {
  model::Task task;
  task.ID = "0123456789abcdef";
  task.Name = "bench";
  task.Type = model::TaskType::Folder;
  task.SourceDir = src;
  task.TargetDir = dst;
  task.Options.Mode = mode;
  task.Status = model::TaskStatus::Pending;
  task.CreatedAt = model::Moment::now();
  ::mkdir(dst.c_str(), 0755);
  return task;
}

Scratch::Scratch() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmorin-bench-copy-XXXXXX";
  // mkdtemp fills in the X's in place, so root_ is taken from pattern only after the call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

Scratch::~Scratch() { removeTree(root_); }

unsigned long long Scratch::freeBytes() const {
  struct statvfs s {};
  // A failed query counts as no free space, so a caller that asks for room first skips its work.
  if (::statvfs(root_.c_str(), &s) != 0) return 0;
  return static_cast<unsigned long long>(s.f_bavail) * s.f_frsize;
}

namespace {

void writeAll(const std::string& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  // write may take only part of the data, so each pass goes on from off; empty data leaves an
  // empty file.
  for (size_t off = 0; off < data.size();) {
    const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n <= 0) throw std::runtime_error("cannot write " + path);
    off += static_cast<size_t>(n);
  }
  // Set after the last write, because a later write would move the modification time again.
  const timespec t{1'700'000'000, 123'456'789};
  const timespec times[2] = {t, t};
  ::futimens(fd, times);
  ::close(fd);
}

std::string content(size_t size, unsigned seed) {
  std::string s(size, '\0');
  // Keeps the low byte: with seed 1 the content starts 7, 138, 13 (262 + 7 = 269, less 256), and
  // it repeats every 256 bytes.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7) & 0xff);
  return s;
}

}  // namespace

void makeTree(const std::string& root, int folders, int files, size_t size) {
  std::filesystem::create_directories(root);
  const std::string data = content(size, 1);
  for (int d = 0; d < folders; ++d) {
    const std::string dir = root + "/dir" + std::to_string(10000 + d);
    ::mkdir(dir.c_str(), 0755);
    // Deals the files out in turn: with 200 folders and 20,000 files, folder 0 gets 0, 200, 400
    // and so on, 100 in total.
    for (int f = d; f < files; f += folders) {
      writeAll(dir + "/file" + std::to_string(1000000 + f) + ".dat", data);
    }
  }
}

void makeFile(const std::string& path, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  const std::string block = content(1 << 20, 3);
  for (size_t done = 0; done < size; done += block.size()) {
    const size_t n = std::min(block.size(), size - done);
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) {
      throw std::runtime_error("cannot write " + path);
    }
  }
  ::close(fd);
}

void removeTree(const std::string& path) {
  // Some file systems discard every freed block before unlink returns, which makes removing
  // one file after another very slow; so the folders two levels down go side by side.
  namespace fs = std::filesystem;
  std::vector<fs::path> parts;
  std::error_code ec;
  for (const auto& top : fs::directory_iterator(path, ec)) {
    // is_directory follows links, so the second test keeps a link's target from being emptied.
    if (!top.is_directory(ec) || top.is_symlink(ec)) continue;
    for (const auto& sub : fs::directory_iterator(top.path(), ec)) parts.push_back(sub.path());
  }
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 16; ++i) {
    workers.emplace_back([&] {
      std::error_code e;
      // The atomic counter hands each index to one worker, and parts no longer changes, so no lock
      // is needed.
      for (size_t k; (k = next++) < parts.size();) fs::remove_all(parts[k], e);
    });
  }
  for (auto& w : workers) w.join();
  // Takes what the workers left: the top folders and the files directly in them.
  fs::remove_all(path, ec);
}

bool runProgram(const std::vector<std::string>& argv) {
  // These pointers borrow argv's strings; argv needs at least the program name, since args[0] is
  // what gets looked up.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  // A program killed by a signal counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

double cpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage u {};
    ::getrusage(who, &u);
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// v must not be empty. An even count averages the middle two: 1, 2, 4, 9 gives 3.
double medianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

Sample timeOnce(const std::function<void()>& fn) {
  ::sync();
  const double cpu = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  fn();
  // Braces evaluate left to right, so the clock is read before the processor time and that query
  // stays out of wall.
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          cpuSeconds() - cpu};
}

// The two figures may come from different repetitions: walls 1, 3, 2 with cpu 5, 4, 6 give 2 and
// 5.
Sample median(const std::vector<Sample>& v) {
  std::vector<double> wall, cpu;
  for (const auto& s : v) {
    wall.push_back(s.wall);
    cpu.push_back(s.cpu);
  }
  return {medianOf(wall), medianOf(cpu)};
}

}  // namespace velmorin::bench
