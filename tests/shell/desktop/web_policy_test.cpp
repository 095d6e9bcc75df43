// What the web view may show and hand to the system browser, and how a native drop is
// turned into the page's event: pure rules, no display needed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/desktop/drop.hpp"
#include "shell/desktop/web_policy.hpp"

namespace velmorin::shell::desktop {
namespace {

struct UriCase {
  const char* name;
  const char* uri;
  bool expected;
};

std::string caseName(const ::testing::TestParamInfo<UriCase>& info) { return info.param.name; }

class BridgeOrigin : public ::testing::TestWithParam<UriCase> {};

TEST_P(BridgeOrigin, OnlyTheBridgesOwnOriginIsShown) {
  EXPECT_EQ(onBridgeOrigin(GetParam().uri, 4242), GetParam().expected) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeOrigin,
    ::testing::Values(UriCase{"root", "http://127.0.0.1:4242/", true},
                      UriCase{"token_address", "http://127.0.0.1:4242/?token=abc", true},
                      UriCase{"asset", "http://127.0.0.1:4242/assets/index.js#x", true},
                      UriCase{"no_path", "http://127.0.0.1:4242", true},
                      UriCase{"scheme_case", "HTTP://127.0.0.1:4242/", true},
                      UriCase{"other_port", "http://127.0.0.1:4243/", false},
                      UriCase{"port_prefix", "http://127.0.0.1:42420/", false},
                      UriCase{"localhost_name", "http://localhost:4242/", false},
                      UriCase{"https", "https://127.0.0.1:4242/", false},
                      UriCase{"user_info", "http://evil@127.0.0.1:4242/", false},
                      UriCase{"host_as_user", "http://127.0.0.1:4242@evil.example/", false},
                      UriCase{"other_site", "https://example.com/", false},
                      UriCase{"about_blank", "about:blank", false},
                      UriCase{"file", "file:///etc/passwd", false},
                      UriCase{"javascript", "javascript:alert(1)", false},
                      UriCase{"space_inside", "http://127.0.0.1:4242/ x", false},
                      UriCase{"empty", "", false}),
    caseName);

class SystemBrowser : public ::testing::TestWithParam<UriCase> {};

TEST_P(SystemBrowser, OnlyWebAddressesLeaveTheWindow) {
  EXPECT_EQ(opensInSystemBrowser(GetParam().uri), GetParam().expected) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemBrowser,
    ::testing::Values(
        UriCase{"https", "https://example.com/velmorin?a=1#b", true},
        UriCase{"http", "http://example.com", true},
        UriCase{"upper_case_scheme", "HTTPS://example.com/", true},
        UriCase{"with_port", "https://example.com:8443/x", true},
        UriCase{"user_info", "https://user@example.com/", true},
        UriCase{"file", "file:///home/user/run.desktop", false},
        UriCase{"bare_path", "/usr/bin/xterm", false}, UriCase{"option_like", "--help", false},
        UriCase{"javascript", "javascript:alert(1)", false},
        UriCase{"data", "data:text/html,<b>x</b>", false},
        UriCase{"no_host", "https:///etc/passwd", false},
        UriCase{"only_user", "https://user@/", false}, UriCase{"only_port", "https://:80/", false},
        UriCase{"scheme_relative", "//example.com/", false},
        UriCase{"line_break", "https://example.com/\n--x", false}, UriCase{"empty", "", false}),
    caseName);

TEST(DropPaths, LocalFileUrisBecomePathsInOrder) {
  auto paths =
      localPaths({"file:///tmp/a%20b.txt", "https://example.com/x", "file://localhost/tmp/c",
                  "file://other-host/tmp/d", "not a uri", "file:///tmp/%E6%96%87%E4%BB%B6"});
  EXPECT_EQ(paths, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c", "/tmp/文件"}));
}

TEST(DropPaths, NothingLocalGivesNothing) {
  EXPECT_TRUE(localPaths({}).empty());
  EXPECT_TRUE(localPaths({"ftp://example.com/a"}).empty());
}

TEST(DropPoint, ViewPixelsBecomePagePixelsAtTheZoom) {
  EXPECT_DOUBLE_EQ(pagePoint(300, 120, 1.0).x, 300);
  EXPECT_DOUBLE_EQ(pagePoint(300, 120, 1.5).x, 200);
  EXPECT_DOUBLE_EQ(pagePoint(300, 120, 1.5).y, 80);
  // A zoom the view never reports is taken as none.
  EXPECT_DOUBLE_EQ(pagePoint(300, 120, 0).x, 300);
}

TEST(DropPayload, IsWhatThePagesBridgeModuleReads) {
  auto payload = nlohmann::json::parse(dropPayload({12.5, 40}, {"/tmp/a b.txt", "/tmp/文件"}));
  EXPECT_EQ(payload,
            (nlohmann::json{{"x", 12.5}, {"y", 40}, {"paths", {"/tmp/a b.txt", "/tmp/文件"}}}));
  EXPECT_EQ(std::string(kDropEvent), "shell:drop");
}

}  // namespace
}  // namespace velmorin::shell::desktop
