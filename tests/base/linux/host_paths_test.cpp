// The host's path rules on Linux: POSIX. The rules themselves are tested, on every host, in
// paths_test.cpp; here only that a call naming none gets these.
#include <gtest/gtest.h>

#include "base/paths.hpp"

namespace velmorin::base {
namespace {

TEST(HostPaths, AreThePosixRules) {
  EXPECT_EQ(hostPathRules, PathRules::posix);
  for (const char* p : {"C:/Data//x/../sub/", "C:\\x", "/home/u/Photos/", "/", "/T/ä"}) {
    EXPECT_EQ(cleanPath(p), cleanPath(p, PathRules::posix)) << p;
    EXPECT_EQ(isAbsPath(p), isAbsPath(p, PathRules::posix)) << p;
    EXPECT_EQ(baseName(p), baseName(p, PathRules::posix)) << p;
    EXPECT_EQ(pathKey(p), pathKey(p, PathRules::posix)) << p;
    EXPECT_EQ(joinPath(p, "a\\b"), joinPath(p, "a\\b", PathRules::posix)) << p;
  }
}

}  // namespace
}  // namespace velmorin::base
