#pragma once
// ctxReader is the source side of one file copy. Before every chunk it asks the run
// context, so a cancellation stops the copy within one chunk; after every chunk it tells
// onBytes how many bytes moved. It reads from an open file of the system: a descriptor on
// Linux, a handle on Windows.
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "copier/run_context.hpp"

namespace velmorin::copier {

using ByteFunc = std::function<void(int64_t)>;  // empty: absent

#ifdef _WIN32
using NativeFile = void*;  // HANDLE
#else
using NativeFile = int;
#endif

// The largest piece read and written between two looks at the run context; the kernel's
// own copy starts with it and then sizes its pieces by time (kernelChunk).
inline constexpr size_t kChunkSize = 32 * 1024;

struct ctxReader {
  const RunContext& ctx;
  NativeFile r;             // the open source file
  const ByteFunc& onBytes;  // may be empty
  std::string_view path;    // names the source in error texts

  // Reads up to buf.size() bytes into buf: the count, 0 at the end of the source, the
  // cancellation error once ctx is cancelled, or the read error.
  Result<size_t> read(std::span<char> buf);

  // Moves up to `max` bytes straight into `out` inside the kernel (copy_file_range), with
  // the same checks and reports as read. When the file systems cannot do that, returns 0
  // and sets `supported` to false, having moved nothing; the caller goes on with read.
  // 0 with `supported` still true is the end, except for files that report no size
  // (those of /proc, for one), where the caller has to read to be sure. Linux only.
  Result<size_t> transfer(NativeFile out, std::string_view outPath, size_t max, bool& supported);
};

}  // namespace velmorin::copier
