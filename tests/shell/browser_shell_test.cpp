// Browser mode run in this process against a FakeApp: the lifecycle order, the page-ready
// step, and quit requests from the page and from signals.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <future>

#include "bridge/http_client.hpp"
#include "fake_app.hpp"
#include "listening_line.hpp"
#include "shell/browser_shell.hpp"

namespace velmorin::shell::testing {
namespace {

using namespace bridge::testing;

// Runs the shell on a second thread while the test plays the page. The shell's output goes into a
// pipe, from which Start learns the port and token that Post needs, so Start comes before Post.
class BrowserShellTest : public ::testing::Test {
 protected:
  void Start(std::chrono::milliseconds readyFallback) {
    int fds[2];
#ifdef _WIN32
    // Binary mode keeps Windows from translating line ends in the pipe.
    ASSERT_EQ(_pipe(fds, 4096, _O_BINARY), 0);
    out_ = _fdopen(fds[1], "wb");
    in_ = _fdopen(fds[0], "rb");
#else
    ASSERT_EQ(pipe(fds), 0);
    out_ = fdopen(fds[1], "w");
    in_ = fdopen(fds[0], "r");
#endif
    options_.openBrowser = false;
    options_.pageReadyFallback = readyFallback;
    options_.out = out_;
    // The async policy forces a thread of its own; a deferred call would not begin until the
    // result was asked for, and the read below would wait forever.
    result_ = std::async(std::launch::async, [this] { return runBrowserShell(app_, options_); });
    char line[256] = {};
    // Blocks until the shell prints its line, which also makes Start wait for the server.
    ASSERT_NE(fgets(line, sizeof line, in_), nullptr);
    line_ = line;
    const auto at = parseListeningLine(line_);
    ASSERT_TRUE(at) << line_;
    port_ = at->port;
    token_ = at->token;
  }
  void TearDown() override {
    // The future is no longer valid once a test has called get, and never was if Start did not
    // run; only a shell still running is told to quit. The wait comes before the streams are
    // closed because the shell may still use out_.
    if (result_.valid()) {
      app_.host_.load()->Quit();
      result_.wait();
    }
    if (out_) fclose(out_);
    if (in_) fclose(in_);
  }

  std::optional<HttpResponse> Post(const std::string& path, const std::string& body) {
    return roundTrip(port_, makeRequest("POST", path,
                                        {{"Host", "127.0.0.1:" + std::to_string(port_)},
                                         {"X-Velmorin-Token", token_},
                                         {"Content-Type", "application/json"}},
                                        body));
  }

  FakeApp app_;
  BrowserShellOptions options_;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  // Declared after app_ and options_, so it is destroyed before them: the destructor of such a
  // future waits for the thread, which uses both.
  std::future<int> result_;
  std::string line_, token_;
  int port_ = 0;
};

TEST_F(BrowserShellTest, LifecycleRunsInOrder) {
  // With a fallback of ten minutes, domReady can only come from the page's event stream.
  Start(std::chrono::minutes(10));
  // The bridge takes calls only once startup has returned.
  EXPECT_EQ(app_.Steps(), std::vector<std::string>{"startup"});
  // Stays open to the end of the test, so that PeerClosed can show that the shell closed it.
  HttpConnection events(port_);
  events.Send(
      makeRequest("GET", "/api/events",
                  {{"Host", "127.0.0.1:" + std::to_string(port_)}, {"X-Velmorin-Token", token_}}));
  ASSERT_TRUE(app_.WaitFor("domReady"));

  auto res = Post("/api/call/Quit", "[]");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Waits for the shell to end, so the steps below are complete and no longer change.
  EXPECT_EQ(result_.get(), 0);
  EXPECT_EQ(app_.Steps(),
            (std::vector<std::string>{"startup", "domReady", "beforeClose", "shutdown"}));
  // The context must still be usable during shutdown and be cancelled by the time the shell has
  // returned.
  EXPECT_FALSE(app_.contextCancelledAtShutdown_);
  EXPECT_TRUE(app_.ctx_.Cancelled());
  EXPECT_TRUE(events.PeerClosed());
}

// Nothing is served and nothing is printed; what the start made is shut down again.
TEST_F(BrowserShellTest, AFailedStartEndsWithStatusOneAfterShutdown) {
  // Start is not used: no listening line would come, so the shell runs directly on this thread and
  // result_ stays invalid.
  app_.startupError_ = "init store: no room";
  options_.openBrowser = false;
  EXPECT_EQ(runBrowserShell(app_, options_), 1);
  EXPECT_EQ(app_.Steps(), (std::vector<std::string>{"startup", "shutdown"}));
}

TEST_F(BrowserShellTest, PageReadyComesWithoutAPage) {
  // No page connects here, so the 20 ms fallback alone must bring domReady.
  Start(std::chrono::milliseconds(20));
  EXPECT_TRUE(app_.WaitFor("domReady"));
}

#ifndef _WIN32
// Windows's quit requests come from the console, which a test cannot send to itself alone;
// the program's own run under Wine shows them.
TEST_F(BrowserShellTest, SignalsAreQuitRequests) {
  // The first quit request is refused and the second accepted, which is why beforeClose appears
  // twice in the steps and shutdown once.
  app_.refuseQuits_ = 1;
  Start(std::chrono::minutes(10));
  // Must follow Start, since without a handler SIGTERM would end the test program. raise signals
  // the calling thread, so the shell has to notice a signal that arrives outside its own thread.
  ASSERT_EQ(raise(SIGTERM), 0);
  ASSERT_TRUE(app_.WaitFor("beforeClose"));
  // Refused: the program runs on and answers calls.
  auto res = Post("/api/call/Nothing", "[]");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_EQ(result_.get(), 0);
  EXPECT_EQ(app_.Steps(),
            (std::vector<std::string>{"startup", "beforeClose", "beforeClose", "shutdown"}));
}

#endif

TEST_F(BrowserShellTest, NoWindowNoDialogsPickersInThePage) {
  Start(std::chrono::minutes(10));
  ShellHost* host = app_.host_.load();
  EXPECT_EQ(host->Mode(), "browser");
  EXPECT_FALSE(host->Question("Velmorin", "?").has_value());
  auto folder = host->SelectFolder("选择源目录");
  // The error is a marker, not a failure: it tells the caller that the page must show its own
  // picker.
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(folder.error().is(PickerInPage()));
  auto files = host->SelectFiles("选择文件");
  ASSERT_FALSE(files.has_value());
  EXPECT_TRUE(files.error().is(PickerInPage()));
  // Without a window these have nothing to act on; the calls only have to return.
  host->Hide();
  host->Show();
  host->Unminimise();

  // Atomic because the handler may run on a thread of the server.
  std::atomic<int> handled{0};
  host->OnSecondInstance([&] { handled++; });
  auto res = Post("/api/shell/show", "[]");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Read as soon as the answer is in, so the handler has to run before the response is sent.
  EXPECT_EQ(handled.load(), 1);
}

}  // namespace
}  // namespace velmorin::shell::testing
