#pragma once
// The shell's dialogs: the Yes/No question and the folder and file pickers, GTK dialogs
// shown without a nested loop. Each answers once through its completion function, on the
// main thread. closeAll() answers every dialog still open as dismissed, so that nothing
// waits on a dialog once the program is ending. Main thread only.
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "shell/shell_host.hpp"

namespace velmorin::shell::desktop {

class Dialogs {
 public:
  // `parent`: the main window; dialogs sit on it while it is shown.
  explicit Dialogs(GtkWindow* parent) : parent_(parent) {}
  ~Dialogs();  // closeAll()s
  Dialogs(const Dialogs&) = delete;
  Dialogs& operator=(const Dialogs&) = delete;

  // Yes preselected. Closing the dialog another way counts as No; one dismissed by
  // closeAll() fails.
  void question(const std::string& title, const std::string& message,
                std::function<void(Result<Answer>)> done);
  // The chosen folder, "" when cancelled.
  void pickFolder(const std::string& title, std::function<void(Result<std::string>)> done);
  // The chosen files (several may be chosen), none when cancelled.
  void pickFiles(const std::string& title,
                 std::function<void(Result<std::vector<std::string>>)> done);

  // Dismisses every open dialog; dialogs asked for later fail at once.
  void closeAll();
  size_t openCount() const { return open_.size(); }

 private:
  struct Open;
  // Shows `dialog`, calls `onResponse` with it and its response once, then destroys it.
  void run(GtkWidget* dialog, std::function<void(GtkWidget* dialog, int response)> onResponse);
  GtkWindow* visibleParent() const;
  static void responded(GtkDialog* dialog, int response, gpointer self);

  GtkWindow* parent_;
  std::vector<Open*> open_;
  bool closed_ = false;
};

}  // namespace velmorin::shell::desktop
