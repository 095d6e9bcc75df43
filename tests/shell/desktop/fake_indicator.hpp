#pragma once
// An indicator that records what the tray shows (icon names, tooltip, menu, whether it is
// shown) instead of talking to a tray host, which no virtual display has. Its menu can be
// clicked from any thread: the click is made on the main thread, as a host would.
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/desktop/indicator.hpp"

namespace velmorin::shell::desktop::testing {

struct IndicatorLog {
  std::mutex mu;
  std::condition_variable cv;
  std::string folder;
  std::vector<std::string> icons;
  std::string tooltip;
  GtkMenu* menu = nullptr;
  bool shown = false;
  bool hostShows = true;  // false: a desktop without a notification area
  int made = 0;

  // The menu's entries as labels, "-" for a separator. Main thread only.
  static std::vector<std::string> labels(GtkMenu* menu) {
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* it = children; it != nullptr; it = it->next) {
      auto* item = GTK_MENU_ITEM(it->data);
      out.emplace_back(GTK_IS_SEPARATOR_MENU_ITEM(item) ? "-" : gtk_menu_item_get_label(item));
    }
    g_list_free(children);
    return out;
  }

  // Activates the entry labelled `label`; false when there is none. Main thread only.
  bool activate(const std::string& label) {
    GtkMenu* m;
    {
      std::lock_guard lock(mu);
      m = menu;
    }
    if (m == nullptr) return false;
    bool found = false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(m));
    for (GList* it = children; it != nullptr; it = it->next) {
      auto* item = GTK_MENU_ITEM(it->data);
      if (!GTK_IS_SEPARATOR_MENU_ITEM(item) && label == gtk_menu_item_get_label(item)) {
        gtk_menu_item_activate(item);
        found = true;
        break;
      }
    }
    g_list_free(children);
    return found;
  }

  // From a thread other than the main one: clicks `label` on the main thread and waits.
  bool clickFromAnotherThread(const std::string& label) {
    struct Click {
      IndicatorLog* log;
      std::string label;
      std::promise<bool> done;
    };
    auto* click = new Click{this, label, {}};
    auto result = click->done.get_future();
    g_idle_add(
        [](gpointer p) -> gboolean {
          std::unique_ptr<Click> c(static_cast<Click*>(p));
          c->done.set_value(c->log->activate(c->label));
          return G_SOURCE_REMOVE;
        },
        click);
    return result.wait_for(std::chrono::seconds(30)) == std::future_status::ready && result.get();
  }
};

class FakeIndicator final : public Indicator {
 public:
  explicit FakeIndicator(std::shared_ptr<IndicatorLog> log) : log_(std::move(log)) {
    std::lock_guard lock(log_->mu);
    ++log_->made;
  }
  ~FakeIndicator() override {
    std::lock_guard lock(log_->mu);
    log_->menu = nullptr;
    log_->shown = false;
  }
  void SetIconFolder(const std::string& folder) override {
    record([&] { log_->folder = folder; });
  }
  void SetIcon(const std::string& name) override {
    record([&] { log_->icons.push_back(name); });
  }
  void SetTooltip(const std::string& text) override {
    record([&] { log_->tooltip = text; });
  }
  void SetMenu(GtkMenu* menu) override {
    record([&] { log_->menu = menu; });
  }
  void SetShown(bool shown) override {
    record([&] { log_->shown = shown; });
  }
  bool HostShows() const override {
    std::lock_guard lock(log_->mu);
    return log_->shown && log_->hostShows;
  }

 private:
  template <typename F>
  void record(F change) {
    std::lock_guard lock(log_->mu);
    change();
    log_->cv.notify_all();
  }
  std::shared_ptr<IndicatorLog> log_;
};

inline IndicatorFactory recordingIndicator(std::shared_ptr<IndicatorLog> log) {
  return [log] { return std::make_unique<FakeIndicator>(log); };
}

}  // namespace velmorin::shell::desktop::testing
