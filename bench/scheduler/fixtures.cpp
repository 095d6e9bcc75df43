/*
 * Makes the file trees for runs that do their work inside this process, and measures those runs.
 * Scratch creates a temporary folder and removes it through removeTree when it goes. timeOnce
 * yields one sample of clock and processor time per run, and median reduces a non-empty list of
 * them to one.
 */
#include "fixtures.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace velmorin::bench {

Scratch::Scratch() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmorin-bench-sched-XXXXXX";
  // Replaces the six X in place, so root_ must be copied from pattern afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

Scratch::~Scratch() { removeTree(root_); }

void makeTree(const std::string& root, int folders, int files, size_t size) {
  std::filesystem::create_directories(root);
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131) & 0xff);
  for (int d = 0; d < folders; ++d) {
    const std::string dir = root + "/dir" + std::to_string(10000 + d);
    ::mkdir(dir.c_str(), 0755);
    // Stepping by folders deals the files out in turn: with 100 folders, folder 2 gets files 2,
    // 102, 202.
    for (int f = d; f < files; f += folders) {
      const std::string path = dir + "/file" + std::to_string(1000000 + f) + ".dat";
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // Each file is one write, and a short one counts as a failure.
      if (fd < 0 || ::write(fd, data.data(), size) != static_cast<ssize_t>(size)) {
        throw std::runtime_error("cannot write " + path);
      }
      ::close(fd);
    }
  }
}

void removeTree(const std::string& path) {
  // With an error code the removal does not throw on a missing path, so a target can be cleared
  // before its first run.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

namespace {

double cpuSeconds() {
  // RUSAGE_SELF sums all threads of this process but leaves out child programs.
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

}  // namespace

// Writing out dirty pages comes before both readings, so its cost stays outside the sample.
Sample timeOnce(const std::function<void()>& fn) {
  ::sync();
  const double cpu = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  fn();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {wall, cpuSeconds() - cpu};
}

Sample median(std::vector<Sample> v) {
  auto mid = [&](auto field) {
    std::vector<double> x;
    for (const auto& s : v) x.push_back(s.*field);
    std::sort(x.begin(), x.end());
    const size_t n = x.size();
    // An even count averages the middle two: 1, 2, 3, 4 gives 2.5.
    return n % 2 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2;
  };
  return {mid(&Sample::wall), mid(&Sample::cpu)};
}

}  // namespace velmorin::bench
