// Small parts of the bridge: the token comparison and the page files' content types.
#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge_guard.hpp"
#include "bridge/page_files.hpp"

namespace velmorin::bridge {
namespace {

TEST(SameToken, ComparesWholeTexts) {
  std::string t(64, 'a');
  EXPECT_TRUE(sameToken(t, t));
  EXPECT_FALSE(sameToken(std::string(63, 'a'), t));
  EXPECT_FALSE(sameToken(t + "a", t));
  EXPECT_FALSE(sameToken(std::string(63, 'a') + "b", t));
  EXPECT_FALSE(sameToken("", ""));
}

TEST(PageFiles, ContentTypes) {
  EXPECT_EQ(contentTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(contentTypeFor("assets/index-1a2b.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeFor("assets/index.css"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("static/images/ad_server.jpg"), "image/jpeg");
  EXPECT_EQ(contentTypeFor("assets/font.woff2"), "font/woff2");
  EXPECT_EQ(contentTypeFor("LICENSE"), "application/octet-stream");
  EXPECT_EQ(contentTypeFor("a.b/noext"), "application/octet-stream");
}

TEST(PageFiles, TheBuildEmbedsAnIndex) {
  auto files = embeddedPageFiles();
  auto index = findPageFile(files, "index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_NE(index->data.find("<html"), std::string_view::npos);
}

}  // namespace
}  // namespace velmorin::bridge
