/*
 * Keeps one notification-area icon in line with values that other threads set. SetIcon, SetTooltip
 * and Quit store a value under mu_ and post a message; sync() on the window's thread copies the
 * values, releases the lock and only then calls the system. Clicks run on that thread too:
 * showMenu() gets an identifier from the menu and command() turns it back into an index into the
 * entries. command() and Run share quit_ and inFlight_, so Run waits for a click function still
 * running.
 */
#include "shell/windows/notify_icon.hpp"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "base/windows/wide.hpp"

namespace velmorin::shell::windows {

namespace {

constexpr const wchar_t* kWindowClass = L"VelmorinNotifyIcon";
// Not the main window's title: that one is found by its title.
constexpr const wchar_t* kWindowName = L"Velmorin notification icon";
constexpr UINT kIconId = 1;
constexpr UINT kIconMessage = WM_APP + 1;  // the icon's mouse events
constexpr UINT kSyncMessage = WM_APP + 2;  // the wanted icon or tooltip changed
constexpr UINT kCloseMessage = WM_APP + 3;

// Little-endian: the bytes 0x16 0 0 0 give 22. The caller makes sure that at + 3 is inside `b`.
std::uint32_t readU32(std::span<const std::uint8_t> b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// The first image of an ICO file as an icon; null when the bytes hold none.
HICON iconFromIco(std::span<const std::uint8_t> ico) {
  constexpr size_t kHeader = 6, kEntry = 16;
  if (ico.size() < kHeader + kEntry || ico[2] != 1 || (ico[4] | ico[5]) == 0) return nullptr;
  const std::uint32_t size = readU32(ico, kHeader + 8);
  const std::uint32_t offset = readU32(ico, kHeader + 12);
  // Subtracting avoids a sum that could wrap in 32 bits, and the first test keeps the subtraction
  // from wrapping. With 100 bytes and offset 22, size 78 passes and 79 does not.
  if (offset > ico.size() || size > ico.size() - offset) return nullptr;
  return CreateIconFromResourceEx(const_cast<PBYTE>(ico.data() + offset), size, TRUE, 0x00030000, 0,
                                  0, LR_DEFAULTCOLOR);
}

}  // namespace

NotifyIconBackend::NotifyIconBackend(std::function<bool()> onSessionEnd)
    : onSessionEnd_(std::move(onSessionEnd)) {
  // Started here and not in the initializer list: thread_ is declared before mu_ and cv_, which
  // the new thread uses.
  thread_ = std::thread([this] { threadMain(); });
  std::unique_lock lock(mu_);
  // Waits for a flag and not for window_, which stays null when creation failed. window_ is not
  // written after this, so post() reads it without the lock.
  cv_.wait(lock, [this] { return windowSettled_; });
}

NotifyIconBackend::~NotifyIconBackend() {
  // Comes first, so that the sync() run for kCloseMessage finds the icon unwanted. A click
  // function must not destroy the backend: its thread cannot join itself.
  Quit();
  post(kCloseMessage);
  thread_.join();
}

void NotifyIconBackend::threadMain() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);  // fails harmlessly when an earlier backend registered it
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  // A top-level window, never shown: only those hear that the session ends.
  const HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, kWindowName, WS_POPUP, 0, 0, 0,
                                    0, nullptr, nullptr, instance, this);
  {
    std::lock_guard lock(mu_);
    window_ = hwnd;
    threadId_ = GetCurrentThreadId();
    windowSettled_ = true;
  }
  cv_.notify_all();
  if (hwnd == nullptr) return;

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  for (auto& [bytes, icon] : icons_) {
    if (icon != nullptr) DestroyIcon(icon);
  }
}

LRESULT CALLBACK NotifyIconBackend::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<NotifyIconBackend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr || self->window_ != hwnd) {
    // Before CreateWindowExW has returned, or after the window has gone.
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  return self->handle(msg, wp, lp);
}

LRESULT NotifyIconBackend::handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kIconMessage:
      if (LOWORD(lp) == WM_LBUTTONUP || LOWORD(lp) == WM_RBUTTONUP ||
          LOWORD(lp) == WM_CONTEXTMENU) {
        showMenu();
      }
      return 0;
    case kSyncMessage:
      sync();
      return 0;
    case kCloseMessage:
      sync();  // Quit came first: the icon goes
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_COMMAND:
      command(LOWORD(wp));
      return 0;
    case WM_QUERYENDSESSION:
      return sessionEnds() ? TRUE : FALSE;
    case WM_ENDSESSION:
      if (wp != FALSE) sessionEnds();
      return 0;
    default:
      break;
  }
  // Known only at run time, so it cannot be a case label. Without the test for 0, a failed
  // registration would match the WM_NULL that showMenu() posts.
  if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
    // Explorer started again: its notification area no longer holds the icon.
    {
      std::lock_guard lock(mu_);
      shown_ = false;
    }
    shownIcon_ = nullptr;
    sync();
    return 0;
  }
  return DefWindowProcW(window_, msg, wp, lp);
}

void NotifyIconBackend::sync() {
  std::span<const std::uint8_t> icon;
  std::wstring tooltip;
  bool want = false;
  bool shown = false;
  {
    std::lock_guard lock(mu_);
    want = running_ && !quit_ && !wantedIcon_.empty();
    icon = wantedIcon_;
    tooltip = tooltip_;
    shown = shown_;
  }
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = window_;
  nid.uID = kIconId;
  if (!want) {
    if (shown && Shell_NotifyIconW(NIM_DELETE, &nid)) {
      std::lock_guard lock(mu_);
      shown_ = false;
    }
    shownIcon_ = nullptr;
    return;
  }
  // Images are compared by address, not content. SetIcon and SetTooltip in quick succession post
  // two messages: the first sync() may apply both values, and the second then ends here.
  if (shown && icon.data() == shownIcon_ && tooltip == shownTooltip_) return;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = kIconMessage;
  nid.hIcon = iconFor(icon);
  // `nid` starts zeroed, so leaving the last element alone ends the text: with 128 elements, a
  // tooltip of 200 keeps its first 127.
  const size_t tipChars = std::min(tooltip.size(), std::size(nid.szTip) - 1);
  std::memcpy(nid.szTip, tooltip.data(), tipChars * sizeof(wchar_t));
  // An icon the area still holds (TaskbarCreated without a restart) takes a modify instead.
  const bool done = shown ? Shell_NotifyIconW(NIM_MODIFY, &nid)
                          : Shell_NotifyIconW(NIM_ADD, &nid) || Shell_NotifyIconW(NIM_MODIFY, &nid);
  if (!done) return;  // TaskbarCreated retries
  {
    std::lock_guard lock(mu_);
    shown_ = true;
    if (icon.data() != shownIcon_) ++changes_;
  }
  shownIcon_ = icon.data();
  shownTooltip_ = tooltip;
}

// Decodes once per address and keeps the result, a null one too, until the thread ends. Other
// bytes put later at the same address would still get the first icon.
HICON NotifyIconBackend::iconFor(std::span<const std::uint8_t> ico) {
  auto [it, added] = icons_.try_emplace(ico.data(), nullptr);
  if (added) it->second = iconFromIco(ico);
  return it->second;
}

void NotifyIconBackend::showMenu() {
  std::vector<Item> items;
  {
    std::lock_guard lock(mu_);
    if (!running_ || quit_) return;
    // A copy, so the menu is open without the lock held. Entries are only appended, so an index
    // taken here names the same entry in command().
    items = items_;
  }
  const HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // A separator uses up a number without getting an identifier: for Open, separator, Quit the
  // identifiers are 1 and 3.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].title.empty()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING, kFirstCommand + i, items[i].title.c_str());
    }
  }
  POINT at{};
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only while its window is in front.
  SetForegroundWindow(window_);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window_, nullptr));
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (chosen != 0) command(chosen);
}

void NotifyIconBackend::command(UINT id) {
  std::function<void()> onClick;
  {
    std::lock_guard lock(mu_);
    if (!running_ || quit_ || id < kFirstCommand || id - kFirstCommand >= items_.size()) return;
    // Copied and called without the lock, since a click function may call Quit or AddItem, which
    // take mu_ themselves. Counting it under the same lock as the quit_ test leaves Run no moment
    // to return in between.
    onClick = items_[id - kFirstCommand].onClick;
    if (!onClick) return;
    ++inFlight_;
  }
  onClick();
  {
    std::lock_guard lock(mu_);
    --inFlight_;
  }
  cv_.notify_all();
}

bool NotifyIconBackend::sessionEnds() {
  // WM_QUERYENDSESSION and then WM_ENDSESSION: the program quits once.
  if (sessionQuit_) return true;
  // Without a function the session may end at once. A refusal leaves the flag false, so the next
  // message asks again.
  sessionQuit_ = !onSessionEnd_ || onSessionEnd_();
  return sessionQuit_;
}

void NotifyIconBackend::post(UINT msg) {
  // With a null window the message would go to the calling thread's own queue.
  if (window_ != nullptr) PostMessageW(window_, msg, 0, 0);
}

void NotifyIconBackend::SetIcon(std::span<const std::uint8_t> ico) {
  {
    std::lock_guard lock(mu_);
    wantedIcon_ = ico;
  }
  post(kSyncMessage);
}

void NotifyIconBackend::SetTooltip(const std::string& text) {
  auto wide = win::toWide(text);
  {
    std::lock_guard lock(mu_);
    tooltip_ = wide ? *wide : std::wstring();
  }
  post(kSyncMessage);
}

void NotifyIconBackend::AddItem(const std::string& title, const std::string&,
                                std::function<void()> onClick) {
  auto wide = win::toWide(title);
  std::lock_guard lock(mu_);
  // An empty title would turn the entry into a separator, hence the question mark.
  items_.push_back({wide && !wide->empty() ? *wide : std::wstring(L"?"), std::move(onClick)});
}

void NotifyIconBackend::AddSeparator() {
  std::lock_guard lock(mu_);
  items_.push_back({});
}

void NotifyIconBackend::Run(std::function<void()> onReady) {
  {
    std::lock_guard lock(mu_);
    if (quit_) return;
    running_ = true;
  }
  if (onReady) onReady();
  std::unique_lock lock(mu_);
  // A click function that called Quit is itself still running then; Run returns only after it has.
  cv_.wait(lock, [this] { return quit_ && inFlight_ == 0; });
  running_ = false;
}

void NotifyIconBackend::Quit() {
  {
    std::lock_guard lock(mu_);
    quit_ = true;
  }
  cv_.notify_all();
  post(kSyncMessage);
}

bool NotifyIconBackend::iconShown() {
  std::lock_guard lock(mu_);
  return shown_;
}

int NotifyIconBackend::iconChanges() {
  std::lock_guard lock(mu_);
  return changes_;
}

}  // namespace velmorin::shell::windows
