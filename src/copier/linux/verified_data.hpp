#pragma once
// copyVerifiedData: the data of a verified copy on Linux. The source's bytes are hashed as
// they are copied, and the copy's bytes are read back from the disk (readyForReadBack) and
// hashed again. A file of more than a few pieces is copied by the kernel while helper
// threads hash the source and read back each written segment (16 MiB) as soon as the disk
// has it, each segment with a digest of its own, so that the check costs about the time
// the disk takes to write and read rather than that of hashing the file twice in a row.
#include <cstdint>
#include <string>

#include "copier/ctx_reader.hpp"

namespace velmorin::copier::linuxfs {

// Copies the source (its size as opened; 0: read to its end) into out from its start,
// counting what moved into `moved`, and tells in `same` whether what the disk gave back
// equals what the source gave. On failure the error is the copy's (the cancellation error
// on cancel), or the read-back's "read <path>: ..." or "write <path>: ..."; `same` is then
// meaningless.
Status copyVerifiedData(ctxReader& in, int out, const std::string& outPath, int64_t size,
                        int64_t& moved, bool& same);

}  // namespace velmorin::copier::linuxfs
