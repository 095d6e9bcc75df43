/*
 * Maps errno values and Windows error codes onto one shared set of phrases, so the same trouble
 * reads alike on both systems. Either lookup gives a view of a constant, which stays valid for the
 * whole run, or an empty view. withReason takes that view with the system's own text and treats an
 * empty one as "no phrase known".
 */
#include "base/system_reason.hpp"

#include <cerrno>

namespace velmorin {
namespace {

// ENOENT does not tell a missing file from a missing folder, so this wording covers both; Windows
// has a code for each.
constexpr std::string_view kNotFound = "文件或文件夹不存在";
constexpr std::string_view kFileNotFound = "文件不存在";
constexpr std::string_view kPathNotFound = "路径不存在";
constexpr std::string_view kAccessDenied = "拒绝访问";
constexpr std::string_view kInUse = "文件正被另一个程序使用";
constexpr std::string_view kDiskFull = "磁盘空间不足";
constexpr std::string_view kReadOnly = "磁盘或文件系统为只读";
constexpr std::string_view kNameTooLong = "文件名或路径太长";
constexpr std::string_view kTimedOut = "操作超时";
constexpr std::string_view kTooManyOpen = "打开的文件过多";

}  // namespace

std::string_view errnoReason(int err) {
  switch (err) {
    case ENOENT:
      return kNotFound;
    // Some element used as a folder is not one, so the path cannot lead anywhere.
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case EBUSY:
    case ETXTBSY:
      return kInUse;
    case ENOSPC:
#ifdef EDQUOT
    // A used-up quota is reported like a full disk; the guard is for C libraries that lack the
    // constant.
    case EDQUOT:
#endif
      return kDiskFull;
    case EROFS:
      return kReadOnly;
    case ENAMETOOLONG:
      return kNameTooLong;
    case ETIMEDOUT:
      return kTimedOut;
    case EMFILE:
    case ENFILE:
      return kTooManyOpen;
    default:
      return {};
  }
}

std::string_view windowsReason(uint32_t code) {
  switch (code) {
    case 2:  // ERROR_FILE_NOT_FOUND
      return kFileNotFound;
    case 3:  // ERROR_PATH_NOT_FOUND
      return kPathNotFound;
    case 4:  // ERROR_TOO_MANY_OPEN_FILES
      return kTooManyOpen;
    case 5:  // ERROR_ACCESS_DENIED
      return kAccessDenied;
    case 19:  // ERROR_WRITE_PROTECT
      return kReadOnly;
    case 32:  // ERROR_SHARING_VIOLATION
    case 33:  // ERROR_LOCK_VIOLATION
      return kInUse;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
      return kDiskFull;
    case 121:    // ERROR_SEM_TIMEOUT
    case 258:    // WAIT_TIMEOUT
    case 1460:   // ERROR_TIMEOUT
    case 12002:  // ERROR_WINHTTP_TIMEOUT
      return kTimedOut;
    case 206:  // ERROR_FILENAME_EXCED_RANGE
      return kNameTooLong;
    default:
      return {};
  }
}

std::string withReason(std::string_view reason, std::string_view systemText) {
  if (reason.empty()) return std::string(systemText);
  std::string out(reason);
  // Equal texts are not repeated in the parentheses.
  if (!systemText.empty() && systemText != reason) {
    out += " (";
    out += systemText;
    out += ')';
  }
  return out;
}

}  // namespace velmorin
