#include <gio/gio.h>

#include <string>

#include "shell/desktop/notices.hpp"
#include "shell/desktop/texts.hpp"

namespace velmorin::shell::desktop {
namespace {

class DesktopNotifier final : public Notifier {
 public:
  void Show(std::string_view title, std::string_view body) override {
    // The bus is shared by the whole process and kept once made; the call is not waited
    // for, so a desktop without the service costs nothing but the message.
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
      g_clear_error(&error);
      return;
    }
    const std::string summary(title), text(body);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("velmorin"));
    // (app name, id to replace, icon, summary, body, actions, hints, timeout: the server's)
    GVariant* args = g_variant_new("(susssasa{sv}i)", texts::kNoticeAppName, 0u, "velmorin",
                                   summary.c_str(), text.c_str(), &actions, &hints, -1);
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify", args, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    g_object_unref(bus);
  }
};

}  // namespace

std::unique_ptr<Notifier> makeDesktopNotifier() { return std::make_unique<DesktopNotifier>(); }

}  // namespace velmorin::shell::desktop
