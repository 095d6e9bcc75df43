/*
 * Takes file drags over a window and turns a drop into a page position and a list of local paths
 * for the given handler. attachDropTarget installs three signal handlers that follow one another:
 * motion answers whether the drag is welcome, drop asks the source for its URI list, and the
 * arrival of that list ends the drag and calls the handler. They share a DropSite, which the last
 * signal connection owns. pagePoint, localPaths and dropPayload are plain conversions that need no
 * widget.
 */
#include "shell/desktop/drop.hpp"

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include "bridge/call_reply.hpp"
#include "shell/desktop/gobject_ptr.hpp"

namespace velmorin::shell::desktop {

namespace {

constexpr const char* kUriList = "text/uri-list";

struct DropSite {
  GtkWidget* view;
  DropHandler onDrop;
};

bool offersUris(GtkWidget* widget, GdkDragContext* context) {
  return gtk_drag_dest_find_target(widget, context, nullptr) != GDK_NONE;
}

gboolean onDragMotion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer) {
  // Whether the point is over a drop zone is the page's to decide, when the drop comes.
  gdk_drag_status(context, offersUris(widget, context) ? GDK_ACTION_COPY : GdkDragAction(0), time);
  // TRUE even for a refused drag: the status has been given above, so GTK need not look for
  // another answer.
  return TRUE;
}

gboolean onDragDrop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target == GDK_NONE) return FALSE;
  gtk_drag_get_data(widget, context, target, time);
  return TRUE;
}

void onDragData(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                guint, guint time, gpointer user) {
  auto* site = static_cast<DropSite*>(user);
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(data)) {
    for (gchar** u = list; *u != nullptr; ++u) uris.emplace_back(*u);
    g_strfreev(list);
  }
  auto paths = localPaths(uris);
  // The drag ends before the handler runs, so the source does not wait for it. FALSE tells the
  // source not to delete its files: this is a copy.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
  if (paths.empty()) return;
  // The signal's position is relative to the window. It stays the fallback, since a failed
  // translation stores nothing.
  gint vx = x, vy = y;
  gtk_widget_translate_coordinates(widget, site->view, x, y, &vx, &vy);
  double zoom = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(site->view));
  site->onDrop(pagePoint(vx, vy, zoom), std::move(paths));
}

}  // namespace

PagePoint pagePoint(double viewX, double viewY, double zoom) {
  // Written as a negation so that NaN also falls back to 1. At zoom 1.5 the view point (300, 150)
  // becomes (200, 100).
  if (!(zoom > 0)) zoom = 1;
  return {viewX / zoom, viewY / zoom};
}

std::vector<std::string> localPaths(const std::vector<std::string>& uris) {
  std::vector<std::string> out;
  for (const auto& uri : uris) {
    gchar* host = nullptr;
    GCharPtr path(g_filename_from_uri(uri.c_str(), &host, nullptr));
    // Takes over the host before the first continue, so a skipped entry frees it too.
    GCharPtr hostOwned(host);
    if (!path) continue;
    if (host != nullptr && std::string_view(host) != "localhost") continue;
    out.emplace_back(path.get());
  }
  return out;
}

std::string dropPayload(PagePoint at, const std::vector<std::string>& paths) {
  return bridge::encodeJson(nlohmann::json{{"x", at.x}, {"y", at.y}, {"paths", paths}});
}

void attachDropTarget(GtkWidget* window, GtkWidget* view, DropHandler onDrop) {
  // Without a drop site of its own the view lets drags fall through to the window.
  gtk_drag_dest_unset(view);
  GtkTargetEntry uriList = {const_cast<gchar*>(kUriList), 0, 0};
  // With no defaults GTK answers nothing by itself, so the handlers must give the status, request
  // the data and finish the drag.
  gtk_drag_dest_set(window, GtkDestDefaults(0), &uriList, 1, GDK_ACTION_COPY);
  auto* site = new DropSite{view, std::move(onDrop)};
  g_signal_connect(window, "drag-motion", G_CALLBACK(onDragMotion), nullptr);
  g_signal_connect(window, "drag-drop", G_CALLBACK(onDragDrop), nullptr);
  g_signal_connect_data(
      window, "drag-data-received", G_CALLBACK(onDragData), site,
      [](gpointer p, GClosure*) { delete static_cast<DropSite*>(p); }, GConnectFlags(0));
}

}  // namespace velmorin::shell::desktop
