#pragma once
// A tray backend that draws nothing, for running without a notification area (browser
// mode): it is ready at once and its menu is never clicked.
#include <condition_variable>
#include <mutex>

#include "tray/backend.hpp"

namespace velmorin::tray {

class NullTrayBackend final : public TrayBackend {
 public:
  void SetIcon(std::span<const std::uint8_t>) override {}
  void SetTooltip(const std::string&) override {}
  void AddItem(const std::string&, const std::string&, std::function<void()>) override {}
  void AddSeparator() override {}
  void Run(std::function<void()> onReady) override;
  void Quit() override;

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool quit_ = false;
};

}  // namespace velmorin::tray
