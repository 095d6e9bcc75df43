#pragma once
// What a shell offers the application: events to the page, the question dialog, the two
// pickers, quit and the window operations. Every operation may be called from any thread
// and none of them waits for the page.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/error.hpp"

namespace velmorin::shell {

enum class Answer { Yes, No };

// The browser shell's pickers are drawn by the page itself, which asks the bridge for
// folder listings; the page's bridge module intercepts SelectFolder and SelectFiles when
// GET /api/shell/info says "browser". A call that reaches the backend anyway gets this
// error (recognise it with err.is(PickerInPage())).
const Error& PickerInPage();

class ShellHost {
 public:
  virtual ~ShellHost() = default;

  // "browser" or "desktop".
  virtual std::string_view Mode() const = 0;

  // Sends one event to every connected page; fire and forget: an event with no page
  // connected is lost. `payloadJson` is the payload already encoded as JSON text.
  virtual void EmitEncoded(std::string_view name, std::string payloadJson) = 0;
  void Emit(std::string_view name, const nlohmann::json& payload);

  // A task's file events go only to the pages that show that task's live log. Whether one
  // does (asked before a file event is encoded at all), and the event sent to those pages.
  // A shell whose pages watch nothing in particular takes every file event.
  virtual bool WatchesTaskFiles(std::string_view taskId) {
    (void)taskId;
    return true;
  }
  virtual void EmitTaskFile(std::string_view taskId, std::string payloadJson) {
    (void)taskId;
    EmitEncoded(TaskFileEvent, std::move(payloadJson));
  }
  static constexpr std::string_view TaskFileEvent = "task:file";

  // A Yes/No question, Yes preselected. Fails where the shell has no dialog (browser).
  virtual Result<Answer> Question(std::string_view title, std::string_view message) = 0;
  // The chosen folder, "" when the user cancels.
  virtual Result<std::string> SelectFolder(std::string_view title) = 0;
  // The chosen files, empty when the user cancels.
  virtual Result<std::vector<std::string>> SelectFiles(std::string_view title) = 0;

  // Asks the shell to quit. Returns at once; the request then goes through BeforeClose
  // and, when not refused, Shutdown.
  virtual void Quit() = 0;
  virtual void Hide() = 0;
  virtual void Show() = 0;
  virtual void Unminimise() = 0;

  // Tells the user of something they wait for (a task's end) where they would otherwise
  // miss it: the desktop shell shows a notification while its window is out of sight. Fire
  // and forget, any thread. A shell without a way to do so does nothing; in browser mode
  // the page tells the user itself.
  virtual void Notify(std::string_view title, std::string_view body) {
    (void)title;
    (void)body;
  }

  // What the running instance does when the program is started again (the new instance
  // hands over and ends). Runs on a bridge thread; the shell adds its own part (browser
  // mode opens the page again). Set it in Startup; before that a second start does only
  // the shell's part.
  virtual void OnSecondInstance(std::function<void()> handler) = 0;
};

}  // namespace velmorin::shell
