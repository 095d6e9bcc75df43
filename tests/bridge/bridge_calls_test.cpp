// Page calls over the bridge: each kind of answer with its status and body, the shell's
// own endpoints, the page files and the folder listing of the page's pickers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "bridge/show_request.hpp"
#include "bridge_fixture.hpp"
#include "temp_dir.hpp"

namespace velmorin::bridge::testing {
namespace {

namespace fs = std::filesystem;

// One call and the answer expected for it. A row with an empty answer leaves the body's wording
// open and pins only the status and the shape of the error.
struct CallCase {
  std::string name;
  std::string method;
  std::string body;
  int status;
  std::string answer;  // the exact response body
};

// googletest finds this overload through the argument's namespace and prints the case's name in
// failure messages instead of the object's raw bytes.
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only GetParam; TestWithParam would bring in a second Test base beside
// the one BridgeTest already has.
class CallTable : public BridgeTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallTable, AnswersExactly) {
  const auto& c = GetParam();
  auto res = Call(c.method, c.body);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  EXPECT_EQ(res->header("content-type"), "application/json; charset=utf-8");
  if (!c.answer.empty()) {
    EXPECT_EQ(res->body, c.answer);
  }
  // Parsing with exceptions off turns a broken body into a discarded value, which is no object, so
  // the expectation fails and prints the body instead of throwing.
  if (c.status != 200) {
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    EXPECT_TRUE(j.is_object() && j.contains("error") && j["error"].is_string()) << res->body;
  }
}

// The statuses separate the causes: 404 for a name that is not a method, 400 for arguments that do
// not fit, 422 for a refusal by the method itself. Null arguments become zero values, so Greet
// with two nulls answers "hello " with an empty name. The lambda makes the case name part of the
// test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Bridge, CallTable,
    ::testing::Values(
        CallCase{"result", "Echo", R"([{"a":[1,"x"]}])", 200, R"({"result":{"a":[1,"x"]}})"},
        CallCase{"no_result_is_null", "Nothing", "[]", 200, R"({"result":null})"},
        CallCase{"rejection_text_exactly", "Reject", "[]", 422,
                 R"({"error":")" + std::string(kRejection) + R"("})"},
        CallCase{"rejection_says_what_it_concerns", "RejectEntry", "[]", 422,
                 R"({"error":")" + std::string(kRejection) +
                     R"(","code":"badOptions","field":"targetDir","index":2})"},
        CallCase{"unknown_method", "NoSuchMethod", "[]", 404, R"({"error":"unknown method"})"},
        CallCase{"method_name_with_other_characters", "Get-Version", "[]", 404, ""},
        CallCase{"typed_arguments", "Greet", R"(["Li",true])", 200, R"({"result":"HELLO Li"})"},
        CallCase{"null_is_zero_value", "Greet", R"([null,null])", 200, R"({"result":"hello "})"},
        CallCase{"wrong_type", "Greet", R"([1,true])", 400, ""},
        CallCase{"wrong_count", "Greet", R"(["Li"])", 400, ""},
        CallCase{"record_member_of_wrong_type", "Record", R"([{"count":"x"}])", 400, ""},
        CallCase{"record", "Record", R"([{"count":41}])", 200, R"({"result":42})"},
        CallCase{"arguments_not_an_array", "Echo", R"({"a":1})", 400, ""},
        CallCase{"arguments_not_json", "Echo", "[1,", 400, ""},
        CallCase{"empty_body", "Echo", "", 400, ""}),
    [](const auto& info) { return info.param.name; });

// Asked as a browser asks, compression accepted: on loopback a body goes out as it is, since
// compressing it only costs time on both ends.
constexpr std::pair<const char*, const char*> kBrowserEncodings = {"Accept-Encoding",
                                                                   "gzip, deflate, br"};

TEST_F(BridgeTest, LargeAnswersGoOutUncompressed) {
  std::string big(300 * 1024, 'k');  // about the size of a long task list
  auto res = roundTrip(port_, makeRequest("POST", "/api/call/Echo",
                                          {{"Host", host()},
                                           {"X-Velmorin-Token", kToken},
                                           {"Content-Type", "application/json"},
                                           kBrowserEncodings},
                                          "[\"" + big + "\"]"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_FALSE(res->has("content-encoding")) << res->header("content-encoding");
  EXPECT_EQ(res->header("content-type"), "application/json; charset=utf-8");
  // Compared inside EXPECT_TRUE so that a failure prints the size rather than two texts of 300 KB.
  EXPECT_TRUE(res->body == "{\"result\":\"" + big + "\"}") << res->body.size() << " bytes";
}

TEST_F(BridgeTest, ShellInfoNamesTheMode) {
  auto res = roundTrip(port_, makeRequest("GET", "/api/shell/info",
                                          {{"Host", host()}, {"X-Velmorin-Token", kToken}}));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"mode":"browser"})");
}

// The counter is read right after the answer arrives, without waiting. That holds only while the
// handler finishes before the answer is sent; in the other order this check would be a race.
TEST_F(BridgeTest, ShowRunsTheHandlerBeforeAnswering) {
  auto res = roundTrip(port_, makeRequest("POST", "/api/shell/show",
                                          {{"Host", host()},
                                           {"X-Velmorin-Token", kToken},
                                           {"Content-Type", "application/json"}},
                                          "[]"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"result":null})");
  EXPECT_EQ(shows_.load(), 1);
}

TEST_F(BridgeTest, ASecondStartsRequestIsAnsweredAfterTheHandler) {
  auto status = requestShow(port_, kToken, std::chrono::seconds(10));
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(shows_.load(), 1);
  // A refused token still is an HTTP answer, so requestShow succeeds and returns 401 as its value.
  // The counter staying at 1 shows that the handler did not run.
  auto wrong = requestShow(port_, std::string(64, 'b'), std::chrono::seconds(10));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(*wrong, 401);
  EXPECT_EQ(shows_.load(), 1);
}

// A listening socket that never accepts: connections wait in its queue unanswered.
class SilentListener {
 public:
  SilentListener() {
    namespace net = boost::asio;
    acceptor_.open(net::ip::tcp::v4());
    // Port 0 lets the system pick a free port, so parallel test runs do not collide; the chosen
    // number is read back after the bind.
    acceptor_.bind({net::ip::address_v4::loopback(), 0});
    // Once the socket listens, the system completes connections by itself, so a client connects
    // and then waits for an answer that never comes.
    acceptor_.listen(4);
    port_ = acceptor_.local_endpoint().port();
  }
  int port() const { return port_; }

 private:
  boost::asio::io_context io_;
  // Declared after io_, because it is built from it and must be destroyed before it.
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  int port_ = 0;
};

TEST(RequestShow, NoAnswerInTimeFailsWithoutNamingTheToken) {
  SilentListener silent;
  const std::string token(64, 'd');
  auto start = std::chrono::steady_clock::now();
  auto status = requestShow(silent.port(), token, std::chrono::milliseconds(300));
  ASSERT_FALSE(status);
  // Far above the 300 ms limit to allow for a slow machine, yet low enough to catch a wait that
  // ignores the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(status.error().message().find(token), std::string::npos);

  // And nothing listening at all (the port was free a moment ago).
  int freePort = silent.port();
  {
    // Leaving the block closes this listener, so its port has nobody behind it, while silent keeps
    // its own port open.
    SilentListener gone;
    freePort = gone.port();
  }
  auto refused = requestShow(freePort, token, std::chrono::seconds(5));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message().find(token), std::string::npos);
}

// The two header fields count only in rows with status 200. There an empty cacheControl expects an
// empty value, as for the script and the images, while the index page must be no-store under both
// of its names.
struct PageCase {
  std::string name;
  std::string path;
  int status;
  std::string contentType;
  std::string cacheControl;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PageTable : public BridgeTest, public ::testing::WithParamInterface<PageCase> {};

// The request carries no token, unlike the API calls in these tests: the page's files are served
// without one.
TEST_P(PageTable, ServesEmbeddedFiles) {
  const auto& c = GetParam();
  auto res = roundTrip(port_, makeRequest("GET", c.path, {{"Host", host()}, kBrowserEncodings}));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  if (c.status != 200) return;
  EXPECT_FALSE(res->has("content-encoding")) << res->header("content-encoding");
  EXPECT_EQ(res->header("content-type"), c.contentType);
  EXPECT_EQ(res->header("cache-control"), c.cacheControl);
  // The table's names have no leading slash: "/assets/app-1a2b.js" is looked up as
  // "assets/app-1a2b.js", and "/" as "index.html". The body must equal the embedded bytes exactly.
  auto file = findPageFile(kTestPages, c.path == "/" ? "index.html" : c.path.substr(1));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(res->body, file->data);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, PageTable,
    ::testing::Values(
        PageCase{"root_is_index", "/", 200, "text/html; charset=utf-8", "no-store"},
        PageCase{"index_by_name", "/index.html", 200, "text/html; charset=utf-8", "no-store"},
        PageCase{"script", "/assets/app-1a2b.js", 200, "text/javascript; charset=utf-8", ""},
        PageCase{"image", "/static/images/ad_server.jpg", 200, "image/jpeg", ""},
        PageCase{"missing", "/assets/none.js", 404, "", ""},
        PageCase{"program_icon", "/favicon.ico", 200, "image/x-icon", ""},
        PageCase{"no_climbing_out", "/../../etc/passwd", 404, "", ""}),
    [](const auto& info) { return info.param.name; });

// Gives each test a fresh folder with six files and four subfolders. List posts a body as it
// stands, so malformed requests can be sent too; ListOk wraps a path and returns the parsed
// listing.
class FolderListingTest : public BridgeTest {
 protected:
  void SetUp() override {
    BridgeTest::SetUp();
    dir_ = makeTempDir("velmorin-fslist");
    ASSERT_FALSE(dir_.empty());
    // The first bytes set the expected order: "Z" is 5A, "_" is 5F, "a" is 61, "é" starts with C3
    // and "文" with E6. A sort that ignores case or follows a locale would give another one.
    for (const char* f :
         {"b.txt", "a.txt", "Z.txt", "\xc3\xa9t\xc3\xa9.txt", "_x", "\xe6\x96\x87.txt"}) {
      std::ofstream(dir_ / pathOf(f)) << "x";
    }
    for (const char* d : {"zeta", "Alpha", "alpha2", "\xe7\x9b\xae\xe5\xbd\x95"}) {
      fs::create_directory(dir_ / pathOf(d));
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::optional<HttpResponse> List(const std::string& body) {
    return roundTrip(port_, makeRequest("POST", "/api/fs/list",
                                        {{"Host", host()},
                                         {"X-Velmorin-Token", kToken},
                                         {"Content-Type", "application/json"}},
                                        body));
  }
  // A failure comes back as a JSON string holding the reason, so the caller's is_object check
  // fails and prints it.
  nlohmann::json ListOk(const std::string& path) {
    auto res = List(nlohmann::json{{"path", path}}.dump());
    if (!res) return "no answer";
    if (res->status != 200) return res->body;
    return nlohmann::json::parse(res->body);
  }

  fs::path dir_;
};

// Names in UTF-8, sorted as bytes: upper case before lower case, Chinese last.
TEST_F(FolderListingTest, NamesComeInByteOrder) {
  auto j = ListOk(textOf(dir_));
  ASSERT_TRUE(j.is_object()) << j;
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(j["dirs"], (nlohmann::json{"Alpha", "alpha2", "zeta", "\xe7\x9b\xae\xe5\xbd\x95"}));
  EXPECT_EQ(j["files"], (nlohmann::json{"Z.txt", "_x", "a.txt", "b.txt", "\xc3\xa9t\xc3\xa9.txt",
                                        "\xe6\x96\x87.txt"}));
}

TEST_F(FolderListingTest, AChineseFolderIsListedThroughItsName) {
  const fs::path inner = dir_ / pathOf("\xe7\x9b\xae\xe5\xbd\x95");
  std::ofstream(inner / pathOf("\xe4\xb8\xad.txt")) << "x";
  auto j = ListOk(textOf(inner));
  ASSERT_TRUE(j.is_object()) << j;
  EXPECT_EQ(j["files"], (nlohmann::json{"\xe4\xb8\xad.txt"}));
  EXPECT_EQ(j["path"], textOf(inner));
}

#ifndef _WIN32
// Links count as what they point to; a dangling one is left out.
TEST_F(FolderListingTest, LinksCountAsWhatTheyPointTo) {
  // "gone" is never created, so "dangling" must appear in neither list. The other two links are
  // sorted by their own names, not by those of their targets.
  fs::create_directory_symlink(dir_ / "zeta", dir_ / "link-to-dir");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  fs::create_symlink(dir_ / "a.txt", dir_ / "link-to-file");
  auto j = ListOk(textOf(dir_));
  ASSERT_TRUE(j.is_object()) << j;
  EXPECT_EQ(j["dirs"],
            (nlohmann::json{"Alpha", "alpha2", "link-to-dir", "zeta", "\xe7\x9b\xae\xe5\xbd\x95"}));
  EXPECT_EQ(j["files"], (nlohmann::json{"Z.txt", "_x", "a.txt", "b.txt", "link-to-file",
                                        "\xc3\xa9t\xc3\xa9.txt", "\xe6\x96\x87.txt"}));
}
#else
// Above the drives: the root "\" (or "/") lists the drives as folders ("C:", …), and a drive
// named alone is listed from its root.
TEST_F(FolderListingTest, TheRootAboveTheDrivesListsThem) {
  for (const char* root : {"/", "\\"}) {
    auto j = ListOk(root);
    ASSERT_TRUE(j.is_object()) << j;
    EXPECT_NE(std::find(j["dirs"].begin(), j["dirs"].end(), "C:"), j["dirs"].end()) << j;
    EXPECT_EQ(j["files"], nlohmann::json::array());
  }
  // To Windows a bare "C:" means the current folder on that drive, so without special treatment
  // the listing would depend on where the test was started.
  auto drive = ListOk("C:");
  auto root = ListOk("C:\\");
  ASSERT_TRUE(drive.is_object()) << drive;
  ASSERT_TRUE(root.is_object()) << root;
  EXPECT_EQ(drive["dirs"], root["dirs"]);
}

TEST_F(FolderListingTest, ForwardSlashesWorkAsSeparators) {
  std::string forward = textOf(dir_);
  std::replace(forward.begin(), forward.end(), '\\', '/');
  auto j = ListOk(forward);
  ASSERT_TRUE(j.is_object()) << j;
  // The four folders made in SetUp.
  EXPECT_EQ(j["dirs"].size(), 4u);
}
#endif

TEST_F(FolderListingTest, UnreadableFolderIsARejection) {
  for (const std::string& path : {textOf(dir_ / "none"), std::string("relative/path")}) {
    auto res = List(nlohmann::json{{"path", path}}.dump());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422) << path;
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    EXPECT_TRUE(j.contains("error")) << res->body;
  }
  // A path of the wrong type is a malformed request and gets 400, while a well-formed path that
  // cannot be listed gets 422.
  auto res = List(R"({"path": 3})");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
}

// The NUL check comes before the check for an absolute path: "relative" followed by NUL breaks
// both rules, and the text expected is the one about illegal characters.
TEST_F(FolderListingTest, APathHoldingNulOrNotAbsoluteIsRefusedWithItsText) {
  const std::string nul(1, '\0');
  const std::string dir = textOf(dir_);
  struct Case {
    std::string path;
    const char* want;
  };
  // The system would list dir_ itself for the first: it sees the path up to the NUL.
  for (const auto& c :
       {Case{dir + nul, "路径包含非法字符"}, Case{dir + nul + "/../..", "路径包含非法字符"},
        Case{nul, "路径包含非法字符"}, Case{"relative" + nul, "路径包含非法字符"},
        Case{"relative/path", "路径必须是绝对路径"}, Case{".", "路径必须是绝对路径"}}) {
    auto res = List(nlohmann::json{{"path", c.path}}.dump());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422) << c.want;
    // Compares the whole object, so a refusal here may carry no code, field or other member beside
    // the error.
    EXPECT_EQ(nlohmann::json::parse(res->body, nullptr, false),
              (nlohmann::json{{"error", c.want}}));
  }
}

// The same fixture with the bridge in desktop mode, set through the virtual options().
class DesktopBridgeTest : public BridgeTest {
  BridgeOptions options() override {
    BridgeOptions o;
    o.mode = "desktop";
    return o;
  }
};

// Token and body are in order, so the 404 comes from the mode alone. The second request shows that
// the server does answer and reports "desktop".
TEST_F(DesktopBridgeTest, NoFolderListingOutsideBrowserMode) {
  auto res = roundTrip(port_, makeRequest("POST", "/api/fs/list",
                                          {{"Host", host()},
                                           {"X-Velmorin-Token", kToken},
                                           {"Content-Type", "application/json"}},
                                          R"({"path":"/"})"));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  auto info = roundTrip(port_, makeRequest("GET", "/api/shell/info",
                                           {{"Host", host()}, {"X-Velmorin-Token", kToken}}));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->body, R"({"mode":"desktop"})");
}

}  // namespace
}  // namespace velmorin::bridge::testing
