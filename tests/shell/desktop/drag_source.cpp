// A window that offers files to drag, as a file manager would: the test drags from it
// onto Velmorin's window with xdotool, so the drop travels the desktop's real drag and
// drop path (XDND).
//   velmorin_drag_source X Y URI...
// The window (titled "velmorin-drag-source", 80 x 80) sits at X, Y; the program ends when
// a drag from it has ended, with status 1 when the drag failed and 0 otherwise.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> uris;
int status = 0;

void offer(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  std::vector<gchar*> list;
  for (auto& u : uris) list.push_back(u.data());
  list.push_back(nullptr);
  gtk_selection_data_set_uris(data, list.data());
}

gboolean failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
  status = 1;
  return FALSE;
}

void ended(GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || !gtk_init_check(&argc, &argv)) return 2;
  for (int i = 3; i < argc; ++i) uris.emplace_back(argv[i]);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "velmorin-drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
  gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry uriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uriList, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(offer), nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(failed), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(ended), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return status;
}
