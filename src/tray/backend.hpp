#pragma once
// What the tray needs from a notification-area toolkit: an icon, a tooltip, a menu of
// items and separators, and a loop. The desktop shell lends one backed by a real toolkit;
// NullTrayBackend draws nothing.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace velmorin::tray {

class TrayBackend {
 public:
  virtual ~TrayBackend() = default;

  // The setters may be called from any thread once Run has called onReady.
  // `ico` is an ICO file's bytes and lives as long as the program.
  virtual void SetIcon(std::span<const std::uint8_t> ico) = 0;
  virtual void SetTooltip(const std::string& text) = 0;
  // Adds a menu item below the ones added before; onClick runs on the backend's thread
  // at each click.
  virtual void AddItem(const std::string& title, const std::string& tooltip,
                       std::function<void()> onClick) = 0;
  virtual void AddSeparator() = 0;

  // Runs the toolkit's loop until Quit: calls onReady once when the icon can be set up,
  // and returns only after onReady has returned. A Quit that comes first makes Run return
  // without calling onReady. After Run has returned no click callback is called.
  virtual void Run(std::function<void()> onReady) = 0;
  // Ends Run; any thread, any time, more than once.
  virtual void Quit() = 0;
};

}  // namespace velmorin::tray
