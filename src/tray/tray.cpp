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
  ticker_->Stop();
  blink_.join();
  if (menu_.joinable()) {
    {
      std::lock_guard lock(clickMu_);
      menuStopping_ = true;
    }
    clickCv_.notify_all();
    menu_.join();
  }
  ctxWatch_.reset();
}

void Tray::Start(std::stop_token ctx, std::function<void()> show, std::function<void()> quit) {
  if (started_) return;
  started_ = true;
  show_ = std::move(show);
  quit_ = std::move(quit);
  ctxWatch_.emplace(std::move(ctx), std::function<void()>([this] {
                      {
                        std::lock_guard lock(clickMu_);
                        ctxEnded_ = true;
                      }
                      clickCv_.notify_all();
                    }));
  loop_ = std::thread([this] { backend_.Run([this] { ready(); }); });
  blink_ = std::thread([this] { blink(); });
}

void Tray::ready() {
  backend_.SetIcon(NormalIcon());
  backend_.SetTooltip(texts::kTooltip);
  backend_.AddItem(texts::kShowWindow, "", [this] { clicked(Click::kShow); });
  backend_.AddSeparator();
  backend_.AddItem(texts::kQuit, "", [this] { clicked(Click::kQuit); });
  ready_.store(true, std::memory_order_release);
  menu_ = std::thread([this] { menu(); });
}

void Tray::blink() {
  bool busyNext = true;
  while (ticker_->Wait()) {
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

void Tray::menu() {
  for (;;) {
    Click click = Click::kNone;
    {
      std::unique_lock lock(clickMu_);
      clickCv_.wait(lock,
                    [&] { return menuStopping_ || ctxEnded_ || showClicked_ || quitClicked_; });
      if (menuStopping_ || ctxEnded_) break;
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
