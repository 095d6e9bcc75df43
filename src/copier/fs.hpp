#pragma once
// The few file-system steps the runs share, besides the copy itself: looking a path up,
// making folders, holding folders open, probing letter case, and which names the host holds.
// Paths are joined and split by base/paths.hpp, with the host's rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "model/moment.hpp"

namespace velmorin::copier {

struct FileInfo {
  int64_t size = 0;
  model::Moment modTime;  // UTC offset: only the instant matters
  bool isDir = false;
  bool isRegular = false;  // a plain file: not a folder, FIFO, device or socket
};

// "<op> <path>: <reason>", the shape of every system error the engine passes on. err is
// errno on Linux, GetLastError() on Windows. A full disk or quota carries errTargetFull()'s
// identity beside the system's text; too many open files or no memory errTransient()'s.
Error pathError(std::string_view op, std::string_view path, int err);

// The identity of a write that found no space left (the text is the system's own); a run
// stops on it, since every later file would fail the same way.
const Error& errTargetFull();
// The identity of a failure that may pass by itself: too many open files, out of memory.
const Error& errTransient();

// The file's details, following links. Fails with "stat <path>: <reason>".
Result<FileInfo> lookup(const std::string& path);

// Creates path and every missing parent with mode 0755 (before the umask); an existing
// folder, or a link to one, is fine. Folders made before a failure stay.
Status makeDirs(const std::string& path);

// A descriptor of the same open folder as dir that stays open after dir is closed (a
// duplicate on Linux), for a copy that outlives the target tree's hold on the folder; -1 when
// none can be had. Windows reaches files by whole paths: dir comes back as it is.
int holdDir(int dir);
// Lets go of what holdDir returned.
void releaseDir(int held);

// Whether the folder open as dir treats names that differ only in letter case as one name.
// Windows: always. Linux: a probe file made there and looked up under its upper-case name
// (false when none can be made).
bool foldsCase(int dir, const std::string& path);

// Writes out what is cached for the volumes holding these folders, each volume once, so
// that files a run recorded as done are on the disk when it says so (Linux syncfs; nothing
// on Windows, where that needs rights a user lacks). Failures are ignored.
void flushVolumes(const std::vector<std::string>& folders);

// Whether the host lets a file or folder carry this name (one path element) by its ordinary
// rules. Linux: any name. Windows: windowsHoldsName, since the long-path prefix the copies
// use would make a name those rules refuse literally.
bool hostHoldsName(std::string_view name);
// The first element of a "/"-separated relative path that hostHoldsName refuses; empty when
// the host holds every one.
std::string_view hostRefusedElement(std::string_view rel);

}  // namespace velmorin::copier
