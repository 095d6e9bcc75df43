#pragma once
// A tray backend that records what the tray shows and lets a test click its items, and a
// ticker that ticks only when the test says so.
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tray/backend.hpp"
#include "tray/icons.hpp"
#include "tray/ticker.hpp"

namespace velmorin::tray::testing {

class FakeBackend final : public TrayBackend {
 public:
  // With holdReady, Run waits for releaseReady() before it calls onReady.
  explicit FakeBackend(bool holdReady = false) : held_(holdReady) {}

  void SetIcon(std::span<const std::uint8_t> ico) override {
    std::lock_guard lock(mu_);
    icons_.push_back(ico.data() == NormalIcon().data() ? 'N'
                     : ico.data() == BusyIcon().data() ? 'B'
                                                       : '?');
  }
  void SetTooltip(const std::string& text) override {
    std::lock_guard lock(mu_);
    menu_.push_back("tooltip:" + text);
  }
  void AddItem(const std::string& title, const std::string& tooltip,
               std::function<void()> onClick) override {
    std::lock_guard lock(mu_);
    menu_.push_back("item:" + title + "|" + tooltip);
    clicks_.push_back({title, std::move(onClick)});
  }
  void AddSeparator() override {
    std::lock_guard lock(mu_);
    menu_.push_back("separator");
  }

  void Run(std::function<void()> onReady) override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return quit_ || !held_; });
    if (quit_) return;
    lock.unlock();
    onReady();
    lock.lock();
    ready_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return quit_; });
  }
  void Quit() override {
    std::lock_guard lock(mu_);
    quit_ = true;
    cv_.notify_all();
  }

  void releaseReady() {
    std::lock_guard lock(mu_);
    held_ = false;
    cv_.notify_all();
  }
  void waitReady() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return ready_; });
  }
  // Clicks the item titled `title`, as the toolkit's thread would.
  void click(const std::string& title) {
    std::function<void()> onClick;
    {
      std::lock_guard lock(mu_);
      for (auto& [t, f] : clicks_) {
        if (t == title) onClick = f;
      }
    }
    if (!onClick) throw std::logic_error("no item " + title);
    onClick();
  }
  // The icons set so far, 'N' normal and 'B' busy, oldest first.
  std::string icons() {
    std::lock_guard lock(mu_);
    return icons_;
  }
  std::vector<std::string> menu() {
    std::lock_guard lock(mu_);
    return menu_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_;
  bool ready_ = false;
  bool quit_ = false;
  std::string icons_;
  std::vector<std::string> menu_;
  std::vector<std::pair<std::string, std::function<void()>>> clicks_;
};

// tick() returns once the reader has handled the tick and come back for the next one.
class ManualTicker final : public Ticker {
 public:
  bool Wait() override {
    std::unique_lock lock(mu_);
    handled_ = taken_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return stopped_ || issued_ > taken_; });
    if (stopped_) return false;
    ++taken_;
    return true;
  }
  void Stop() override {
    std::lock_guard lock(mu_);
    stopped_ = true;
    cv_.notify_all();
  }
  void tick() {
    std::unique_lock lock(mu_);
    ++issued_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return handled_ == issued_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stopped_ = false;
  long issued_ = 0;
  long taken_ = 0;
  long handled_ = 0;
};

}  // namespace velmorin::tray::testing
