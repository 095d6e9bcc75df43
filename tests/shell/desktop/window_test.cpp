// The desktop shell with the real application, on a (virtual) display: the window as the
// window manager sees it, the page inside it, hiding and coming back, the quit question,
// and files dragged onto it. The shell runs on the test's main thread, as in the program;
// each test drives it from a thread of its own with the user's tools (xdotool) and the
// bridge, and reads the page through the shell's script hook.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/support.hpp"
#include "bridge/http_client.hpp"
#include "display.hpp"
#include "fake_indicator.hpp"
#include "shell/instance.hpp"
#include "support/eventually.hpp"
#include "x_tools.hpp"

namespace velmorin::shell::desktop {
namespace {

using app::testing::readFile;
using app::testing::Sandbox;
using app::testing::WaitingEngine;
using app::testing::writeFile;
using nlohmann::json;
using namespace std::chrono_literals;
namespace t = testing;

constexpr const char* kMainWindow = "^Velmorin - ";
constexpr const char* kQuestion = "^Velmorin$";

using velmorin::testing::eventually;

void xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  auto ran = t::run(args);
  EXPECT_EQ(ran.status, 0) << args[1] << ": " << ran.err;
}

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMORIN_NEED_DISPLAY();
    // The page's "open in the system browser" lands here instead of in a browser.
    writeFile(box_.path("bin/xdg-open"),
              "#!/bin/sh\necho \"$@\" >> '" + box_.path("xdg-open.log") + "'\n");
    ::chmod(box_.path("bin/xdg-open").c_str(), 0755);
  }
  void TearDown() override {
    app_.reset();
    shell_.reset();
  }

  // Runs the shell here with the application, and `drive` on a thread of its own. When
  // `drive` returns with the program still running, the program is ended without a
  // question (a dialog a failed test left open is answered).
  int runShell(const std::function<void()>& drive) {
    DesktopShellOptions options;
    options.dataDir = box_.dataDir();
    options.makeIndicator = t::recordingIndicator(tray_);
    shell_.emplace(options);
    app_.emplace(app::AppOptions{
        .trayBackend = &shell_->trayBackend(), .raise = shell_->raiser(), .engine = &engine_});
    std::atomic<bool> ended{false};
    std::thread driver([&] {
      drive();
      if (ended) return;
      app_->Call("QuitApp", json::array());
      if (!eventually([&] {
            if (!t::visibleWindows(kQuestion).empty()) t::run({"xdotool", "key", "Return"});
            return ended.load();
          })) {
        ADD_FAILURE() << "the program did not end";
        std::abort();
      }
    });
    int status = shell_->Run(*app_);
    ended = true;
    driver.join();
    return status;
  }

  // The result of a page call that must succeed.
  json call(std::string_view method, json args = json::array()) {
    auto reply = app_->Call(method, args);
    EXPECT_EQ(reply.kind, bridge::CallReply::Kind::Result) << method << ": " << reply.text;
    return reply.kind == bridge::CallReply::Kind::Result ? json::parse(reply.text) : json();
  }

  // The value of `script` in the page, parsed; null when it failed.
  json page(const std::string& script) {
    auto value = shell_->evaluateScript(script);
    EXPECT_TRUE(value) << script << ": " << value.error().message();
    return value ? json::parse(*value, nullptr, false) : json();
  }
  bool pageShows(const std::string& condition) {
    return eventually([&] {
      auto v = shell_->evaluateScript(condition);
      return v && *v == "true";
    });
  }
  bool pageReady() {
    return pageShows(
        "document.readyState === 'complete' && !!document.querySelector('#tab-files')");
  }

  // The main window's X identifier once it is shown.
  std::string mainWindow() {
    std::vector<std::string> ids;
    EXPECT_TRUE(t::waitForWindows(kMainWindow, 1, &ids)) << "the main window is not shown";
    return ids.empty() ? "" : ids[0];
  }
  bool mainWindowHidden() { return t::waitForWindows(kMainWindow, 0) && !shell_->windowVisible(); }
  bool mainWindowShown() { return t::waitForWindows(kMainWindow, 1) && shell_->windowVisible(); }

  // A folder task whose run waits (the engine holds it) until cancelled.
  std::string startRun() {
    std::filesystem::create_directories(box_.path("src"));
    writeFile(box_.path("src/a.txt"), "a");
    std::string id =
        call("AddFolderTask",
             json::array({"held", box_.path("src"), box_.path("dst"), json::object()}))["id"];
    call("RunTaskNow", json::array({id}));
    EXPECT_TRUE(engine_.waitEntered());
    return id;
  }
  std::string statusOf(const std::string& id) {
    for (const auto& task : call("ListTasks")) {
      if (task["id"] == id) return task["status"];
    }
    return "";
  }

  // The page asks the bridge for the second-instance handler, as a second start does.
  int postShow() {
    auto info = readInstanceInfo(box_.dataDir());
    EXPECT_TRUE(info);
    if (!info) return 0;
    auto res = bridge::testing::roundTrip(
        info->port,
        bridge::testing::makeRequest("POST", "/api/shell/show",
                                     {{"Host", "127.0.0.1:" + std::to_string(info->port)},
                                      {"X-Velmorin-Token", info->token},
                                      {"Content-Type", "application/json"}},
                                     "[]"));
    return res ? res->status : 0;
  }

  Sandbox box_;
  WaitingEngine engine_;
  std::shared_ptr<t::IndicatorLog> tray_ = std::make_shared<t::IndicatorLog>();
  std::optional<DesktopShell> shell_;
  std::optional<app::App> app_;
};

TEST_F(DesktopWindow, ShowsThePageAtItsSizeAndKeepsToItsOrigin) {
  int status = runShell([&] {
    ASSERT_TRUE(pageReady());
    std::string window = mainWindow();
    ASSERT_FALSE(window.empty());
    EXPECT_EQ(t::run({"xdotool", "getwindowname", window}).out, "Velmorin - 文件/文件夹复制助手\n");
    auto size = t::geometryOf(window);
    EXPECT_EQ(size.width, 1100);
    EXPECT_EQ(size.height, 760);

    // The page, drawn in the window, from the program's own bridge in desktop mode; it
    // took the token from its address, which no longer shows it, and no cookie holds it.
    EXPECT_EQ(page("document.title"), "Velmorin");
    EXPECT_EQ(page("getComputedStyle(document.body).backgroundColor"), "rgb(245, 247, 250)");
    EXPECT_NE(page("document.body.innerText").get<std::string>().find("Velmorin 文件复制助手"),
              std::string::npos);
    auto info = readInstanceInfo(box_.dataDir());
    ASSERT_TRUE(info);
    EXPECT_EQ(page("location.href"), "http://127.0.0.1:" + std::to_string(info->port) + "/");
    EXPECT_EQ(page("document.cookie"), "");
    page("fetch('/api/shell/info', {headers: {'X-Velmorin-Token': '" + info->token +
         "'}}).then(r => r.json()).then(i => window.__mode = i.mode); 1");
    EXPECT_TRUE(pageShows("window.__mode === 'desktop'"));

    std::filesystem::create_directories(VELMORIN_SCREENSHOT_DIR);
    std::string shot = std::string(VELMORIN_SCREENSHOT_DIR) + "/desktop-window.png";
    EXPECT_EQ(t::run({"import", "-window", "root", shot}).status, 0);
    EXPECT_GT(std::filesystem::file_size(shot), 10000u);

    // Smaller than the minimum is not granted.
    xdotool({"windowsize", "--sync", window, "500", "400"});
    size = t::geometryOf(window);
    EXPECT_GE(size.width, 900);
    EXPECT_GE(size.height, 600);

    // Only web addresses the page opens on purpose leave, for the system browser; the
    // window itself never leaves the bridge.
    page(
        "window.__stay = 1; window.open('file:///etc/passwd'); "
        "window.open('https://example.com/velmorin', '_blank', 'noopener,noreferrer'); 1");
    EXPECT_TRUE(eventually([&] { return !readFile(box_.path("xdg-open.log")).empty(); }));
    EXPECT_EQ(readFile(box_.path("xdg-open.log")), "https://example.com/velmorin\n");
    page("location.href = 'https://example.com/elsewhere'; 1");
    std::this_thread::sleep_for(500ms);  // a navigation that would go through has begun by now
    EXPECT_EQ(page("window.__stay"), 1);
    EXPECT_EQ(page("location.origin"), "http://127.0.0.1:" + std::to_string(info->port));
    EXPECT_EQ(t::visibleWindows(kMainWindow).size(), 1u);
  });
  EXPECT_EQ(status, 0);
}

TEST_F(DesktopWindow, ClosedItHidesWhileTheRunGoesOnAndComesBackEveryWay) {
  std::string id;
  int status = runShell([&] {
    ASSERT_TRUE(pageReady());
    id = startRun();
    std::string window = mainWindow();

    // Closed through the window manager (Alt+F4 in openbox): hidden, nothing ends.
    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(mainWindowHidden());
    EXPECT_TRUE(t::visibleWindows(kQuestion).empty());
    EXPECT_EQ(statusOf(id), "running");

    // The tray's "显示主窗口".
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(tray_->mu);
      return tray_->shown;
    }));
    ASSERT_TRUE(tray_->clickFromAnotherThread("显示主窗口"));
    ASSERT_TRUE(mainWindowShown());
    auto size = t::geometryOf(mainWindow());
    EXPECT_EQ(size.width, 1100);
    EXPECT_EQ(size.height, 760);

    // "隐藏到托盘", then a second start of the program.
    call("MinimizeToTray");
    ASSERT_TRUE(mainWindowHidden());
    t::Child second({VELMORIN_BINARY});
    EXPECT_EQ(second.wait(), 0);
    ASSERT_TRUE(mainWindowShown());
    EXPECT_EQ(t::visibleWindows(kMainWindow).size(), 1u);  // no second window

    // Hidden again, then the bridge's second-instance request itself.
    call("MinimizeToTray");
    ASSERT_TRUE(mainWindowHidden());
    EXPECT_EQ(postShow(), 200);
    ASSERT_TRUE(mainWindowShown());
    EXPECT_EQ(statusOf(id), "running");
  });
  EXPECT_EQ(status, 0);
}

// A desktop without a notification area shows no tray icon: hiding would leave no way back
// but a second start, so the window is minimised instead, and comes back as usual.
TEST_F(DesktopWindow, WithoutATrayIconHidingMinimises) {
  {
    std::lock_guard lock(tray_->mu);
    tray_->hostShows = false;
  }
  int status = runShell([&] {
    ASSERT_TRUE(pageReady());
    std::string window = mainWindow();
    ASSERT_TRUE(eventually([&] {
      std::lock_guard lock(tray_->mu);
      return tray_->shown;
    }));

    call("MinimizeToTray");
    ASSERT_TRUE(eventually([&] { return shell_->windowMinimised(); }));
    EXPECT_TRUE(shell_->windowVisible());
    EXPECT_EQ(postShow(), 200);
    ASSERT_TRUE(eventually([&] { return !shell_->windowMinimised(); }));
    ASSERT_TRUE(mainWindowShown());

    // Closed through the window manager: minimised too, not hidden.
    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(eventually([&] { return shell_->windowMinimised(); }));
    EXPECT_TRUE(shell_->windowVisible());
  });
  EXPECT_EQ(status, 0);
}

TEST_F(DesktopWindow, AQuitRequestDuringARunAsksFirst) {
  std::string id;
  int status = runShell([&] {
    ASSERT_TRUE(pageReady());
    id = startRun();

    // No: the quit is refused and the run goes on.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    std::vector<std::string> dialog;
    ASSERT_TRUE(t::waitForWindows(kQuestion, 1, &dialog));
    xdotool({"windowactivate", "--sync", dialog[0]});
    xdotool({"key", "--clearmodifiers", "alt+n"});
    ASSERT_TRUE(t::waitForWindows(kQuestion, 0));
    EXPECT_EQ(statusOf(id), "running");
    EXPECT_TRUE(shell_->windowVisible());

    // Asked again; Return takes the preselected Yes, and the program ends.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(t::waitForWindows(kQuestion, 1, &dialog));
    xdotool({"windowactivate", "--sync", dialog[0]});
    xdotool({"key", "--clearmodifiers", "Return"});
  });
  EXPECT_EQ(status, 0);
  auto file = json::parse(readFile(box_.dataDir() + "/tasks.json"));
  ASSERT_EQ(file["tasks"].size(), 1u);
  EXPECT_EQ(file["tasks"][0]["id"], id);
  EXPECT_EQ(file["tasks"][0]["status"], "interrupted");
}

TEST_F(DesktopWindow, PickersAreGtkDialogsAndNoneHoldsUpTheQuit) {
  writeFile(box_.path("pick/one.txt"), "1");
  int status = runShell([&] {
    ASSERT_TRUE(pageReady());
    // Answers a picker titled `title` by typing `path` into its location field; an empty
    // path cancels it.
    auto answer = [&](const std::string& title, const std::string& path) {
      std::vector<std::string> ids;
      ASSERT_TRUE(t::waitForWindows(title, 1, &ids)) << title;
      xdotool({"windowactivate", "--sync", ids[0]});
      if (path.empty()) return xdotool({"key", "Escape"});
      xdotool({"key", "ctrl+l"});
      xdotool({"type", "--delay", "5", path});
      // A completion the entry offers may take the first Return.
      for (int i = 0; i < 5 && !t::waitForWindows(title, 0, nullptr, 1); ++i) {
        xdotool({"key", "Return"});
      }
      EXPECT_TRUE(t::waitForWindows(title, 0)) << title << " stays open";
    };
    auto pick = [&](std::string method, json args) {
      return std::async(std::launch::async, [this, method, args] { return call(method, args); });
    };

    auto folder = pick("SelectFolder", json::array({"Pick the source"}));
    answer("^Pick the source$", box_.path("pick") + "/");
    EXPECT_EQ(folder.get(), box_.path("pick"));

    auto files = pick("SelectFiles", json::array());
    answer("^选择文件$", box_.path("pick/one.txt"));
    EXPECT_EQ(files.get(), json::array({box_.path("pick/one.txt")}));

    auto none = pick("SelectFiles", json::array());
    answer("^选择文件$", "");
    json nothing = none.get();
    EXPECT_TRUE(nothing.is_null() || nothing.empty()) << nothing;

    // A picker still open when the program quits is closed as cancelled.
    auto open = pick("SelectFolder", json::array({"Left open"}));
    ASSERT_TRUE(t::waitForWindows("^Left open$", 1));
    call("QuitApp");
    EXPECT_EQ(open.get(), "");
  });
  EXPECT_EQ(status, 0);
}

// Drags the files `uris` from a drag source window onto the screen point (x, y), with the
// pointer as a user would move it.
void dragOnto(int x, int y, const std::vector<std::string>& uris) {
  auto screen = t::run({"xdotool", "getdisplaygeometry"}).out;
  int width = std::atoi(screen.c_str());
  int sx = width - 100, sy = 40;
  std::vector<std::string> argv = {VELMORIN_DRAG_SOURCE, std::to_string(sx), std::to_string(sy)};
  argv.insert(argv.end(), uris.begin(), uris.end());
  t::Child source(argv);
  std::vector<std::string> ids;
  ASSERT_TRUE(t::waitForWindows("^velmorin-drag-source$", 1, &ids));
  auto at = t::geometryOf(ids[0]);
  int fromX = at.x + at.width / 2, fromY = at.y + at.height / 2;
  // (--sync would wait for ever on a move to where the pointer already is.)
  xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY)});
  std::this_thread::sleep_for(100ms);
  xdotool({"mousedown", "1"});
  constexpr int kSteps = 12;
  for (int i = 1; i <= kSteps; ++i) {
    xdotool({"mousemove", std::to_string(fromX + (x - fromX) * i / kSteps),
             std::to_string(fromY + (y - fromY) * i / kSteps)});
    std::this_thread::sleep_for(30ms);
  }
  std::this_thread::sleep_for(100ms);
  xdotool({"mouseup", "1"});
  EXPECT_NE(source.wait(), -1) << "the drag never ended";
}

std::string fileUri(const std::string& path) { return "file://" + path; }

TEST_F(DesktopWindow, FilesDroppedOnTheFileTabsDropZoneBecomeRows) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    writeFile(box_.path(std::string("drop/") + name), name);
  }
  auto uri = [&](const char* name) { return fileUri(box_.path(std::string("drop/") + name)); };
  int status = runShell([&] {
    ASSERT_TRUE(pageReady());
    page("document.querySelector('#tab-files').click(); 1");
    ASSERT_TRUE(
        pageShows("getComputedStyle(document.querySelector('#pane-files')).display !== 'none'"));
    auto origin = t::geometryOf(mainWindow());
    auto pointOf = [&](const std::string& selector) {
      json c = page(
          "(() => { const r = document.querySelector('" + selector +
          "').getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()");
      return std::pair{origin.x + c[0].get<int>(), origin.y + c[1].get<int>()};
    };
    const std::string rows = "document.querySelectorAll('#pane-files .el-table__body tr').length";

    auto [zoneX, zoneY] = pointOf("#pane-files .drop-zone");
    dragOnto(zoneX, zoneY, {uri("a.txt"), uri("b.txt")});
    ASSERT_TRUE(pageShows(rows + " === 2"));

    // Outside any drop zone (on the tab bar) a drop does nothing. The next drop, on the
    // zone, comes after it, so once that shows the first has been dealt with.
    auto [barX, barY] = pointOf("#tab-files");
    dragOnto(barX, barY, {uri("c.txt"), uri("d.txt")});
    dragOnto(zoneX, zoneY, {uri("e.txt")});
    ASSERT_TRUE(pageShows(rows + " === 3"));
    std::string table = page("document.querySelector('#pane-files .el-table__body').innerText");
    for (const char* name : {"a.txt", "b.txt", "e.txt"})
      EXPECT_NE(table.find(name), std::string::npos);
    for (const char* name : {"c.txt", "d.txt"}) EXPECT_EQ(table.find(name), std::string::npos);
    EXPECT_EQ(page("document.querySelector('#pane-files .el-table__body').innerText.includes('" +
                   box_.path("drop/a.txt") + "')"),
              true);
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace velmorin::shell::desktop
