#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "shell/desktop/gobject_ptr.hpp"
#include "shell/desktop/indicator.hpp"

namespace velmorin::shell::desktop {

namespace {

bool xTrayPresent() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const std::string name =
      "_NET_SYSTEM_TRAY_S" +
      std::to_string(gdk_x11_screen_get_screen_number(gdk_display_get_default_screen(display)));
  return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
}

class AppIndicatorItem final : public Indicator {
 public:
  explicit AppIndicatorItem(const std::string& id)
      // The icon is named before the item is shown; an empty name shows nothing meanwhile.
      : item_(app_indicator_new(id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS)) {}

  ~AppIndicatorItem() override {
    app_indicator_set_status(item_.get(), APP_INDICATOR_STATUS_PASSIVE);
  }

  void SetIconFolder(const std::string& folder) override {
    app_indicator_set_icon_theme_path(item_.get(), folder.c_str());
  }
  void SetIcon(const std::string& name) override {
    app_indicator_set_icon_full(item_.get(), name.c_str(), "Velmorin");
  }
  // Hosts that follow the StatusNotifierItem rules show the title as the item's tooltip.
  void SetTooltip(const std::string& text) override {
    app_indicator_set_title(item_.get(), text.c_str());
  }
  void SetMenu(GtkMenu* menu) override { app_indicator_set_menu(item_.get(), menu); }
  void SetShown(bool shown) override {
    app_indicator_set_status(item_.get(),
                             shown ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
  }
  // Registered with a StatusNotifier host, or an X tray manager (the library's fallback
  // icon embeds there) owns the screen's tray selection.
  bool HostShows() const override {
    gboolean connected = FALSE;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(item_.get()), "connected") != nullptr) {
      g_object_get(item_.get(), "connected", &connected, nullptr);
    }
    return connected || xTrayPresent();
  }

 private:
  GObjectPtr<AppIndicator> item_;
};

}  // namespace

std::unique_ptr<Indicator> makeAppIndicator(const std::string& id) {
  return std::make_unique<AppIndicatorItem>(id);
}

}  // namespace velmorin::shell::desktop
