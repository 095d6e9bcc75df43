#pragma once
// folderTree holds open the folders below one of a run's two folders without ever
// following a symbolic link below it: on the target side it also makes them, and a link
// standing where a folder is expected stops that path with errLinkInTarget(); on the source
// side a link there (a folder swapped for one since the scan) stops it with
// "源文件在复制过程中被修改". So nothing a run reads or writes, a copy back included, can
// land outside its folders. The folder itself is the user's choice and is opened as named,
// links included.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "copier/temp_file.hpp"

namespace velmorin::copier {

// "目标路径包含符号链接"; recognise it with err.is(errLinkInTarget()).
const Error& errLinkInTarget();

class folderTree {
 public:
  explicit folderTree(std::string root, TempSide side = TempSide::target)
      : root_(std::move(root)), side_(side) {}
  ~folderTree();
  folderTree(const folderTree&) = delete;
  folderTree& operator=(const folderTree&) = delete;

  // Makes the folder at rel ("/"-separated, below the root; "" is the root), whose parent
  // must already be there; an existing folder is fine. The root is made with every
  // missing parent. Target side only. Fails with errLinkInTarget() when a link stands
  // anywhere on the way, or with "mkdir <path>: <reason>".
  Status makeDir(std::string_view rel);

  // An open descriptor of the folder at rel, owned by the tree and valid until the next
  // call (on Windows, where files are reached by their whole path, 0 once every folder on
  // the way has been checked). The folders of the last path asked for stay open, so files
  // of one folder cost no lookup of their folder. Fails with the side's link error or
  // "open <path>: <reason>". A missing target root is made again; a missing source root is
  // an error.
  Result<int> openDir(std::string_view rel);

  const std::string& root() const { return root_; }

  // Whether makeDir made the folder at rel itself (it was not there before): such a folder
  // holds nothing this run did not put there, so a file's target in it needs no look.
  // Where the system cannot tell, always false.
  bool made(std::string_view rel) const { return made_.find(rel) != made_.end(); }

 private:
  Status openRoot();
  // Keeps the open path up to the longest common prefix with rel, then opens the rest.
  // With make, missing folders are made on the way.
  Result<int> walkTo(std::string_view rel, bool make);
  // How many open levels, the root included, rel's leading folders match; pos is left at
  // the first element of rel past them.
  size_t sharedLevels(std::string_view rel, size_t& pos) const;
  Error errorAt(std::string_view op, std::string_view rel, int err) const;
  // What a link where a folder belongs means on this side.
  Error linkError() const;

  std::string root_;
  TempSide side_;
  struct Level {
    std::string name;
    int fd;
  };
  std::vector<Level> open_;  // open_[0] is the root (empty name), then one per folder
  std::set<std::string, std::less<>> made_;  // relative paths of the folders made here
};

}  // namespace velmorin::copier
