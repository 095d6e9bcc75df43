#pragma once
// Files dropped on the window reach the page as the event "shell:drop" with the drop
// position in page coordinates; the page's bridge module delivers them only over a marked
// drop zone. The web view never handles a drop itself: the window takes every file drag.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace velmorin::shell::desktop {

inline constexpr const char* kDropEvent = "shell:drop";

struct PagePoint {
  double x = 0;
  double y = 0;
};

// A point of the web view widget in the page's CSS pixels at the view's zoom level.
PagePoint pagePoint(double viewX, double viewY, double zoom);

// The local paths of a drag's URI list, in order: file: URIs of this computer only
// ("file:///..." or "file://localhost/..."), percent-decoded; other entries are left out.
std::vector<std::string> localPaths(const std::vector<std::string>& uris);

// The event's payload: {"x": X, "y": Y, "paths": [...]}.
std::string dropPayload(PagePoint at, const std::vector<std::string>& paths);

using DropHandler = std::function<void(PagePoint at, std::vector<std::string> paths)>;

// Makes `window` the drop site for file drags over `view`, its descendant, and takes the
// view's own drop site away. `onDrop` runs on the main thread for every drop that carries
// at least one local path. Lives as long as the window.
void attachDropTarget(GtkWidget* window, GtkWidget* view, DropHandler onDrop);

}  // namespace velmorin::shell::desktop
