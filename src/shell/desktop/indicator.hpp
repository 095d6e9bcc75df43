#pragma once
// The notification-area item as the desktop's tray host sees it: an icon looked up by
// name in a folder of the program's own, a tooltip, a menu, and whether it is shown. The
// real one speaks to the host through Ayatana AppIndicator; tests put a recording one in
// its place, since no tray host runs on a virtual display. Main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

namespace velmorin::shell::desktop {

class Indicator {
 public:
  virtual ~Indicator() = default;
  // The folder the icon names are looked up in (NAME.png).
  virtual void SetIconFolder(const std::string& folder) = 0;
  virtual void SetIcon(const std::string& name) = 0;
  virtual void SetTooltip(const std::string& text) = 0;
  // The menu shown for the item; the indicator keeps its own reference. Called again
  // after the menu has changed.
  virtual void SetMenu(GtkMenu* menu) = 0;
  virtual void SetShown(bool shown) = 0;
  // Whether the desktop shows the item now: a tray host has taken it. A desktop without a
  // notification area shows nothing, however the item is set.
  virtual bool HostShows() const = 0;
};

using IndicatorFactory = std::function<std::unique_ptr<Indicator>()>;

// The Ayatana AppIndicator item with the identifier `id`.
std::unique_ptr<Indicator> makeAppIndicator(const std::string& id);

}  // namespace velmorin::shell::desktop
