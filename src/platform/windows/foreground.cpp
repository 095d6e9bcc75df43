#include "platform/foreground.hpp"

#include "base/windows/wide.hpp"
#include "platform/texts.hpp"

namespace velmorin::platform {
namespace {

// Windows lets only the thread that owns the foreground raise another window; sharing
// its input state for the moment of the call lends us that right.
class InputAttachment {
 public:
  InputAttachment(DWORD foreground, DWORD self) : foreground_(foreground), self_(self) {
    attached_ = foreground_ != 0 && foreground_ != self_;
    if (attached_) AttachThreadInput(foreground_, self_, TRUE);
  }
  ~InputAttachment() {
    if (attached_) AttachThreadInput(foreground_, self_, FALSE);
  }
  InputAttachment(const InputAttachment&) = delete;
  InputAttachment& operator=(const InputAttachment&) = delete;

 private:
  DWORD foreground_;
  DWORD self_;
  bool attached_;
};

}  // namespace

Status BringToForeground(std::string_view title, const WindowRaiser&) {
  auto wide = win::toWide(title);
  if (!wide) return fail(wide.error());
  HWND window = FindWindowW(nullptr, wide->c_str());
  if (!window) return fail(texts::kWindowNotFound + std::string(title));

  ShowWindow(window, SW_RESTORE);
  BringWindowToTop(window);
  InputAttachment input(GetWindowThreadProcessId(GetForegroundWindow(), nullptr),
                        GetCurrentThreadId());
  // A pressed Alt key makes the system accept the foreground change from us.
  keybd_event(VK_MENU, 0, 0, 0);
  SetForegroundWindow(window);
  keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (GetForegroundWindow() == window) break;
    Sleep(100);
    SetForegroundWindow(window);
  }
  // Another program may keep the front; the window is shown all the same.
  return {};
}

}  // namespace velmorin::platform
