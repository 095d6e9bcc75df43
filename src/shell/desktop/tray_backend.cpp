/*
 * Carries tray calls from other threads to the GTK main thread as posted work, which runs in the
 * order it was posted. Run has the indicator and menu made there, lets its caller fill them
 * through onReady, then posts the showing and sleeps until Quit. The widgets and the indicator are
 * touched on the main thread alone and need no lock, while one mutex guards the run state with the
 * click callbacks and another the icon names.
 */
#include "shell/desktop/tray_backend.hpp"

#include "shell/desktop/icons.hpp"
#include "shell/diagnostics.hpp"

namespace velmorin::shell::desktop {

IndicatorTrayBackend::IndicatorTrayBackend(MainThread& main, IndicatorFactory makeIndicator,
                                           std::string iconFolder)
    : main_(main), makeIndicator_(std::move(makeIndicator)), iconFolder_(std::move(iconFolder)) {}

IndicatorTrayBackend::~IndicatorTrayBackend() {
  indicator_.reset();
  // Destroying the menu takes its items and their click handlers, which hold this object's
  // address, with it. The holder's own reference is released afterwards.
  if (menu_) gtk_widget_destroy(menu_.get());
}

std::string IndicatorTrayBackend::iconName(std::span<const std::uint8_t> ico) {
  std::lock_guard lock(iconsMu_);
  // An image is known by the address of its bytes, not by their content, so each image must stay
  // in place unchanged while the backend lives.
  if (auto it = iconNames_.find(ico.data()); it != iconNames_.end()) return it->second;
  std::string name = "velmorin-tray-" + std::to_string(iconNames_.size());
  auto image = pixbufFromIco(ico);
  Status written = image ? writePng(image->get(), iconFolder_ + "/" + name + ".png")
                         : Status(std::unexpected(image.error()));
  if (!written) {
    writeDiagnostic("tray icon: " + written.error().message());
    name.clear();
  }
  // Remembered either way: a picture that cannot be written is not tried every 500 ms.
  iconNames_.emplace(ico.data(), name);
  return name;
}

void IndicatorTrayBackend::SetIcon(std::span<const std::uint8_t> ico) {
  // The file is written here, before the post, so it is there when the indicator looks the name
  // up.
  std::string name = iconName(ico);
  if (name.empty()) return;
  main_.post([this, name] {
    // The blink sets the same icon again at every idle tick; the host need not hear it.
    if (!indicator_ || name == shownIcon_) return;
    shownIcon_ = name;
    indicator_->SetIcon(name);
  });
}

void IndicatorTrayBackend::SetTooltip(const std::string& text) {
  main_.post([this, text] {
    if (indicator_) indicator_->SetTooltip(text);
  });
}

void IndicatorTrayBackend::AddItem(const std::string& title, const std::string& tooltip,
                                   std::function<void()> onClick) {
  size_t index;
  {
    std::lock_guard lock(mu_);
    // Callbacks are only ever appended, so an index stays valid for its menu item. It is taken
    // under the lock because several threads may add items.
    index = onClick_.size();
    onClick_.push_back(std::move(onClick));
  }
  main_.post([this, title, tooltip, index] {
    if (!menu_) return;
    GtkWidget* item = gtk_menu_item_new_with_label(title.c_str());
    if (!tooltip.empty()) gtk_widget_set_tooltip_text(item, tooltip.c_str());
    g_object_set_data(G_OBJECT(item), "velmorin-index", GSIZE_TO_POINTER(index));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* it, gpointer self) {
                       auto i = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(it), "velmorin-index"));
                       static_cast<IndicatorTrayBackend*>(self)->clicked(i);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), item);
    menuChanged();
  });
}

void IndicatorTrayBackend::AddSeparator() {
  main_.post([this] {
    if (!menu_) return;
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), gtk_separator_menu_item_new());
    menuChanged();
  });
}

void IndicatorTrayBackend::menuChanged() {
  // Shows the items, which start hidden; for a menu this does not pop up the menu itself. Callers
  // have checked menu_, and makeItem sets indicator_ before it.
  gtk_widget_show_all(menu_.get());
  // Before the first showing the whole menu is handed over at once (see Run).
  if (menuShown_) indicator_->SetMenu(GTK_MENU(menu_.get()));
}

void IndicatorTrayBackend::clicked(size_t index) {
  // Held through the callback, so Run cannot return in the middle of a click. A callback must
  // therefore not call AddItem or Quit directly, as both take this lock.
  std::lock_guard lock(mu_);
  if (!running_ || index >= onClick_.size() || !onClick_[index]) return;
  onClick_[index]();
}

void IndicatorTrayBackend::makeItem() {
  if (!indicator_) {
    indicator_ = makeIndicator_();
    indicator_->SetIconFolder(iconFolder_);
    // A new menu's reference is floating; sinking it gives menu_ a reference of its own to
    // release.
    menu_.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
  }
}

void IndicatorTrayBackend::Run(std::function<void()> onReady) {
  {
    std::lock_guard lock(mu_);
    // quit_ is never reset, so a Run that comes after Quit returns at once.
    if (quit_) return;
    running_ = true;
  }
  bool made = main_
                  .call([this] {
                    makeItem();
                    // call hands back an optional result, so the work needs a value to return; an
                    // empty one means the loop ended first and becomes false.
                    return true;
                  })
                  .value_or(false);
  if (made) {
    if (onReady) onReady();
    // What onReady set up was posted before this, so the item shows complete.
    main_.post([this] {
      menuShown_ = true;
      indicator_->SetMenu(GTK_MENU(menu_.get()));
      indicator_->SetShown(true);
    });
    std::unique_lock lock(mu_);
    // The condition is checked before sleeping, so a Quit made during onReady is not missed.
    cv_.wait(lock, [&] { return quit_; });
  }
  std::lock_guard lock(mu_);
  running_ = false;
}

void IndicatorTrayBackend::Quit() {
  {
    std::lock_guard lock(mu_);
    quit_ = true;
    cv_.notify_all();
  }
  main_.post([this] {
    if (indicator_) indicator_->SetShown(false);
  });
}

bool IndicatorTrayBackend::shown() const { return indicator_ && indicator_->HostShows(); }

}  // namespace velmorin::shell::desktop
