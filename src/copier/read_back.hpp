#pragma once
// readyForReadBack: the one step of a verified copy between writing a file and reading it
// back. It writes the file's cached data out to the disk and lets the cache go, so that
// the read that follows gets what the disk holds, not the bytes still in memory. Kept in a
// file of its own, so that a test can link a step that also alters the file in between.
#include <cstdint>
#include <string_view>

#include "copier/ctx_reader.hpp"

namespace velmorin::copier {

// Linux: the bytes from offset to offset + length of the open file. Windows: the whole
// file, which is then read through a handle of its own that passes the cache by. On
// failure nothing is changed; the error names the file by path.
Status readyForReadBack(NativeFile file, std::string_view path, int64_t offset, int64_t length);

}  // namespace velmorin::copier
