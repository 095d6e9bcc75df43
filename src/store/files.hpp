#pragma once
// The few file operations the stores need, with texts in the usual "<op> <path>: <reason>"
// shape. One implementation per platform (linux/, windows/); paths are UTF-8.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.hpp"

namespace velmorin::store {

// The identity of "the file does not exist" errors, whatever their text.
const Error& errNotExist();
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

// A file open for reading from its start. On Linux opening and reading never wait on a
// FIFO or a device: only regular files are opened.
class FileReader {
 public:
  virtual ~FileReader() = default;
  // Up to `cap` bytes into buf; 0 at the end of the file.
  virtual Result<size_t> read(char* buf, size_t cap) = 0;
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

// Renames `from` to `to`, replacing `to`. On failure both stay as they were.
Status renameReplace(const std::string& from, const std::string& to);

// The identity of "the name is taken" errors.
const Error& errExists();
// Renames `from` to `to` unless something is at `to`: then fails with an error that
// is(errExists()). On failure both stay as they were.
Status renameNoReplace(const std::string& from, const std::string& to);

// The names in `dir` ("." and ".." left out), in no particular order.
Result<std::vector<std::string>> listNames(const std::string& dir);

// Deletes the file at `path`; a link is deleted, not what it points to.
Status removeFile(const std::string& path);

// `dir` joined with `name` by the platform's separator.
std::string joinPath(const std::string& dir, std::string_view name);

}  // namespace velmorin::store
