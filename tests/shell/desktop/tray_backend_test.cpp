// The tray on the desktop: the real Tray logic over the indicator backend, with a
// recording indicator in place of the tray host. What the host would be shown (icon
// files, tooltip, menu) and what its clicks reach.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "copier/temp_tree.hpp"
#include "display.hpp"
#include "fake_indicator.hpp"
#include "shell/desktop/icons.hpp"
#include "shell/desktop/main_thread.hpp"
#include "shell/desktop/tray_backend.hpp"
#include "tray/fakes.hpp"
#include "tray/tray.hpp"

namespace velmorin::shell::desktop {
namespace {

using testing::IndicatorLog;
using testing::pumpUntil;

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

Rgba pixelOf(const std::string& png, int x, int y) {
  GError* err = nullptr;
  auto image = adopt(gdk_pixbuf_new_from_file(png.c_str(), &err));
  if (!image) {
    ADD_FAILURE() << "cannot read " << png << ": " << (err ? err->message : "?");
    g_clear_error(&err);
    return {};
  }
  EXPECT_EQ(gdk_pixbuf_get_width(image.get()), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(image.get()), 32);
  const guchar* p = gdk_pixbuf_get_pixels(image.get()) + y * gdk_pixbuf_get_rowstride(image.get()) +
                    x * gdk_pixbuf_get_n_channels(image.get());
  return {p[0], p[1], p[2], gdk_pixbuf_get_has_alpha(image.get()) ? p[3] : 255};
}

class TrayOnDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    VELMORIN_NEED_DISPLAY();
    main_.emplace();
    backend_.emplace(*main_, testing::recordingIndicator(log_), folder_.root());
    auto ticker = std::make_unique<tray::testing::ManualTicker>();
    ticker_ = ticker.get();
    tray_.emplace(*backend_, std::move(ticker));
  }
  void TearDown() override {
    if (!main_) return;
    if (tray_) {
      // The tray's end waits for the backend's loop, which needs this thread to turn.
      std::thread end([&] { tray_.reset(); });
      EXPECT_TRUE(pumpUntil([&] { return !tray_.has_value(); }));
      end.join();
    }
    main_->close();
    backend_.reset();
  }

  void start() {
    tray_->Start(
        stop_.get_token(), [&] { ++shows_; }, [&] { ++quits_; });
    ASSERT_TRUE(pumpUntil([&] {
      std::lock_guard lock(log_->mu);
      return log_->shown && log_->menu != nullptr;
    }));
  }
  // Ticks the blink once and lets the main thread show what it set.
  std::string tickAndIcon() {
    ticker_->tick();
    std::string last;
    bool settled = false;
    // Posted work runs in order, so a marker posted now runs after the icon change.
    main_->post([&] { settled = true; });
    EXPECT_TRUE(pumpUntil([&] { return settled; }));
    std::lock_guard lock(log_->mu);
    return log_->icons.empty() ? "" : log_->icons.back();
  }
  std::string png(const std::string& name) { return folder_.path(name + ".png"); }

  copier::testing::TempTree folder_;
  std::shared_ptr<IndicatorLog> log_ = std::make_shared<IndicatorLog>();
  std::optional<MainThread> main_;
  std::optional<IndicatorTrayBackend> backend_;
  tray::testing::ManualTicker* ticker_ = nullptr;
  std::optional<tray::Tray> tray_;
  std::stop_source stop_;
  std::atomic<int> shows_{0};
  std::atomic<int> quits_{0};
};

TEST_F(TrayOnDesktop, ShowsTheNormalIconTooltipAndMenu) {
  start();
  std::lock_guard lock(log_->mu);
  EXPECT_EQ(log_->made, 1);
  EXPECT_EQ(log_->folder, folder_.root());
  EXPECT_EQ(log_->tooltip, "Velmorin - 文件复制助手");
  EXPECT_EQ(IndicatorLog::labels(log_->menu),
            (std::vector<std::string>{"显示主窗口", "-", "退出"}));
  ASSERT_EQ(log_->icons.size(), 1u);
  // The normal picture: transparent corner, dark-cyan edge, cyan fill, white panel.
  std::string normal = png(log_->icons[0]);
  EXPECT_EQ(pixelOf(normal, 0, 0).a, 0);
  EXPECT_EQ(pixelOf(normal, 3, 15), (Rgba{0, 128, 128, 255}));
  EXPECT_EQ(pixelOf(normal, 4, 15), (Rgba{0, 255, 255, 255}));
  EXPECT_EQ(pixelOf(normal, 15, 15), (Rgba{255, 255, 255, 255}));
}

TEST_F(TrayOnDesktop, BlinksBetweenBusyAndNormalWhileBusy) {
  start();
  std::string normal = tickAndIcon();
  tray_->SetBusy(true);
  std::string busy = tickAndIcon();
  ASSERT_NE(busy, normal);
  // The busy picture: grey fill, dark-red edge, same white panel.
  EXPECT_EQ(pixelOf(png(busy), 3, 15), (Rgba{128, 0, 0, 255}));
  EXPECT_EQ(pixelOf(png(busy), 4, 15), (Rgba{128, 128, 128, 255}));
  EXPECT_EQ(pixelOf(png(busy), 15, 15), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(tickAndIcon(), normal);
  EXPECT_EQ(tickAndIcon(), busy);
  tray_->SetBusy(false);
  EXPECT_EQ(tickAndIcon(), normal);
  // Idle ticks set the same icon again; the host is told once.
  size_t told = log_->icons.size();
  tickAndIcon();
  tickAndIcon();
  EXPECT_EQ(log_->icons.size(), told);
  // Two pictures, each written once.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.root()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST_F(TrayOnDesktop, MenuClicksReachTheCallbacksUntilQuit) {
  start();
  // (Clicks that come faster than the menu thread takes them count once.)
  ASSERT_TRUE(log_->activate("显示主窗口"));
  ASSERT_TRUE(pumpUntil([&] { return shows_ == 1; }));
  ASSERT_TRUE(log_->activate("显示主窗口"));
  ASSERT_TRUE(pumpUntil([&] { return shows_ == 2; }));
  ASSERT_TRUE(log_->activate("退出"));
  ASSERT_TRUE(pumpUntil([&] { return quits_ == 1; }));
  // After quit the menu reacts no more.
  ASSERT_TRUE(log_->activate("退出"));
  ASSERT_TRUE(log_->activate("显示主窗口"));
  bool settled = false;
  main_->post([&] { settled = true; });
  ASSERT_TRUE(pumpUntil([&] { return settled; }));
  EXPECT_EQ(quits_, 1);
  EXPECT_EQ(shows_, 2);
}

TEST_F(TrayOnDesktop, EndingTheTrayHidesTheItemAndSilencesItsMenu) {
  start();
  std::thread end([&] { tray_.reset(); });
  ASSERT_TRUE(pumpUntil([&] { return !tray_.has_value(); }));
  end.join();
  ASSERT_TRUE(pumpUntil([&] {
    std::lock_guard lock(log_->mu);
    return !log_->shown;
  }));
  // The backend's loop has returned: a click now reaches nobody.
  ASSERT_TRUE(log_->activate("显示主窗口"));
  EXPECT_EQ(shows_, 0);
}

TEST_F(TrayOnDesktop, AQuitBeforeTheLoopRunsMakesNoItem) {
  backend_->Quit();
  std::atomic<bool> ready{false};
  std::thread loop([&] { backend_->Run([&] { ready = true; }); });
  loop.join();
  EXPECT_FALSE(ready);
  std::lock_guard lock(log_->mu);
  EXPECT_EQ(log_->made, 0);
}

}  // namespace
}  // namespace velmorin::shell::desktop
