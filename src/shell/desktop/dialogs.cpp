/*
 * Shows GTK dialogs without blocking and hands each outcome to a callback. The three requests
 * build a dialog and pass it to run, which lists it and connects its response signal; responded
 * then unlists it, calls back and destroys it. closeAll ends the dialogs still open by sending
 * them a response of their own, and from then on new requests fail at once.
 */
#include "shell/desktop/dialogs.hpp"

#include <algorithm>

#include "shell/desktop/gobject_ptr.hpp"
#include "shell/desktop/texts.hpp"

namespace velmorin::shell::desktop {

namespace {
// The response closeAll() gives; no button of these dialogs has it.
constexpr int kDismissed = GTK_RESPONSE_NONE;
constexpr const char* kClosing = "the window is closing";
}  // namespace

// One shown dialog. Made by run, owned through the raw pointers in open_, and deleted by
// responded.
struct Dialogs::Open {
  Dialogs* owner;
  GtkWidget* dialog;
  std::function<void(GtkWidget*, int)> onResponse;
};

Dialogs::~Dialogs() { closeAll(); }

// Null while the main window is hidden, so that a dialog is not made transient for a window nobody
// sees.
GtkWindow* Dialogs::visibleParent() const {
  return parent_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(parent_)) ? parent_ : nullptr;
}

void Dialogs::run(GtkWidget* dialog, std::function<void(GtkWidget*, int)> onResponse) {
  auto* open = new Open{this, dialog, std::move(onResponse)};
  open_.push_back(open);
  g_signal_connect(dialog, "response", G_CALLBACK(&Dialogs::responded), open);
  if (visibleParent() == nullptr) {
    // With the main window hidden nothing else shows the dialog to the user.
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  }
  gtk_window_present(GTK_WINDOW(dialog));
}

// The entry leaves the list first, so a callback that reaches closeAll does not answer this dialog
// twice. The callback is moved out because the entry is deleted before it runs.
void Dialogs::responded(GtkDialog* dialog, int response, gpointer p) {
  auto* open = static_cast<Open*>(p);
  auto& list = open->owner->open_;
  list.erase(std::remove(list.begin(), list.end(), open), list.end());
  g_signal_handlers_disconnect_by_data(dialog, open);
  auto onResponse = std::move(open->onResponse);
  delete open;
  // Runs before the dialog is destroyed, since the pickers read the chosen paths from the widget.
  onResponse(GTK_WIDGET(dialog), response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

void Dialogs::question(const std::string& title, const std::string& message,
                       std::function<void(Result<Answer>)> done) {
  if (closed_) return done(fail(kClosing));
  GtkWidget* dialog = gtk_message_dialog_new(
      visibleParent(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  if (GtkWidget* yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES)) {
    gtk_widget_grab_focus(yes);
  }
  run(dialog, [done = std::move(done)](GtkWidget*, int response) {
    // Closing the dialog by its title bar gives GTK_RESPONSE_DELETE_EVENT, which is neither Yes
    // nor kDismissed and so counts as No. Only closeAll's response becomes an error.
    if (response == GTK_RESPONSE_YES) return done(Answer::Yes);
    if (response == kDismissed) return done(fail(kClosing));
    done(Answer::No);
  });
}

namespace {

GtkWidget* chooser(GtkWindow* parent, const std::string& title, GtkFileChooserAction action) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(
      title.c_str(), parent, action, texts::kPickerCancel, GTK_RESPONSE_CANCEL,
      texts::kPickerAccept, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // Limits the choice to local files, which have a path that can be returned.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  // GTK would open on the recent files, where no folder can be chosen.
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), g_get_home_dir());
  return dialog;
}

}  // namespace

void Dialogs::pickFolder(const std::string& title, std::function<void(Result<std::string>)> done) {
  if (closed_) return done(fail(kClosing));
  GtkWidget* dialog = chooser(visibleParent(), title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  run(dialog, [done = std::move(done)](GtkWidget* d, int response) {
    // Anything but the accept button gives an empty string as a success, closeAll's response
    // included; an error comes back only when the request is made after closing.
    if (response != GTK_RESPONSE_ACCEPT) return done(std::string());
    // GTK hands over an allocated string, or null when there is no path; null becomes "".
    GCharPtr path(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d)));
    done(std::string(path ? path.get() : ""));
  });
}

void Dialogs::pickFiles(const std::string& title,
                        std::function<void(Result<std::vector<std::string>>)> done) {
  if (closed_) return done(fail(kClosing));
  GtkWidget* dialog = chooser(visibleParent(), title, GTK_FILE_CHOOSER_ACTION_OPEN);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), TRUE);
  run(dialog, [done = std::move(done)](GtkWidget* d, int response) {
    std::vector<std::string> paths;
    // Cancelling leaves the list empty, which is again a success.
    if (response == GTK_RESPONSE_ACCEPT) {
      GSList* list = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
      for (GSList* it = list; it != nullptr; it = it->next) {
        paths.emplace_back(static_cast<const char*>(it->data));
      }
      // The caller owns both the list and its strings, so both are freed once the paths are
      // copied.
      g_slist_free_full(list, g_free);
    }
    done(std::move(paths));
  });
}

void Dialogs::closeAll() {
  // Set before the loop, so a callback that asks for another dialog is refused instead of making
  // the list grow. The response signal is handled within the call: with two dialogs open the loop
  // runs twice, the newest first.
  closed_ = true;
  // Each response takes its dialog off the list.
  while (!open_.empty()) gtk_dialog_response(GTK_DIALOG(open_.back()->dialog), kDismissed);
}

}  // namespace velmorin::shell::desktop
