#pragma once
// Opening only regular files on Linux, without ever waiting on what is there: a FIFO,
// socket or device where a file is expected is refused at once and left in place.
#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/linux/fd.hpp"

namespace velmorin::base {

enum class Links { follow, refuse };

// open(2) of `path` with `flags` (O_CREAT makes `mode`), returned only when it is open on a
// regular file; nothing is left open otherwise. Errors read "<op> <path>: <reason>": with
// the identity of errNotExist() when there is no such file, of errNotRegular() for a FIFO,
// socket or device (or a link, with Links::refuse), and "Is a directory" for a folder.
Result<Fd> openRegular(const std::string& path, int flags, mode_t mode, Links links,
                       std::string_view op);

}  // namespace velmorin::base
