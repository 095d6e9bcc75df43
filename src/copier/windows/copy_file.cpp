#include "copier/copy_file.hpp"

#include <windows.h>

#include <optional>
#include <vector>

#include "copier/digest.hpp"
#include "copier/fs.hpp"
#include "copier/progress.hpp"
#include "copier/read_back.hpp"
#include "copier/texts.hpp"
#include "copier/timed_piece.hpp"
#include "copier/windows/held_temp.hpp"
#include "copier/windows/win_file.hpp"

namespace velmorin::copier {
namespace {

int lastError() { return static_cast<int>(GetLastError()); }

int64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& i) {
  return static_cast<int64_t>((static_cast<uint64_t>(i.nFileSizeHigh) << 32) | i.nFileSizeLow);
}

bool sameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Copies to the end of the source in pieces sized by timedPiece, adding every piece to
// `hash` when there is one. A file of one piece uses the buffer on the stack and never
// reads the clock; a larger one gets a buffer grown with its pieces.
Status copyData(ctxReader& in, HANDLE out, const std::string& outPath, int64_t size, int64_t& moved,
                digest* hash) {
  char small[kChunkSize];
  std::vector<char> large;
  const bool timed = size > static_cast<int64_t>(kChunkSize);
  timedPiece piece(timed ? steadyNanos() : 0);
  while (true) {
    std::span<char> buf(small, sizeof small);
    if (piece.size() > sizeof small) {
      if (large.size() < piece.size()) large.resize(piece.size());
      buf = std::span<char>(large.data(), piece.size());
    }
    auto n = in.read(buf);
    if (!n) return fail(std::move(n.error()));
    if (*n == 0) return {};
    if (hash) hash->add(buf.data(), *n);
    DWORD written = 0;
    if (!WriteFile(out, buf.data(), static_cast<DWORD>(*n), &written, nullptr) || written != *n) {
      return fail(pathError("write", outPath, lastError()));
    }
    moved += static_cast<int64_t>(*n);
    if (timed) piece.moved(steadyNanos());
  }
}

// Adds the file at `wide` to d as the disk holds it: read through a handle that passes the
// cache by, into a buffer aligned for it (whole pages, which every sector size divides).
Status hashFromDisk(const RunContext& ctx, const std::wstring& wide, std::string_view path,
                    digest& d) {
  winfs::Handle in(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.ok()) return fail(pathError("open", path, lastError()));
  constexpr DWORD kPiece = 1 << 20;
  void* buf = VirtualAlloc(nullptr, kPiece, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (buf == nullptr) return fail(pathError("read", path, lastError()));
  Status st;
  for (;;) {
    if (auto err = ctx.Err()) {
      st = fail(std::move(*err));
      break;
    }
    DWORD n = 0;
    if (!ReadFile(in.get(), buf, kPiece, &n, nullptr)) {
      if (GetLastError() != ERROR_HANDLE_EOF) st = fail(pathError("read", path, lastError()));
      break;
    }
    if (n == 0) break;
    d.add(buf, n);
  }
  VirtualFree(buf, 0, MEM_RELEASE);
  return st;
}

}  // namespace

Status copyFileAt(const RunContext& ctx, const FileAt& src, bool followSrcLinks, const FileAt& dst,
                  const model::Moment& modTime, const ByteFunc& onBytes, const CopyTerms& terms) {
  auto srcWide = winfs::widePath("open", src.path);
  if (!srcWide) return fail(std::move(srcWide.error()));
  // Others may go on reading, writing or renaming the source: a change is caught below.
  const DWORD inFlags =
      FILE_FLAG_SEQUENTIAL_SCAN | (followSrcLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  winfs::Handle in(CreateFileW(srcWide->c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, inFlags, nullptr));
  if (!in.ok()) return fail(pathError("open", src.path, lastError()));
  BY_HANDLE_FILE_INFORMATION before;
  if (!GetFileInformationByHandle(in.get(), &before)) {
    return fail(pathError("stat", src.path, lastError()));
  }
  if (!followSrcLinks && (before.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // Only links are refused; a reparse point of another kind (a cloud placeholder, a
    // deduplicated file) is read through the file system like any file.
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(in.get(), FileAttributeTagInfo, &tag, sizeof tag)) {
      return fail(pathError("stat", src.path, lastError()));
    }
    if (winfs::isLink(tag.FileAttributes, tag.ReparseTag)) {
      std::string text(texts::NotRegular);
      text += src.path;
      return fail(std::move(text));
    }
    in.close();
    in = winfs::Handle(CreateFileW(srcWide->c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.ok()) return fail(pathError("open", src.path, lastError()));
    if (!GetFileInformationByHandle(in.get(), &before)) {
      return fail(pathError("stat", src.path, lastError()));
    }
  }
  // A folder, a device or a pipe is no file to copy.
  if ((before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      GetFileType(in.get()) != FILE_TYPE_DISK) {
    std::string text(texts::NotRegular);
    text += src.path;
    return fail(std::move(text));
  }
  // Another file than the one scanned (replaced, or written to since) is not copied under
  // the scanned file's name and time.
  if (terms.scannedSize >= 0 && sizeOf(before) != terms.scannedSize) {
    return fail(std::string(texts::SourceChanged));
  }

  std::string tmpPath;
  tmpPath.reserve(dst.path.size() + TmpSuffix.size());
  tmpPath += dst.path;
  tmpPath += TmpSuffix;
  auto dstWide = winfs::widePath("open", dst.path);
  if (!dstWide) return fail(std::move(dstWide.error()));
  std::wstring tmpWide = *dstWide;
  tmpWide.append(TmpSuffix.begin(), TmpSuffix.end());

  winfs::Handle out(winfs::createHeldTemp(tmpWide, terms.side));
  if (!out.ok()) {
    if (GetLastError() == ERROR_SHARING_VIOLATION) return fail(std::string(texts::TempHeld));
    return fail(pathError("open", tmpPath, lastError()));
  }
  // Deleted through the copy's own handle while it still holds it, or by name once it is
  // closed (nobody else could have opened it in between: it was shared with no one).
  auto discard = [&](Error e) {
    if (out.ok()) {
      FILE_DISPOSITION_INFO gone{TRUE};
      if (!SetFileInformationByHandle(out.get(), FileDispositionInfo, &gone, sizeof gone)) {
        out.close();
        DeleteFileW(tmpWide.c_str());
      }
      out.close();
    } else {
      DeleteFileW(tmpWide.c_str());
    }
    return fail(std::move(e));
  };

  ctxReader reader{ctx, in.get(), onBytes, src.path};
  int64_t moved = 0;
  std::optional<digest> sourceHash;
  if (terms.verify) sourceHash.emplace();
  if (auto st = copyData(reader, out.get(), tmpPath, sizeOf(before), moved,
                         sourceHash ? &*sourceHash : nullptr);
      !st) {
    return discard(std::move(st.error()));
  }
  // A source written to while it was read would leave a copy mixing old and new content.
  BY_HANDLE_FILE_INFORMATION after;
  if (!GetFileInformationByHandle(in.get(), &after)) {
    return discard(pathError("stat", src.path, lastError()));
  }
  if (sizeOf(after) != sizeOf(before) || moved != sizeOf(before) ||
      !sameTime(before.ftLastWriteTime, after.ftLastWriteTime)) {
    return discard(Error(std::string(texts::SourceChanged)));
  }

  // Set on the open file after the last write, which from then on leaves the times alone.
  // The temporary's mark goes with the same call: the finished file is a plain one.
  const FILETIME t = winfs::fileTimeOf(modTime);
  FILE_BASIC_INFO basic{};
  basic.LastAccessTime.LowPart = t.dwLowDateTime;
  basic.LastAccessTime.HighPart = static_cast<LONG>(t.dwHighDateTime);
  basic.LastWriteTime = basic.LastAccessTime;
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(out.get(), FileBasicInfo, &basic, sizeof basic)) {
    return discard(Error::wrap("chtimes tmp: ", pathError("chtimes", tmpPath, lastError())));
  }
  if (terms.verify) {
    if (auto st = readyForReadBack(out.get(), tmpPath, 0, moved); !st) {
      return discard(std::move(st.error()));
    }
  }
  if (!out.close()) return discard(pathError("close", tmpPath, lastError()));
  // A verified copy is read back before the move, so a copy that differs never replaces
  // the target: the old one stays, as after any other failure.
  if (sourceHash) {
    digest back;
    if (auto st = hashFromDisk(ctx, tmpWide, tmpPath, back); !st) {
      return discard(std::move(st.error()));
    }
    if (back.finish() != sourceHash->finish()) {
      return discard(Error(std::string(texts::VerifyMismatch)));
    }
  }

  // A file at dst is replaced by the move in one step, so there is never a moment without
  // a target; a read-only one has to be made writable first, and a folder of that name has
  // to go. Between the close and the move the temporary is unheld: another writer may take
  // it for a leftover and delete it (the move then fails), but never move or write into it,
  // and a temporary made meanwhile under the name is held and so cannot be moved here.
  constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING;
  if (MoveFileExW(tmpWide.c_str(), dstWide->c_str(), kMove)) return {};
  DWORD err = GetLastError();
  const DWORD attrs = GetFileAttributesW(dstWide->c_str());
  const bool plainDir = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) &&
                        !(attrs & FILE_ATTRIBUTE_REPARSE_POINT);
  if (plainDir) {
    if (!RemoveDirectoryW(dstWide->c_str())) {
      return discard(Error::wrap("remove dst: ", pathError("remove", dst.path, lastError())));
    }
    if (MoveFileExW(tmpWide.c_str(), dstWide->c_str(), kMove)) return {};
    err = GetLastError();
  } else if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
    if (!SetFileAttributesW(dstWide->c_str(), attrs & ~FILE_ATTRIBUTE_READONLY)) {
      return discard(Error::wrap("remove dst: ", pathError("remove", dst.path, lastError())));
    }
    if (MoveFileExW(tmpWide.c_str(), dstWide->c_str(), kMove)) return {};
    err = GetLastError();
    SetFileAttributesW(dstWide->c_str(), attrs);  // the old target stays as it was
  }
  return discard(Error::wrap(
      "rename tmp: ",
      pathError("rename", tmpPath + " " + std::string(dst.path), static_cast<int>(err))));
}

Status copyFileSafe(const RunContext& ctx, const std::string& src, const std::string& dst,
                    const model::Moment& modTime, const ByteFunc& onBytes) {
  const FileAt from{kWholePath, src.c_str(), src};
  const FileAt to{kWholePath, dst.c_str(), dst};
  return copyFileAt(ctx, from, true, to, modTime, onBytes);
}

}  // namespace velmorin::copier
