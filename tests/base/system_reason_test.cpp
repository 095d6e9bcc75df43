// Chinese reasons before the system's own text, for the errors users meet most; the tables
// of both systems are checked on every host.
#include "base/system_reason.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/error.hpp"

namespace velmorin {
namespace {

TEST(SystemReason, CommonErrnoValuesHaveAChineseReason) {
  // The last two rows expect an empty reason: a code without a Chinese text gives an empty string,
  // which withReason then takes as "system text only".
  const std::pair<int, std::string_view> cases[] = {
      {ENOENT, "文件或文件夹不存在"},
      {ENOTDIR, "路径不存在"},
      {EACCES, "拒绝访问"},
      {EPERM, "拒绝访问"},
      {EBUSY, "文件正被另一个程序使用"},
      {ETXTBSY, "文件正被另一个程序使用"},
      {ENOSPC, "磁盘空间不足"},
      {EROFS, "磁盘或文件系统为只读"},
      {ENAMETOOLONG, "文件名或路径太长"},
      {ETIMEDOUT, "操作超时"},
      {EMFILE, "打开的文件过多"},
      {ENFILE, "打开的文件过多"},
      {EINVAL, ""},
      {0, ""},
  };
  for (const auto& [err, reason] : cases) EXPECT_EQ(errnoReason(err), reason) << err;
}

TEST(SystemReason, CommonWindowsCodesHaveAChineseReason) {
  // Plain numbers instead of the names from the Windows headers, so the table also builds where
  // those headers do not exist.
  const std::pair<uint32_t, std::string_view> cases[] = {
      {2, "文件不存在"},
      {3, "路径不存在"},
      {4, "打开的文件过多"},
      {5, "拒绝访问"},
      {19, "磁盘或文件系统为只读"},
      {32, "文件正被另一个程序使用"},
      {33, "文件正被另一个程序使用"},
      {39, "磁盘空间不足"},
      {112, "磁盘空间不足"},
      {206, "文件名或路径太长"},
      {1460, "操作超时"},
      {12002, "操作超时"},
      {123, ""},
      {87, ""},
  };
  for (const auto& [code, reason] : cases) EXPECT_EQ(windowsReason(code), reason) << code;
}

TEST(SystemReason, TheSystemsTextFollowsInParentheses) {
  EXPECT_EQ(withReason("拒绝访问", "Access denied"), "拒绝访问 (Access denied)");
  EXPECT_EQ(withReason("", "Invalid name"), "Invalid name");
  EXPECT_EQ(withReason("拒绝访问", ""), "拒绝访问");
  // A system that speaks Chinese already is not repeated.
  EXPECT_EQ(withReason("拒绝访问", "拒绝访问"), "拒绝访问");
}

TEST(SystemReason, SystemErrorsCarryTheReasonAndTheSystemsText) {
  // The system's wording differs between platforms, so only the frame around it is compared: the
  // prefix, the reason and the closing parenthesis.
  const std::string text = sysError("rename tmp", EACCES).message();
  EXPECT_TRUE(text.starts_with("rename tmp: 拒绝访问 (")) << text;
  EXPECT_TRUE(text.ends_with(")")) << text;
  // Longer than the frame with empty parentheses, which proves that some system text stands
  // between them.
  EXPECT_GT(text.size(), std::string_view("rename tmp: 拒绝访问 ()").size()) << text;
  // EINVAL has an empty reason in the errno table, so the message must carry the system's text
  // without the parenthesized form.
  const std::string other = sysError("x", EINVAL).message();
  EXPECT_EQ(other.find("("), std::string::npos) << other;
}

}  // namespace
}  // namespace velmorin
