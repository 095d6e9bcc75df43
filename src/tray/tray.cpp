#include "tray/tray.hpp"

#include "tray/icons.hpp"
#include "tray/texts.hpp"

namespace velmorin::tray {

Tray::Tray(TrayBackend& backend, std::unique_ptr<Ticker> ticker)
    : backend_(backend), ticker_(std::move(ticker)) {}

Tray::~Tray() {
  if (!started_) return;
  backend_.Quit();
  // Run returns only after ready() has, so menu_ is settled once the loop has ended.
  loop_.join();
  blink_.request_stop();
  blink_.join();
  if (menu_.joinable()) {
    menu_.request_stop();
    menu_.join();
  }
}

void Tray::Start(std::stop_token ctx, std::function<void()> show, std::function<void()> quit) {
  if (started_) return;
  started_ = true;
  ctx_ = std::move(ctx);
  show_ = std::move(show);
  quit_ = std::move(quit);
  loop_ = std::jthread([this] { backend_.Run([this] { ready(); }); });
  blink_ = std::jthread([this](std::stop_token stop) { blink(stop); });
}

void Tray::ready() {
  backend_.SetIcon(NormalIcon());
  backend_.SetTooltip(texts::kTooltip);
  backend_.AddItem(texts::kShowWindow, "", [this] { clicked(Click::kShow); });
  backend_.AddSeparator();
  backend_.AddItem(texts::kQuit, "", [this] { clicked(Click::kQuit); });
  ready_.store(true, std::memory_order_release);
  menu_ = std::jthread([this](std::stop_token stop) { menu(stop); });
}

void Tray::blink(std::stop_token stop) {
  bool busyNext = true;
  while (ticker_->Wait(stop)) {
    if (!ready_.load(std::memory_order_acquire)) continue;
    if (busy_.load(std::memory_order_relaxed)) {
      backend_.SetIcon(busyNext ? BusyIcon() : NormalIcon());
      busyNext = !busyNext;
    } else {
      // Set again at every idle tick: cheap, and it mends an icon a toolkit may have lost.
      backend_.SetIcon(NormalIcon());
      busyNext = true;
    }
  }
}

void Tray::clicked(Click click) {
  std::lock_guard lock(clickMu_);
  if (menuClosed_) return;
  // A show clicked after quit would only ever be dropped.
  if (click == Click::kShow && !quitClicked_) showClicked_ = true;
  if (click == Click::kQuit) quitClicked_ = true;
  clickCv_.notify_all();
}

void Tray::menu(std::stop_token stop) {
  std::stop_callback wakeOnCtx(ctx_, [this] {
    std::lock_guard lock(clickMu_);
    clickCv_.notify_all();
  });
  for (;;) {
    Click click = Click::kNone;
    {
      std::unique_lock lock(clickMu_);
      clickCv_.wait(lock, stop, [&] { return ctx_.stop_requested() || showClicked_ || quitClicked_; });
      if (stop.stop_requested() || ctx_.stop_requested()) break;
      // A show still pending was clicked before the quit.
      click = showClicked_ ? Click::kShow : Click::kQuit;
      (click == Click::kShow ? showClicked_ : quitClicked_) = false;
    }
    if (click == Click::kShow) {
      if (show_) show_();
      continue;
    }
    if (quit_) quit_();
    break;
  }
  std::lock_guard lock(clickMu_);
  menuClosed_ = true;
}

}  // namespace velmorin::tray
