/*
 * Reads the next chunk of an open file after asking the context whether to stop, turns end of file
 * into zero bytes, and reports only bytes that arrived.
 */
#include "copier/ctx_reader.hpp"

#include <windows.h>

#include "copier/fs.hpp"

namespace velmorin::copier {

Result<size_t> ctxReader::read(std::span<char> buf) {
  if (auto err = ctx.Err()) return fail(*err);
  DWORD n = 0;
  if (!ReadFile(static_cast<HANDLE>(r), buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr)) {
    const DWORD err = GetLastError();
    if (err != ERROR_HANDLE_EOF) return fail(pathError("read", path, static_cast<int>(err)));
    n = 0;
  }
  if (n > 0 && onBytes) onBytes(n);
  return static_cast<size_t>(n);
}

}  // namespace velmorin::copier
