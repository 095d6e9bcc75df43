#pragma once
// The tray's backend on the desktop: the Tray's calls, made on its own threads, carried to
// the GTK main thread and shown through an Indicator. The icons are written once as PNG
// files into a private folder the indicator looks them up in; a menu click reaches the
// Tray's callback on the main thread. The Tray logic above it stays the same as anywhere.
#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "shell/desktop/gobject_ptr.hpp"
#include "shell/desktop/indicator.hpp"
#include "shell/desktop/main_thread.hpp"
#include "tray/backend.hpp"

namespace velmorin::shell::desktop {

class IndicatorTrayBackend final : public tray::TrayBackend {
 public:
  // `main` must outlive the backend. `makeIndicator` is called on the main thread when
  // Run starts; `iconFolder` must exist and be the program's own.
  IndicatorTrayBackend(MainThread& main, IndicatorFactory makeIndicator, std::string iconFolder);
  // Main thread, once no Run is left going: drops the indicator and its menu.
  ~IndicatorTrayBackend() override;

  void SetIcon(std::span<const std::uint8_t> ico) override;
  void SetTooltip(const std::string& text) override;
  void AddItem(const std::string& title, const std::string& tooltip,
               std::function<void()> onClick) override;
  void AddSeparator() override;
  // Also returns when the main loop ends before the indicator could be made.
  void Run(std::function<void()> onReady) override;
  void Quit() override;

  // Whether the desktop shows the tray icon now. Main thread only.
  bool shown() const;

 private:
  // Main thread.
  void makeItem();
  void menuChanged();
  void clicked(size_t index);
  // The indicator's name for an ICO image, writing its file the first time; "" when it
  // cannot be written.
  std::string iconName(std::span<const std::uint8_t> ico);

  MainThread& main_;
  IndicatorFactory makeIndicator_;
  std::string iconFolder_;

  // Main thread only.
  std::unique_ptr<Indicator> indicator_;
  GObjectPtr<GtkWidget> menu_;
  bool menuShown_ = false;
  std::string shownIcon_;

  std::mutex iconsMu_;  // icon files are written on the calling thread
  std::map<const std::uint8_t*, std::string> iconNames_;

  // Guards the run state and the click callbacks: a click is delivered only while Run is
  // going, and never after it has returned.
  std::mutex mu_;
  std::condition_variable cv_;
  bool quit_ = false;
  bool running_ = false;
  std::vector<std::function<void()>> onClick_;
};

}  // namespace velmorin::shell::desktop
