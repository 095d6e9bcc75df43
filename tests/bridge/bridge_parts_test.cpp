// Small parts of the bridge: the token comparison, the depth scan and the page files'
// content types, and the icon served for the browser's tab.
#include <gtest/gtest.h>

#include <string>

#include "bridge/body_budget.hpp"
#include "bridge/bridge_guard.hpp"
#include "bridge/json_depth.hpp"
#include "bridge/page_files.hpp"
#include "bridge/routes.hpp"

namespace velmorin::bridge {
namespace {

// The wrong texts differ from t by one character at the end, in length or in value, so a
// comparison that stops early or ignores length fails here. Two empty texts are equal as strings
// and still must not match, so an absent token can't pass by meeting an empty one.
TEST(SameToken, ComparesWholeTexts) {
  std::string t(64, 'a');
  EXPECT_TRUE(sameToken(t, t));
  EXPECT_FALSE(sameToken(std::string(63, 'a'), t));
  EXPECT_FALSE(sameToken(t + "a", t));
  EXPECT_FALSE(sameToken(std::string(63, 'a') + "b", t));
  EXPECT_FALSE(sameToken("", ""));
}

// One text and whether its nesting stays within three levels, the limit the loop below passes.
struct DepthCase {
  const char* name;
  std::string text;
  bool within;
};

TEST(NestsWithin, CountsBracketsOutsideStrings) {
  const DepthCase cases[] = {
      {"flat", "[1,2,3]", true},
      {"three_levels", "[[[1]]]", true},
      {"four_levels", "[[[[1]]]]", false},
      {"objects_count", R"({"a":{"b":{"c":{}}}})", false},
      {"closed_before_deeper", "[[[1]]],[[[2]]]", true},
      {"brackets_in_a_string", R"(["[[[[[["])", true},
      {"escaped_quote_keeps_the_string", R"(["\"[[[[["])", true},
      {"escaped_backslash_ends_it", R"(["\\",[[[1]]]])", false},
      {"stray_closers_do_not_go_below_zero", "]]]][[[[1", false},
      {"empty", "", true},
  };
  // The count is of open brackets at one time, not of all brackets: "[[[1]]],[[[2]]]" goes 3, 0, 3
  // and passes. Stray closers must leave it at 0: were "]]]][[[[1" counted down to -4, its four
  // openers would end at 0 and slip under the limit.
  for (const auto& c : cases) EXPECT_EQ(nestsWithin(c.text, 3), c.within) << c.name;
  // Without a second argument the limit is 64 levels. The brackets are never closed, so the scan
  // judges depth alone and leaves malformed JSON to others.
  EXPECT_TRUE(nestsWithin(std::string(64, '[')));
  EXPECT_FALSE(nestsWithin(std::string(65, '[')));
}

// The path is cut at the first '?' and not decoded, so "/%61pi/events" stays as sent. An API path
// is "/api" itself or something below "/api/"; a bare prefix test would also claim "/apix".
TEST(RequestPath, IsTheTargetBeforeItsQuery) {
  EXPECT_EQ(requestPath("/?token=abc"), "/");
  EXPECT_EQ(requestPath("/api/events"), "/api/events");
  EXPECT_EQ(requestPath("/api/call/X?y#z"), "/api/call/X");
  EXPECT_EQ(requestPath("/%61pi/events"), "/%61pi/events");
  EXPECT_TRUE(isApiPath("/api"));
  EXPECT_TRUE(isApiPath("/api/x"));
  EXPECT_FALSE(isApiPath("/apix"));
  EXPECT_FALSE(isApiPath("/assets/api/x"));
}

TEST(RouteFor, DecidesFromTheRequestLineAlone) {
  using boost::beast::http::verb;
  struct Case {
    const char* name;
    verb method;
    std::string_view path;
    bool folderListing;
    Route route;
  };
  const Case cases[] = {
      {"call", verb::post, "/api/call/ListTasks", false, Route::Call},
      {"call_needs_a_name", verb::post, "/api/call/", false, Route::NotFound},
      {"call_name_is_a_word", verb::post, "/api/call/a.b", false, Route::NotFound},
      {"call_is_a_post", verb::get, "/api/call/ListTasks", false, Route::Page},
      {"events", verb::get, "/api/events", false, Route::Events},
      {"events_are_a_get", verb::post, "/api/events", false, Route::NotFound},
      {"watch", verb::post, "/api/events/watch", false, Route::Watch},
      {"watch_is_a_post", verb::get, "/api/events/watch", false, Route::Page},
      {"folder_list_offered", verb::post, "/api/fs/list", true, Route::FolderList},
      {"folder_list_not_offered", verb::post, "/api/fs/list", false, Route::NotFound},
      {"shell_info", verb::get, "/api/shell/info", false, Route::ShellInfo},
      {"show", verb::post, "/api/shell/show", false, Route::Show},
      {"page", verb::get, "/assets/x.js", false, Route::Page},
      {"post_to_a_page", verb::post, "/x", false, Route::NotFound},
      {"other_method", verb::put, "/api/call/ListTasks", false, Route::NotFound},
  };
  for (const auto& c : cases)
    EXPECT_EQ(routeFor(c.method, c.path, c.folderListing), c.route) << c.name;
  EXPECT_TRUE(readsBody(Route::Call));
  EXPECT_TRUE(readsBody(Route::FolderList));
  EXPECT_TRUE(readsBody(Route::Show));
  EXPECT_TRUE(readsBody(Route::Watch));
  for (auto r : {Route::Events, Route::ShellInfo, Route::Page, Route::NotFound})
    EXPECT_FALSE(readsBody(r));
}

TEST(BodyBudget, TakesOnlyWhatFits) {
  BodyBudget budget(100);
  EXPECT_TRUE(budget.Take(60));
  // 60 + 41 is 101, over the budget of 100. A refused Take must leave the count at 60, so that the
  // 40 below still fits exactly.
  EXPECT_FALSE(budget.Take(41));
  EXPECT_EQ(budget.inUse(), 60u);
  EXPECT_TRUE(budget.Take(40));
  EXPECT_FALSE(budget.Take(1));
  budget.Give(60);
  EXPECT_TRUE(budget.Take(60));
  // With 100 in use, adding SIZE_MAX wraps round to 99, so a check of the form used + n <= limit
  // would wrongly accept it.
  EXPECT_FALSE(budget.Take(SIZE_MAX));
  budget.Give(1000);  // more than taken leaves nothing, never less
  EXPECT_EQ(budget.inUse(), 0u);
}

TEST(PageFiles, ContentTypes) {
  EXPECT_EQ(contentTypeFor("index.html"), "text/html; charset=utf-8");
  // The extension is matched without regard to case.
  EXPECT_EQ(contentTypeFor("assets/index-1a2b.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(contentTypeFor("assets/index.css"), "text/css; charset=utf-8");
  EXPECT_EQ(contentTypeFor("static/images/ad_server.jpg"), "image/jpeg");
  EXPECT_EQ(contentTypeFor("assets/font.woff2"), "font/woff2");
  EXPECT_EQ(contentTypeFor("LICENSE"), "application/octet-stream");
  // The dot belongs to the folder, so the file has no extension and gets the fallback type.
  EXPECT_EQ(contentTypeFor("a.b/noext"), "application/octet-stream");
}

TEST(PageFiles, TheBuildEmbedsAnIndex) {
  auto files = embeddedPageFiles();
  auto index = findPageFile(files, "index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_NE(index->data.find("<html"), std::string_view::npos);
}

TEST(PageFiles, TheProgramIconIsTheFaviconUnlessThePageBringsOne) {
  static constexpr PageFile without[] = {{"index.html", "<html>"}};
  const PageFile* icon = findPageFile(without, "favicon.ico");
  ASSERT_NE(icon, nullptr);
  // An ICO file: reserved 0, type 1 (icon), one image.
  EXPECT_EQ(icon->data.substr(0, 6), std::string_view("\0\0\1\0\1\0", 6));
  EXPECT_EQ(icon->data.size(), 766u);
  EXPECT_EQ(contentTypeFor(icon->path), "image/x-icon");

  static constexpr PageFile with[] = {{"favicon.ico", "own"}, {"index.html", "<html>"}};
  ASSERT_NE(findPageFile(with, "favicon.ico"), nullptr);
  // An icon among the page's own files wins over the built-in one.
  EXPECT_EQ(findPageFile(with, "favicon.ico")->data, "own");
  // The fallback answers to the exact path only, not to the file name in another folder.
  EXPECT_EQ(findPageFile(without, "assets/favicon.ico"), nullptr);
}

}  // namespace
}  // namespace velmorin::bridge
