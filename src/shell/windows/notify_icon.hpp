#pragma once
// The tray's backend on Windows: an icon in the notification area (Shell_NotifyIconW) owned
// by a hidden top-level window on a thread of its own, which lives as long as this object.
// The window's thread shows the popup menu and runs the items' click functions; the setters
// post to it, so they may be called from any thread. When Explorer restarts ("TaskbarCreated")
// the icon is added again. The same window hears the end of the Windows session
// (WM_QUERYENDSESSION, WM_ENDSESSION): it runs the session-end function, which quits the
// program, before it answers. Compiled only for Windows.
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tray/backend.hpp"

namespace velmorin::shell::windows {

class NotifyIconBackend final : public tray::TrayBackend {
 public:
  // The window's command identifier (WM_COMMAND) of the first menu entry; each later entry,
  // separators counted, has the next one.
  static constexpr UINT kFirstCommand = 1;

  // Starts the window's thread and returns once the window exists (or could not be made,
  // then the icon never shows and Run returns at Quit). `onSessionEnd` runs on that thread
  // when the session ends and returns true once the program has quit, false when the quit
  // was refused; the session is then asked to wait.
  explicit NotifyIconBackend(std::function<bool()> onSessionEnd = {});
  // Removes the icon, destroys the window and ends its thread.
  ~NotifyIconBackend() override;
  NotifyIconBackend(const NotifyIconBackend&) = delete;
  NotifyIconBackend& operator=(const NotifyIconBackend&) = delete;

  void SetIcon(std::span<const std::uint8_t> ico) override;
  void SetTooltip(const std::string& text) override;
  void AddItem(const std::string& title, const std::string& tooltip,
               std::function<void()> onClick) override;
  void AddSeparator() override;
  // Calls onReady on the calling thread, then waits for Quit; the icon shows from the first
  // SetIcon and goes at Quit. Once per backend.
  void Run(std::function<void()> onReady) override;
  void Quit() override;

  // The hidden window; null when it could not be made.
  HWND window() const { return window_; }
  // The thread that owns the window and runs the click functions.
  DWORD windowThread() const { return threadId_; }
  // Whether the icon is in the notification area: added, and not removed since.
  bool iconShown();
  // How many times the system took a new image for the icon (the first one included).
  int iconChanges();

 private:
  struct Item {
    std::wstring title;  // empty: a separator
    std::function<void()> onClick;
  };

  void threadMain();
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
  // Brings the icon in the notification area in line with what is wanted. Window thread.
  void sync();
  void showMenu();
  void command(UINT id);
  bool sessionEnds();
  HICON iconFor(std::span<const std::uint8_t> ico);
  void post(UINT msg);

  std::function<bool()> onSessionEnd_;
  std::thread thread_;
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  UINT taskbarCreated_ = 0;

  std::mutex mu_;
  std::condition_variable cv_;
  bool windowSettled_ = false;
  bool running_ = false;  // between Run's start and Quit: clicks reach the items
  bool quit_ = false;
  int inFlight_ = 0;                          // click functions running now; Run waits for them
  std::span<const std::uint8_t> wantedIcon_;  // empty until the first SetIcon
  std::wstring tooltip_;
  std::vector<Item> items_;
  bool shown_ = false;
  int changes_ = 0;

  // Window thread only.
  std::map<const std::uint8_t*, HICON> icons_;
  const std::uint8_t* shownIcon_ = nullptr;
  std::wstring shownTooltip_;
  bool sessionQuit_ = false;  // the session's end has quit the program
};

}  // namespace velmorin::shell::windows
