#pragma once
// The program's icon in the notification area: a tooltip, a menu with "显示主窗口" and
// "退出", and a blink between the busy and the normal icon every 500 ms while any copy
// run is live. The icon is the way back to a window hidden to the tray.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "tray/backend.hpp"
#include "tray/ticker.hpp"

namespace velmorin::tray {

inline constexpr std::chrono::milliseconds kBlinkPeriod{500};

class Tray {
 public:
  // `backend` must outlive the Tray; `ticker` paces the blink.
  explicit Tray(TrayBackend& backend,
                std::unique_ptr<Ticker> ticker = std::make_unique<PeriodicTicker>(kBlinkPeriod));
  // Ends the backend's loop and the tray's threads and waits for them. Must not be called
  // from inside the show or quit callback.
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // Starts the backend's loop and the blink, and returns at once; calls after the first do
  // nothing. Once the backend is ready, the icon, tooltip and menu are set up and clicks
  // reach the callbacks, on a menu thread of their own, until "退出" has been clicked once
  // or `ctx` is stopped. Either callback may be empty.
  void Start(std::stop_token ctx, std::function<void()> show, std::function<void()> quit);

  // Whether any copy run is live; any thread. Takes effect at the next tick.
  void SetBusy(bool busy) { busy_.store(busy, std::memory_order_relaxed); }

 private:
  enum class Click { kNone, kShow, kQuit };

  void ready();
  void blink();
  void menu();
  void clicked(Click click);

  TrayBackend& backend_;
  std::unique_ptr<Ticker> ticker_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> ready_{false};
  std::function<void()> show_;
  std::function<void()> quit_;

  // Clicks waiting for the menu thread; a click while the menu is closed is dropped. The
  // waits are on plain flags and a plain condition variable: with mingw's library a wait
  // that a stop_token ends could hang now and then.
  std::mutex clickMu_;
  std::condition_variable clickCv_;
  bool showClicked_ = false;
  bool quitClicked_ = false;
  bool ctxEnded_ = false;
  bool menuStopping_ = false;
  bool menuClosed_ = false;
  // Turns the end of the application context into ctxEnded_; made by Start on the caller's
  // thread, gone only after the threads have ended.
  std::optional<std::stop_callback<std::function<void()>>> ctxWatch_;

  bool started_ = false;
  std::thread loop_;
  std::thread blink_;
  std::thread menu_;  // started by ready(), on the loop's thread
};

}  // namespace velmorin::tray
