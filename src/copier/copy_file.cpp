#include "copier/copy_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "copier/fs.hpp"

namespace velmorin::copier {
namespace {

// Kept out of line so the common kernel-copy path does not carry the 32 KiB buffer.
[[gnu::noinline]] Status copyByReading(ctxReader& in, int out, const std::string& outPath) {
  char buf[kChunkSize];
  while (true) {
    auto n = in.read(buf);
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
  }
}

Status copyData(ctxReader& in, int out, const std::string& outPath) {
  bool supported = true;
  int64_t moved = 0;
  while (true) {
    auto n = in.transfer(out, outPath, kChunkSize, supported);
    if (!n) return fail(std::move(n.error()));
    if (*n == 0) break;
    moved += static_cast<int64_t>(*n);
  }
  // An end after some data is the end. Nothing at all may also mean files whose size the
  // kernel does not know (such as those of /proc), which reading sorts out.
  if (supported && moved > 0) return {};
  return copyByReading(in, out, outPath);
}

}  // namespace

Status copyFileSafe(const RunContext& ctx, const std::string& src, const std::string& dst,
                    const model::Moment& modTime, const ByteFunc& onBytes) {
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(pathError("open", src, errno));
  struct CloseIn {
    int fd;
    ~CloseIn() { ::close(fd); }
  } closeIn{in};

  std::string tmp;
  tmp.reserve(dst.size() + TmpSuffix.size());
  tmp += dst;
  tmp += TmpSuffix;
  // O_NOFOLLOW: a link left under the temporary name must not lead the copy into
  // another file.
  const int out = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (out < 0) return fail(pathError("open", tmp, errno));
  auto discard = [&](Error e) {
    ::unlink(tmp.c_str());
    return fail(std::move(e));
  };

  ctxReader reader{ctx, in, onBytes, src};
  if (auto st = copyData(reader, out, tmp); !st) {
    ::close(out);
    return discard(std::move(st.error()));
  }
  // Set on the open file, as the times would otherwise cost a second path lookup; nothing
  // writes to the file after this point.
  const timespec times[2] = {{static_cast<time_t>(modTime.unixSeconds), modTime.nanos},
                             {static_cast<time_t>(modTime.unixSeconds), modTime.nanos}};
  if (::futimens(out, times) != 0) {
    const int err = errno;
    ::close(out);
    return discard(Error::wrap("chtimes tmp: ", pathError("chtimes", tmp, err)));
  }
  if (::close(out) != 0 && errno != EINTR) return discard(pathError("close", tmp, errno));

  // A regular file at dst is replaced by the rename in one step, so there is never a
  // moment without a target. Only a folder of that name has to go first.
  if (::rename(tmp.c_str(), dst.c_str()) == 0) return {};
  int err = errno;
  if (err == EISDIR) {
    if (::rmdir(dst.c_str()) != 0) {
      return discard(Error::wrap("remove dst: ", pathError("remove", dst, errno)));
    }
    if (::rename(tmp.c_str(), dst.c_str()) == 0) return {};
    err = errno;
  }
  return discard(Error::wrap("rename tmp: ", pathError("rename", tmp + " " + dst, err)));
}

}  // namespace velmorin::copier
