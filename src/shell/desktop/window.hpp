#pragma once
// The main window: a GTK window holding the web view that shows the program's page from
// its own loopback bridge. Closing it only hides it. The view stays on the bridge's
// origin: other navigations are refused, and the addresses the page opens on purpose go
// to the system browser. Main thread only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "shell/desktop/drop.hpp"

namespace velmorin::shell::desktop {

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

struct WindowLook {
  std::string title;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  Rgb background;
};

struct WindowLinks {
  // The first address loaded (it carries the token); never shown.
  std::string address;
  // The bridge's port: http://127.0.0.1:PORT is the only origin the view shows.
  int port = 0;
  DropHandler onDrop;
  // An address the page asked to open outside the window.
  std::function<void(const std::string& uri)> openOutside;
  // Whether a tray icon is shown to bring the window back; empty: always. Main thread.
  std::function<bool()> trayShown;
};

class MainWindow {
 public:
  // Shows the window and starts loading the page.
  MainWindow(const WindowLook& look, WindowLinks links);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  bool visible() const;

  // Hides the window, or minimises it where no tray icon would bring it back.
  void hide();
  bool minimised() const;
  void show();
  void unminimise();
  // Shows, un-minimises and presents the window when `title` is its title; false when not.
  bool raise(std::string_view title);

  // Runs `script` in the page and answers with its value as JSON text ("null" for none),
  // or the script's error.
  void evaluate(const std::string& script, std::function<void(Result<std::string>)> done);

 private:
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                 gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static void onCrashed(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  std::string title_;
  WindowLinks links_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool placed_ = false;  // a position was kept when the window was hidden
  int x_ = 0;
  int y_ = 0;
};

}  // namespace velmorin::shell::desktop
