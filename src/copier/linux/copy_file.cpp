#include "copier/copy_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "base/linux/fd.hpp"
#include "base/paths.hpp"
#include "copier/fs.hpp"
#include "copier/kernel_chunk.hpp"
#include "copier/linux/held_temp.hpp"
#include "copier/linux/verified_data.hpp"
#include "copier/progress.hpp"
#include "copier/texts.hpp"

namespace velmorin::copier {
namespace {

static_assert(kWholePath == AT_FDCWD);

using base::Fd;

// Kept out of line so the common kernel-copy path does not carry the 32 KiB buffer.
// Reads up to `want` bytes (to the end when want is negative).
[[gnu::noinline]] Status copyByReading(ctxReader& in, int out, const std::string& outPath,
                                       int64_t want, int64_t& moved) {
  char buf[kChunkSize];
  while (want < 0 || moved < want) {
    size_t ask = sizeof buf;
    if (want >= 0 && want - moved < static_cast<int64_t>(ask))
      ask = static_cast<size_t>(want - moved);
    auto n = in.read(std::span<char>(buf, ask));
    if (!n) return fail(std::move(n.error()));
    if (*n == 0) return {};
    for (size_t off = 0; off < *n;) {
      const ssize_t w = ::write(out, buf + off, *n - off);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(pathError("write", outPath, errno));
      }
      off += static_cast<size_t>(w);
    }
    moved += static_cast<int64_t>(*n);
  }
  return {};
}

// Moves the source's `size` bytes, as it was when opened, into out, in kernel pieces sized
// by kernelChunk; stops early when the source ends sooner (the caller sees it changed). A size of 0
// may also mean a file whose size the kernel does not know (such as those of /proc): those are read
// to their end.
Status copyData(ctxReader& in, int out, const std::string& outPath, int64_t size, int64_t& moved) {
  if (size == 0) return copyByReading(in, out, outPath, -1, moved);
  bool supported = true;
  // A file of one piece never reads the clock.
  kernelChunk chunk(size > static_cast<int64_t>(kChunkSize) ? steadyNanos() : 0);
  while (moved < size) {
    const auto left = static_cast<size_t>(size - moved);
    auto n = in.transfer(out, outPath, left < chunk.size() ? left : chunk.size(), supported);
    if (!n) return fail(std::move(n.error()));
    if (*n == 0) {
      if (supported) return {};
      return copyByReading(in, out, outPath, size, moved);
    }
    moved += static_cast<int64_t>(*n);
    if (moved < size) chunk.moved(*n, steadyNanos());
  }
  return {};
}

// Closes a temporary file whose name is already gone. Its last close frees its pages, which
// for a large partial copy (a cancel in the middle of a big file) takes longer than the
// copy took to stop; that is left to a thread of its own, so the run ends at once.
void dropUnlinked(int fd, int64_t written) {
  constexpr int64_t kFreedAside = 64 << 20;
  if (written < kFreedAside) {
    ::close(fd);
    return;
  }
  std::thread([fd] { ::close(fd); }).detach();
}

bool sameTime(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

Status copyFileAt(const RunContext& ctx, const FileAt& src, bool followSrcLinks, const FileAt& dst,
                  const model::Moment& modTime, const ByteFunc& onBytes, const CopyTerms& terms) {
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer forever.
  const int inFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followSrcLinks ? 0 : O_NOFOLLOW);
  Fd in{::openat(src.dir, src.name, inFlags)};
  if (in.get() < 0) return fail(pathError("open", src.path, errno));
  struct stat before {};
  if (::fstat(in.get(), &before) != 0) return fail(pathError("stat", src.path, errno));
  if (!S_ISREG(before.st_mode)) {
    std::string text(texts::NotRegular);
    text += src.path;
    return fail(std::move(text));
  }
  // Another file than the one scanned (replaced, or written to since) is not copied under
  // the scanned file's name and time.
  if (terms.scannedSize >= 0 && before.st_size != terms.scannedSize) {
    return fail(std::string(texts::SourceChanged));
  }

  char tmpName[PATH_MAX + TmpSuffix.size() + 1];
  const std::string_view name = dst.name;
  if (name.size() + TmpSuffix.size() >= sizeof tmpName) {
    return fail(pathError("open", std::string(dst.path) + std::string(TmpSuffix), ENAMETOOLONG));
  }
  name.copy(tmpName, name.size());
  TmpSuffix.copy(tmpName + name.size(), TmpSuffix.size());
  tmpName[name.size() + TmpSuffix.size()] = '\0';
  std::string tmpPath;
  tmpPath.reserve(dst.path.size() + TmpSuffix.size());
  tmpPath += dst.path;
  tmpPath += TmpSuffix;

  Fd out{linuxfs::createHeldTemp(dst.dir, tmpName, terms.side)};
  if (out.get() < 0) {
    if (errno == EBUSY) return fail(std::string(texts::TempHeld));
    return fail(pathError("open", tmpPath, errno));
  }
  int64_t moved = 0;
  auto discard = [&](Error e) {
    ::unlinkat(dst.dir, tmpName, 0);
    dropUnlinked(out.release(), moved);
    return fail(std::move(e));
  };

  ctxReader reader{ctx, in.get(), onBytes, src.path};
  // A verified copy is read back before the rename, so a copy that differs never replaces
  // the target: the old one stays, as after any other failure.
  bool same = true;
  Status copied = terms.verify ? linuxfs::copyVerifiedData(reader, out.get(), tmpPath,
                                                           before.st_size, moved, same)
                               : copyData(reader, out.get(), tmpPath, before.st_size, moved);
  if (!copied) return discard(std::move(copied.error()));
  // A source written to while it was read would leave a copy mixing old and new content.
  struct stat after {};
  if (::fstat(in.get(), &after) != 0) return discard(pathError("stat", src.path, errno));
  if (after.st_size != before.st_size || !sameTime(before, after) ||
      (before.st_size > 0 && moved != before.st_size)) {
    return discard(Error(std::string(texts::SourceChanged)));
  }
  if (!same) return discard(Error(std::string(texts::VerifyMismatch)));

  // Set on the open file, as they would otherwise cost path lookups; nothing writes to the
  // file after this point.
  if (::fchmod(out.get(), before.st_mode & 0777) != 0) {
    return discard(pathError("chmod", tmpPath, errno));
  }
  const timespec times[2] = {{static_cast<time_t>(modTime.unixSeconds), modTime.nanos},
                             {static_cast<time_t>(modTime.unixSeconds), modTime.nanos}};
  if (::futimens(out.get(), times) != 0) {
    return discard(Error::wrap("chtimes tmp: ", pathError("chtimes", tmpPath, errno)));
  }
  // The close reports a failed write-back (network file systems do so there), but the lock
  // goes with the last descriptor of the file: a second one holds it until the rename is
  // done, so no one can take the finished temporary for a leftover in between.
  Fd held{::fcntl(out.get(), F_DUPFD_CLOEXEC, 0)};
  if (held.get() < 0) return discard(pathError("open", tmpPath, errno));
  const int closed = out.close();
  out = std::move(held);
  if (closed != 0 && closed != EINTR) return discard(pathError("close", tmpPath, closed));

  // A regular file at dst is replaced by the rename in one step, so there is never a
  // moment without a target. Only a folder of that name has to go first.
  if (::renameat(dst.dir, tmpName, dst.dir, dst.name) == 0) return {};
  int err = errno;
  if (err == EISDIR) {
    if (::unlinkat(dst.dir, dst.name, AT_REMOVEDIR) != 0) {
      return discard(Error::wrap("remove dst: ", pathError("remove", dst.path, errno)));
    }
    if (::renameat(dst.dir, tmpName, dst.dir, dst.name) == 0) return {};
    err = errno;
  }
  return discard(
      Error::wrap("rename tmp: ", pathError("rename", tmpPath + " " + std::string(dst.path), err)));
}

Status copyFileSafe(const RunContext& ctx, const std::string& src, const std::string& dst,
                    const model::Moment& modTime, const ByteFunc& onBytes) {
  const std::string_view name = base::baseName(dst);
  const std::string folder = dst.substr(0, dst.size() - name.size());
  Fd dir{folder.empty() ? AT_FDCWD : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.get() < 0 && dir.get() != AT_FDCWD) {
    // Named as the temporary file it could not make.
    const int err = errno;
    // The source is looked at first, as the copy always does.
    Fd in{::open(src.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.get() < 0) return fail(pathError("open", src, errno));
    return fail(pathError("open", dst + std::string(TmpSuffix), err));
  }
  const std::string leaf(name);
  const FileAt from{AT_FDCWD, src.c_str(), src};
  const FileAt to{dir.get(), leaf.c_str(), dst};
  Status st = copyFileAt(ctx, from, true, to, modTime, onBytes);
  return st;
}

}  // namespace velmorin::copier
