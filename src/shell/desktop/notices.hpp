#pragma once
// A task's end told by a desktop notification while the window is out of the user's sight:
// hidden to the tray, minimised, or behind the window the user works in. While it is in
// front the page itself shows the change, and nothing pops up.
#include <functional>
#include <memory>
#include <string_view>

namespace velmorin::shell::desktop {

// Shows one notification. Fire and forget: where the desktop has no notification service,
// nothing is shown and nothing is reported.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Show(std::string_view title, std::string_view body) = 0;
};

// The desktop's notification service (org.freedesktop.Notifications on the session bus),
// reached through GIO. Any thread.
std::unique_ptr<Notifier> makeDesktopNotifier();

class Notices {
 public:
  // `inSight` tells whether the window is in front of the user now; both outlive this.
  Notices(Notifier& notifier, std::function<bool()> inSight)
      : notifier_(notifier), inSight_(std::move(inSight)) {}

  void TaskEnded(std::string_view title, std::string_view body) {
    if (!inSight_()) notifier_.Show(title, body);
  }

 private:
  Notifier& notifier_;
  std::function<bool()> inSight_;
};

}  // namespace velmorin::shell::desktop
