#pragma once
// copyFileSafe: a target is only ever replaced by a complete, unchanged copy of a regular
// source file, carrying the source's modification time and permission bits. The data goes
// to the target's name + ".velmorin-tmp" in the target's own folder, which then takes the
// target's name in one rename.
#include <cstdint>
#include <string>
#include <string_view>

#include "copier/ctx_reader.hpp"
#include "copier/run_context.hpp"
#include "copier/temp_file.hpp"
#include "model/moment.hpp"

namespace velmorin::copier {

// A file named by an open folder and a name in it (dir kWholePath: name is a whole path);
// path is the whole path, which names the file in error texts. The Windows build reaches
// every file by its whole path and looks only at `path`.
struct FileAt {
  int dir;
  const char* name;
  std::string_view path;
};
inline constexpr int kWholePath = -100;  // AT_FDCWD

// What a run knows of a copy beyond its two files.
struct CopyTerms {
  int64_t scannedSize = -1;          // the size the source had when scanned; -1: not known
  TempSide side = TempSide::target;  // whose folder dst lies in (a copy back writes a source)
  // The copy is read back from the disk before it takes dst's name and must equal what was
  // read from the source (BLAKE2b-256 of both); otherwise dst stays as it was.
  bool verify = false;
};

// Copies src to dst, gives the copy modTime as access and modification time and, on Linux,
// the source's permission bits (read, write, execute of user, group and others), and moves
// it into place: a regular file or a link at dst is replaced by the rename itself, an empty
// folder is removed first; on Windows a read-only file at dst is made writable first. Never
// blocks on a source that is not a regular file and never looks at the paused flag. With
// followSrcLinks false, a link at src is not opened. The temporary is the copy's own from
// its creation to its rename (see temp_file.hpp); a leftover at its name is removed first.
// On failure the temporary file is gone and dst is as it was; the error is the system's own
// (the cancellation error on cancel; errTargetFull()'s identity when the disk is full),
// "不是普通文件: " and the path, "源文件在复制过程中被修改" when the source is not the size
// it was scanned with or its size or time moved during the copy, "目标文件正在被另一个任务写入"
// when another writer holds the temporary's name, "校验失败：目标文件与源文件不一致" when a
// verified copy read back differs from its source, or "chtimes tmp: ", "remove dst: ",
// "rename tmp: " followed by the system's text.
Status copyFileAt(const RunContext& ctx, const FileAt& src, bool followSrcLinks, const FileAt& dst,
                  const model::Moment& modTime, const ByteFunc& onBytes,
                  const CopyTerms& terms = {});

// The same with two paths; links at src are followed, the folder of dst is opened as named.
Status copyFileSafe(const RunContext& ctx, const std::string& src, const std::string& dst,
                    const model::Moment& modTime, const ByteFunc& onBytes);

}  // namespace velmorin::copier
