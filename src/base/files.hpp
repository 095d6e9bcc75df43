#pragma once
// The file operations of the program's own files (the task and settings files, the
// instance files, the icons), with texts in the usual "<op> <path>: <reason>" shape. One
// implementation per platform (linux/, windows/); paths are UTF-8.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace velmorin::base {

// The identity of "the file does not exist" errors, whatever their text.
const Error& errNotExist();
// An error of that identity, in the system's own words for it.
Error notExistError(std::string message);
// The identity of "<op> <path>: not a regular file": a FIFO, socket or device (or, where
// links are not followed, a link) was found where a file was expected. Nothing is read
// from it or written into it, and it is left in place.
const Error& errNotRegular();

// Creates `dir` and any missing parents with mode 0755. Leaves the folders it made.
Status makeDirs(const std::string& dir);

// Makes `dir` itself private to its owner (Linux: mode 0700, also when it was made earlier
// with wider rights; the files in it keep theirs). Nothing on Windows, where the user's own
// data folder is private already.
Status makePrivate(const std::string& dir);

// A file open for reading from its start, or at any place. On Linux opening and reading
// never wait on a FIFO or a device: only regular files are opened.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Up to `cap` bytes into buf; 0 at the end of the file.
  virtual Result<size_t> read(char* buf, size_t cap) = 0;
  // Up to `cap` bytes from `offset` on into buf; 0 at or past the end of the file. Where
  // read() goes on from afterwards is not told.
  virtual Result<size_t> readAt(char* buf, size_t cap, uint64_t offset) = 0;
  // The size of the file as it is now.
  virtual Result<uint64_t> size() = 0;
};
// Fails with an error that is(errNotExist()) when there is no such file. On Linux one that
// is(errNotRegular()) when `path` (a link is followed) is a FIFO, socket or device; a folder
// is a plain error ("Is a directory").
Result<std::unique_ptr<FileReader>> openForReading(const std::string& path);
Result<std::string> readWholeFile(const std::string& path);

// Writes the pieces one after another into `path`, created with mode 0644 or truncated.
// On failure the file may hold part of the pieces. On Linux never through a link and never
// into anything but a regular file: a link, FIFO, socket or device at `path` fails the
// write at once (errNotRegular()) and stays as it was.
Status writeFile(const std::string& path, std::span<const std::string_view> pieces);

// Adds `data` at the end of `path`, which is created with mode 0644 when missing, in one
// write where the system allows. On failure the file may end with part of `data` (a reader
// of appended lines must pass over a torn last line). The same rules as writeFile: never
// through a link, never into anything but a regular file.
Status appendFile(const std::string& path, std::string_view data);

// Renames `from` to `to`, replacing `to`. On failure both stay as they were, and the text
// reads "<what>: <reason>" ("rename <from> <to>" without `what`).
Status renameReplace(const std::string& from, const std::string& to);
Status renameReplace(const std::string& from, const std::string& to, std::string_view what);

// The temporary that `path` is replaced through: "<path>.tmp", in the same folder.
std::string temporaryOf(const std::string& path);

struct ReplaceOptions {
  // The start of a failed rename's text, "<renameWhat>: <reason>"; empty for
  // "rename <temporary> <path>".
  std::string renameWhat = {};
  // Whether a failed write or rename leaves the temporary behind. Otherwise it is removed
  // when it is a regular file (anything else there was not made by the writer).
  bool keepTemporary = false;
};

// Replaces `path` as a whole or not at all (QSaveFile's contract): `write` fills the
// temporary named by its argument, which then takes `path`'s place by a rename, so that a
// reader finds the old content or the new, never a part. Nothing is forced to stable
// storage. The error is write's own, or the rename's.
Status replaceFile(const std::string& path,
                   const std::function<Status(const std::string& temporary)>& write,
                   const ReplaceOptions& options = {});
// The same with the pieces, one after another, written by writeFile.
Status replaceFile(const std::string& path, std::span<const std::string_view> pieces,
                   const ReplaceOptions& options = {});

// The identity of "the name is taken" errors.
const Error& errExists();
// Renames `from` to `to` unless something is at `to`: then fails with an error that
// is(errExists()). On failure both stay as they were.
Status renameNoReplace(const std::string& from, const std::string& to);

// The names in `dir` ("." and ".." left out), in no particular order.
Result<std::vector<std::string>> listNames(const std::string& dir);

// Deletes the file at `path`; a link is deleted, not what it points to.
Status removeFile(const std::string& path);

// Deletes `path` when it is a regular file; a link, folder or device there stays. Whether
// anything was deleted is not told.
void removeIfRegular(const std::string& path);

}  // namespace velmorin::base
