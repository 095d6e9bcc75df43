#include "copier/linux/verified_data.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "copier/digest.hpp"
#include "copier/fs.hpp"
#include "copier/kernel_chunk.hpp"
#include "copier/progress.hpp"
#include "copier/read_back.hpp"

namespace velmorin::copier::linuxfs {
namespace {

// Files up to this size are copied, read back and hashed on the calling thread alone: for
// them two more threads would cost more than they spare.
constexpr int64_t kAloneSize = 8 << 20;
// The helpers read in pieces of this size, and look at the run context between two.
constexpr size_t kHashPiece = 1 << 20;
// The read-back follows the copy a segment behind: each is written out, dropped from the
// cache and read back while the copy moves on.
constexpr int64_t kSegment = 16 << 20;

Status writeAll(int out, const std::string& outPath, const char* data, size_t n) {
  for (size_t off = 0; off < n;) {
    const ssize_t w = ::write(out, data + off, n - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return fail(pathError("write", outPath, errno));
    }
    off += static_cast<size_t>(w);
  }
  return {};
}

// Adds length bytes of fd from offset to d, a buffer's size at a time; stops early at the
// end of the file (the digest then differs), on cancel, or once `stop` is set.
Status hashRange(const RunContext& ctx, const std::atomic<bool>& stop, int fd,
                 std::string_view path, int64_t offset, int64_t length, std::span<char> buf,
                 digest& d) {
  while (length > 0) {
    if (auto err = ctx.Err()) return fail(std::move(*err));
    if (stop.load(std::memory_order_relaxed)) return {};
    const size_t ask = static_cast<size_t>(std::min<int64_t>(length, std::ssize(buf)));
    const ssize_t n = ::pread(fd, buf.data(), ask, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(pathError("read", path, errno));
    }
    if (n == 0) return {};
    d.add(buf.data(), static_cast<size_t>(n));
    offset += n;
    length -= n;
  }
  return {};
}

// Reads the written range back from the disk into d.
Status readBack(const RunContext& ctx, const std::atomic<bool>& stop, int out,
                const std::string& outPath, int64_t offset, int64_t length, std::span<char> buf,
                digest& d) {
  if (length == 0) return {};
  if (auto st = readyForReadBack(out, outPath, offset, length); !st) return st;
  // The disk is asked for the whole range at once, so that it reads while this thread hashes.
  ::posix_fadvise(out, offset, length, POSIX_FADV_WILLNEED);
  return hashRange(ctx, stop, out, outPath, offset, length, buf, d);
}

// One thread reads, hashes, writes, then reads the copy back.
Status copyAlone(ctxReader& in, int out, const std::string& outPath, int64_t size, int64_t& moved,
                 bool& same) {
  char buf[kChunkSize];
  digest source, copy;
  while (size == 0 || moved < size) {
    size_t ask = sizeof buf;
    if (size > 0 && size - moved < static_cast<int64_t>(ask))
      ask = static_cast<size_t>(size - moved);
    auto n = in.read(std::span<char>(buf, ask));
    if (!n) return fail(std::move(n.error()));
    if (*n == 0) break;
    source.add(buf, *n);
    if (auto st = writeAll(out, outPath, buf, *n); !st) return st;
    moved += static_cast<int64_t>(*n);
  }
  const std::atomic<bool> never{false};
  if (auto st = readBack(in.ctx, never, out, outPath, 0, moved, buf, copy); !st) return st;
  same = source.finish() == copy.finish();
  return {};
}

// What the copy tells the read-back: how far it has written, and whether it has ended.
struct copyFront {
  std::mutex mu;
  std::condition_variable moved;
  int64_t written = 0;
  bool ended = false;

  void tell(int64_t upTo, bool end) {
    {
      std::lock_guard lock(mu);
      written = upTo;
      ended = ended || end;
    }
    moved.notify_all();
  }
  // Waits until the copy is past `upTo` or has ended; how far it got.
  int64_t waitPast(int64_t upTo) {
    std::unique_lock lock(mu);
    moved.wait(lock, [&] { return ended || written >= upTo; });
    return std::min(written, upTo);
  }
};

// The segments of one file and the digest of each, on both sides. Helpers take the next
// segment of their side until none is left; a segment's two digests are compared once all
// are in. Digests by segment let several helpers hash one file at once.
struct segmentWork {
  explicit segmentWork(int64_t size)
      : count(static_cast<size_t>((size + kSegment - 1) / kSegment)), source(count), copy(count) {}
  const size_t count;
  std::vector<DigestValue> source, copy;
  std::atomic<size_t> nextSource{0}, nextCopy{0};
  std::atomic<bool> stop{false};
  std::mutex mu;
  Status failed;  // the first helper's failure

  void giveUp(Status st) {
    std::lock_guard lock(mu);
    if (failed) failed = std::move(st);
    stop = true;
  }
};

// A source helper: each of its segments read from the source (through the cache, where the
// copy has just read it too) and hashed.
void hashSource(const ctxReader& in, int64_t size, segmentWork& work) {
  std::vector<char> buf(kHashPiece);
  for (size_t k; (k = work.nextSource++) < work.count && !work.stop;) {
    const int64_t from = static_cast<int64_t>(k) * kSegment;
    digest d;
    Status st =
        hashRange(in.ctx, work.stop, in.r, in.path, from, std::min(kSegment, size - from), buf, d);
    if (!st) return work.giveUp(std::move(st));
    work.source[k] = d.finish();
  }
}

// A read-back helper: each of its segments once the copy is past it, from the disk.
void hashCopy(const RunContext& ctx, copyFront& front, int out, const std::string& outPath,
              int64_t size, segmentWork& work) {
  std::vector<char> buf(kHashPiece);
  for (size_t k; (k = work.nextCopy++) < work.count && !work.stop;) {
    const int64_t from = static_cast<int64_t>(k) * kSegment;
    const int64_t upTo = front.waitPast(std::min(from + kSegment, size));
    if (work.stop) return;
    digest d;
    // A copy that ended short leaves its last segments short or empty: their digests differ.
    Status st =
        readBack(ctx, work.stop, out, outPath, from, std::max<int64_t>(upTo - from, 0), buf, d);
    if (!st) return work.giveUp(std::move(st));
    work.copy[k] = d.finish();
  }
}

// Helpers for the source: one, two or three, as the machine has the cores for them; each
// hashes at about the speed of one core, a third to a quarter of the kernel's copy. The
// source is read from the cache, where the copy has just read it, so its helpers only
// hash; those of the copy also wait for the disk to give each segment back, and one more
// of them keeps the read-back close behind the copy, so that little of it is left when the
// copy ends: the disk then has only the run's write-out to do.
size_t sourceHelpers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores >= 12 ? 3 : cores >= 6 ? 2 : 1;
}
size_t copyHelpers() { return sourceHelpers() + 1; }

// The kernel copies on the calling thread while the helpers hash the source and read the
// copy back behind it.
Status copyAside(ctxReader& in, int out, const std::string& outPath, int64_t size, int64_t& moved,
                 bool& same) {
  copyFront front;
  segmentWork work(size);
  std::vector<std::thread> helpers;
  try {
    const size_t sources = sourceHelpers(), copies = copyHelpers();
    for (size_t i = 0; i < std::max(sources, copies); ++i) {
      if (i < sources) helpers.emplace_back([&] { hashSource(in, size, work); });
      if (i < copies) {
        helpers.emplace_back([&] { hashCopy(in.ctx, front, out, outPath, size, work); });
      }
    }
  } catch (const std::system_error&) {
    // Helpers are made one for each side in turn: once the first two are there, those
    // there are share the work. Without them, nothing is copied yet and one thread does it
    // all.
    if (helpers.size() < 2) {
      work.stop = true;
      front.tell(0, true);
      for (auto& h : helpers) h.join();
      return copyAlone(in, out, outPath, size, moved, same);
    }
  }

  Status st;
  bool supported = true;
  std::vector<char> buf;  // for file systems the kernel cannot copy between
  kernelChunk chunk(steadyNanos());
  while (moved < size && !work.stop) {
    const auto left = static_cast<size_t>(size - moved);
    size_t got = 0;
    if (supported) {
      auto n = in.transfer(out, outPath, std::min(left, chunk.size()), supported);
      if (!n) {
        st = fail(std::move(n.error()));
        break;
      }
      got = *n;
      if (got == 0 && supported) break;
    }
    if (!supported) {
      if (buf.empty()) buf.resize(kHashPiece);
      auto n = in.read(std::span<char>(buf.data(), std::min(left, buf.size())));
      if (!n) {
        st = fail(std::move(n.error()));
        break;
      }
      if (*n == 0) break;
      if (st = writeAll(out, outPath, buf.data(), *n); !st) break;
      got = *n;
    }
    // The disk starts writing the piece at once, so that it is written while the copy goes
    // on rather than all at the read-back's asking.
    ::sync_file_range(out, moved, static_cast<off_t>(got), SYNC_FILE_RANGE_WRITE);
    moved += static_cast<int64_t>(got);
    front.tell(moved, false);
    if (moved < size) chunk.moved(got, steadyNanos());
  }
  if (!st) work.stop = true;
  front.tell(moved, true);
  for (auto& h : helpers) h.join();
  if (!st) return st;
  if (!work.failed) return std::move(work.failed);
  same = work.source == work.copy;
  return {};
}

}  // namespace

Status copyVerifiedData(ctxReader& in, int out, const std::string& outPath, int64_t size,
                        int64_t& moved, bool& same) {
  same = false;
  if (size <= kAloneSize) return copyAlone(in, out, outPath, size, moved, same);
  return copyAside(in, out, outPath, size, moved, same);
}

}  // namespace velmorin::copier::linuxfs
