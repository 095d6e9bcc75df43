#pragma once
// A real folder under $TMPDIR for one test, removed with everything in it afterwards, and
// the few file helpers the copier tests share.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "model/moment.hpp"

namespace velmorin::copier::testing {

namespace fs = std::filesystem;

class TempTree {
 public:
  TempTree() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmorin-copier-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~TempTree() {
    // Folders a test made unreadable or read-only would stop the removal.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    fs::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

 private:
  std::string root_;
};

inline model::Moment at(int64_t seconds, int32_t nanos = 0) { return {seconds, nanos, 0}; }

// Writes content to path (parents made), then sets both times when `mtime` is given.
inline void writeFile(const std::string& path, const std::string& content,
                      std::optional<model::Moment> mtime = std::nullopt) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  if (mtime) {
    const timespec t{static_cast<time_t>(mtime->unixSeconds), mtime->nanos};
    const timespec times[2] = {t, t};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline model::Moment mtimeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return at(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
}

inline model::Moment atimeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return at(st.st_atim.tv_sec, static_cast<int32_t>(st.st_atim.tv_nsec));
}

// Content of `size` bytes that differs from position to position.
inline std::string pattern(size_t size, char seed = 'a') {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + (i * 7 + i / 4096) % 23);
  return s;
}

// Runs fn on a thread of its own without the capabilities that let root ignore permission
// bits, so that a mode-000 folder is unreadable even when the tests run as root. Returns
// false when fn could not run that way.
inline bool withoutPermissionOverride(const std::function<void()>& fn) {
  bool ran = false;
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    const unsigned drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~drop;
    if (::syscall(SYS_capset, &header, data) != 0) return;
    ran = true;
    fn();
  }).join();
  return ran;
}

}  // namespace velmorin::copier::testing
