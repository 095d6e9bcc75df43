/*
 * Builds a GTK window around one WebKit view and steers both through signal callbacks that get the
 * MainWindow back as their user data. The constructor connects them before the first load, so
 * navigations, the first included, are judged against the bridge's origin: let in, handed to
 * openOutside or dropped. Closing the window ends in hide(), which keeps the position that show()
 * restores. evaluate() answers later, from the main loop, through a callback kept on the heap.
 */
#include "shell/desktop/window.hpp"

#include <cstdio>

#include "shell/desktop/gobject_ptr.hpp"
#include "shell/desktop/icons.hpp"
#include "shell/desktop/web_policy.hpp"

namespace velmorin::shell::desktop {

namespace {

void paintBackground(GtkWidget* window, WebKitWebView* view, Rgb c) {
  char css[96];
  // Three ints of at most eleven characters each make 72 characters here, so the text always fits
  // the buffer.
  std::snprintf(css, sizeof css, "window { background-color: rgb(%d, %d, %d); }", c.red, c.green,
                c.blue);
  auto provider = adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
  // The style context takes its own reference, so the provider outlives the local pointer. It
  // styles this window alone, not the widgets inside it.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The view shows the same colour until the page has painted.
  GdkRGBA rgba = {c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0};
  // GDK wants channels from 0 to 1: a red of 51 becomes 0.2.
  webkit_web_view_set_background_color(view, &rgba);
}

// release() gives each icon's reference to the list. GTK takes references of its own when the list
// is set, so the list and its references are dropped here afterwards.
void setIcons(GtkWindow* window) {
  GList* icons = nullptr;
  for (int size : {16, 32, 48, 64, 128})
    icons = g_list_append(icons, drawProgramIcon(size).release());
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

// Never null: a missing request or address gives "", which is not on the bridge's origin. The text
// belongs to the request, so callers copy it into a string before the action goes away.
const char* requestUri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

}  // namespace

MainWindow::MainWindow(const WindowLook& look, WindowLinks links)
    : title_(look.title), links_(std::move(links)) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, title_.c_str());
  gtk_window_set_default_size(window_, look.width, look.height);
  GdkGeometry hints = {};
  hints.min_width = look.minWidth;
  hints.min_height = look.minHeight;
  // Only the minimum size is taken from the hints, as the flag says; the zeros in the other fields
  // are ignored.
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  setIcons(window_);

  // Nothing the page stores (caches, and the session storage where it keeps the token it
  // took from its address) is written to disk: it lives only as long as this process.
  auto context = adopt(webkit_web_context_new_ephemeral());
  view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context.get()));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  paintBackground(GTK_WIDGET(window_), view_, look.background);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  // The callbacks receive a bare pointer to this object, so it must keep its address and
  // disconnect them before it goes.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::onDelete), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&MainWindow::onDecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&MainWindow::onCreate), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&MainWindow::onCrashed), this);
  attachDropTarget(GTK_WIDGET(window_), GTK_WIDGET(view_), links_.onDrop);

  // This load passes through onDecidePolicy too, so the address and links_.port must agree, or the
  // page would be refused.
  webkit_web_view_load_uri(view_, links_.address.c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

// Disconnecting comes first, because destroying the widgets can emit signals and the callbacks
// would then reach a half-destroyed object. Destroying the window also destroys the view inside
// it, so view_ must not be used after that.
MainWindow::~MainWindow() {
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

bool MainWindow::visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

bool MainWindow::minimised() const {
  // There is no GdkWindow until the widget is realised; until then the window counts as not
  // minimised.
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(window_));
  return w != nullptr && (gdk_window_get_state(w) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

// TRUE stops GTK's default handling, which would destroy the window and leave window_ and view_
// dangling.
gboolean MainWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->hide();
  return TRUE;
}

gboolean MainWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer p) {
  auto* self = static_cast<MainWindow*>(p);
  // A response decision is not a navigation decision, so it has to leave before the cast below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = requestUri(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (onBridgeOrigin(uri, self->links_.port)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // A link the user clicked is meant for the browser; anything else just stays out.
    bool clicked = webkit_navigation_action_get_navigation_type(action) ==
                       WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                   webkit_navigation_action_is_user_gesture(action);
    if (clicked && self->links_.openOutside) self->links_.openOutside(uri);
  } else if (self->links_.openOutside) {
    self->links_.openOutside(uri);  // a new window: the page's way to open an address
  }
  // Reached by refused navigations and new windows alike: the view stays on its page whether or
  // not the address went outside.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* MainWindow::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer p) {
  auto* self = static_cast<MainWindow*>(p);
  if (self->links_.openOutside) self->links_.openOutside(requestUri(action));
  return nullptr;  // no second window, ever
}

// Loads the first address rather than the one last shown, since that one carries the token the
// page needs to start again.
void MainWindow::onCrashed(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer p) {
  auto* self = static_cast<MainWindow*>(p);
  // A page whose process died shows nothing; a fresh load starts a new one.
  webkit_web_view_load_uri(self->view_, self->links_.address.c_str());
}

void MainWindow::hide() {
  // A second call must not overwrite the kept position with that of a window already hidden.
  if (!visible()) return;
  if (links_.trayShown && !links_.trayShown()) {
    gtk_window_iconify(window_);
    return;
  }
  // Read while the window is still on screen; once it is hidden the position may no longer be
  // meaningful.
  gtk_window_get_position(window_, &x_, &y_);
  placed_ = true;
  gtk_widget_hide(GTK_WIDGET(window_));
}

void MainWindow::show() {
  // A visible window stays where the user has it, and one never hidden is not moved to 0, 0.
  if (!visible() && placed_) gtk_window_move(window_, x_, y_);
  gtk_window_present(window_);
}

void MainWindow::unminimise() { gtk_window_deiconify(window_); }

bool MainWindow::raise(std::string_view title) {
  if (title != title_) return false;
  unminimise();
  show();
  return true;
}

void MainWindow::evaluate(const std::string& script,
                          std::function<void(Result<std::string>)> done) {
  using Done = std::function<void(Result<std::string>)>;
  // The script's answer arrives after this method has returned, so `done` moves to the heap and
  // travels as the raw user pointer. It must not be empty, as it is called without a check.
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer p) {
        // Takes the callback back, so it is freed on both the error path and the normal one.
        std::unique_ptr<Done> done(static_cast<Done*>(p));
        GError* err = nullptr;
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &err);
        if (value == nullptr) {
          std::string why = err != nullptr ? err->message : "script failed";
          g_clear_error(&err);
          return (*done)(fail(why));
        }
        // A value with no JSON form, such as undefined, gives a null pointer here and is answered
        // as "null".
        GCharPtr json(jsc_value_to_json(value, 0));
        g_object_unref(value);
        (*done)(std::string(json ? json.get() : "null"));
      },
      new Done(std::move(done)));
}

}  // namespace velmorin::shell::desktop
