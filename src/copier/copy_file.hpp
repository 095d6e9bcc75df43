#pragma once
// copyFileSafe: a target is only ever replaced by a complete copy carrying the given
// modification time. The data goes to the target's name + ".velmorin-tmp" in the target's
// own folder, which then takes the target's name in one rename.
#include <string>
#include <string_view>

#include "copier/ctx_reader.hpp"
#include "copier/run_context.hpp"
#include "model/moment.hpp"

namespace velmorin::copier {

inline constexpr std::string_view TmpSuffix = ".velmorin-tmp";

// Copies src to dst, gives the copy modTime as access and modification time, and moves it
// into place: a regular file at dst is replaced by the rename itself, an empty folder is
// removed first. Never looks at the paused flag. On failure the temporary file is gone and
// dst is as it was; the error is the system's own (the cancellation error on cancel), or
// "chtimes tmp: ", "remove dst: ", "rename tmp: " followed by it.
Status copyFileSafe(const RunContext& ctx, const std::string& src, const std::string& dst,
                    const model::Moment& modTime, const ByteFunc& onBytes);

}  // namespace velmorin::copier
