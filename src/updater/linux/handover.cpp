// update.sh takes everything it needs as arguments, so its text is fixed and no path is
// ever spliced into shell code. It runs under /bin/sh, detached from the program.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/linux/fd.hpp"
#include "updater/handover.hpp"

namespace velmorin::updater {
namespace {

// $1 the process to wait for, $2 the unpacked files, $3 the program folder, $4 the
// program's file name. The copy keeps the modes of files that already exist. The script
// lies in the update's own working folder (an absolute path), which nothing else uses.
constexpr std::string_view script = R"sh(#!/bin/sh
# Velmorin update hand-over: waits for the old program to end, copies the new files over
# the program folder, starts the program again and deletes its working folder, itself
# included.
pid=$1
files=$2
dir=$3
name=$4
while kill -0 "$pid" 2>/dev/null; do
  sleep 1
done
if [ -d "$files" ]; then
  cp -R -- "$files/." "$dir/"
fi
"$dir/$name" </dev/null &
rm -rf -- "$(dirname -- "$0")"
)sh";

}  // namespace

Result<std::vector<std::string>> writeHandOver(const HandOverPlan& plan) {
  const auto path = plan.workDir / "update.sh";
  const std::string shown = path.string();
  base::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return fail(sysError("open " + shown, errno));
  std::string_view rest = script;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(sysError("write " + shown, errno));
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (const int err = fd.close(); err != 0) return fail(sysError("close " + shown, err));

  return std::vector<std::string>{
      "/bin/sh",
      shown,
      std::to_string(plan.pid),
      plan.filesDir.string(),
      plan.executable.parent_path().string(),
      plan.executable.filename().string(),
  };
}

}  // namespace velmorin::updater
