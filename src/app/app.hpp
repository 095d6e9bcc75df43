#pragma once
// The backend object the page talks to. Between Startup and Shutdown it owns the task
// store, the settings, the scheduler and (from DomReady) the tray, and answers every page
// method by name with a result or a rejection text the page shows unchanged. Methods may
// run on several bridge threads at once; they hold no lock of their own.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/drop.hpp"
#include "app/shell_link.hpp"
#include "base/error.hpp"
#include "base/shared_mutex.hpp"
#include "bridge/method_table.hpp"
#include "copier/events.hpp"
#include "copier/run_context.hpp"
#include "model/moment.hpp"
#include "model/task.hpp"
#include "platform/foreground.hpp"
#include "scheduler/adapters.hpp"
#include "scheduler/scheduler.hpp"
#include "settings/settings.hpp"
#include "shell/application.hpp"
#include "shell/shell_host.hpp"
#include "store/run_history.hpp"
#include "store/store.hpp"
#include "tray/null_backend.hpp"
#include "tray/tray.hpp"
#include "updater/config.hpp"
#include "updater/info.hpp"

namespace velmorin::app {

class LeftoverCleaner;

// project(VERSION ...) in CMakeLists.txt.
inline constexpr std::string_view Version = VELMORIN_VERSION;
inline constexpr std::string_view WindowTitle = "Velmorin - 文件/文件夹复制助手";
// The autostart entry's name.
inline constexpr std::string_view ProductWord = "Velmorin";
inline constexpr std::chrono::milliseconds ForegroundDelay{300};

struct AppOptions {
  // Draws the tray icon; null: a backend that draws nothing (browser mode).
  tray::TrayBackend* trayBackend = nullptr;
  // How the shell raises its window; empty where there is no window (browser mode).
  platform::WindowRaiser raise{};
  updater::Config update = updater::builtinConfig();
  // The copy engine the scheduler runs; null: the real one. Must outlive the App.
  scheduler::Engine* engine = nullptr;
  // The folder of the task file and the settings; empty: the user's own data folder.
  std::string dataDir{};
  // Schedules and aborts the system's shutdown; null: the platform's. Must outlive the App.
  scheduler::ShutdownService* shutdown = nullptr;
  // The clock schedules are judged by; empty: the system's.
  std::function<model::Moment()> now{};
  // How many lines the run history keeps (tests make it small).
  store::HistoryOptions history{};
};

class App final : public shell::Application {
 public:
  explicit App(AppOptions options = {});
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Creates the task store, the settings and the scheduler. Fails ("init store: ",
  // "init settings: " and the reason) when the store or the settings cannot be made; the
  // shell then calls Shutdown, which closes what was made. A task file the store had to
  // set aside is told to the page once, through "app:notice" (payload: the text to show).
  Status Startup(shell::ShellHost& host, copier::RunContext ctx) override;
  // Tray, due-time scan, autostart, recovery ("app:recover"), then the window to the front.
  void DomReady() override;
  // Asks before quitting while a task runs, unless a quit was already decided.
  bool BeforeClose() override;
  // Waits for the page calls in flight, refuses every later one, then stops the scheduler
  // (every run ends and is written), finishes removing deleted tasks' leftover temporaries
  // and closes the task store.
  void Shutdown() override;
  bridge::CallReply Call(std::string_view method, const nlohmann::json& args) override;

  // Task commands. The creation methods write the task file before they answer: a task
  // they return is on disk. They leave the store unchanged when they fail (a failed write
  // answers with its error), but target folders made before the failure stay.
  Result<model::Task> AddFolderTask(std::string name, std::string_view sourceDir,
                                    std::string_view targetDir, const model::CopyOptions& options);
  Result<model::Task> AddFilesTask(std::string name, std::vector<model::FileItem> items,
                                   const model::CopyOptions& options);
  // Editing a task that has no run: the definition goes through creation's checks (and
  // refusals), and the task file is written before the answer; a failed write answers with
  // its error and leaves the change in memory, written later. A new source, target or file
  // list resets the task's progress and makes it "pending" again; a new compare mode or
  // filter keeps what was copied and decides again what the old ones passed over; name,
  // schedule and shutdown choice leave progress alone. Refused with "任务正在执行中" while
  // the task runs (or waits to, or is pausing), "任务不存在", and "不能更改任务类型" for
  // the other kind of task.
  Result<model::Task> UpdateFolderTask(std::string_view id, std::string name,
                                       std::string_view sourceDir, std::string_view targetDir,
                                       const model::CopyOptions& options);
  Result<model::Task> UpdateFilesTask(std::string_view id, std::string name,
                                      std::vector<model::FileItem> items,
                                      const model::CopyOptions& options);
  // A new "pending" task named "<name> 副本" with the task's settings and no progress; a
  // one-time moment that has passed is not taken over (it would start the copy at once), a
  // repeating rule goes on from its next moment after now. Written before the answer, like
  // a new task.
  Result<model::Task> DuplicateTask(std::string_view id);
  // Shows the task's source or target folder in the file manager; for a list of files the
  // folder of its first entry's source, or that entry's target folder. "文件夹不存在: " and
  // the path when it is not there.
  Status OpenTaskFolder(std::string_view id, bool source);
  std::vector<model::Task> ListTasks() const;
  // The page's list, as its JSON array: every task as ListTasks gives it, with "doneCount"
  // in the place of "doneKeys". Its cost follows the number of tasks, not of their done keys.
  std::string ListTaskRows() const;
  Status RunTaskNow(std::string_view id);
  Status PauseTask(std::string_view id);
  Status ResumeTask(std::string_view id);
  Status CancelTask(std::string_view id);
  Status RestartTask(std::string_view id);
  // Runs a "done" task again over its failed files only; what is done stays done.
  Status RetryFailedTask(std::string_view id);
  // A failed write of the task file leaves the deletion in memory, written later. The
  // task's leftover temporaries are removed afterwards in the background; Shutdown waits
  // for that.
  Status DeleteTask(std::string_view id);
  // Empty when the task has no records in memory (JSON null for the page).
  std::vector<copier::FileEvent> GetTaskFileLog(std::string_view id) const;
  // Sets the moment the task starts next; a repeating task repeats from there. A blank
  // `when` clears the schedule, a repeating one included. A failed write leaves the change
  // in memory.
  Status ScheduleTask(std::string_view id, std::string_view when);
  // Makes the task repeat by the rule, from the rule's next moment (its ScheduleAt), or,
  // with no rule, stops it repeating (its next moment goes with it). Refused with the
  // rule's first fault, concerning "every", "at", "weekdays" (with the entry) or "hours".
  // A failed write leaves the change in memory.
  Status SetTaskRepeat(std::string_view id, const std::optional<model::RepeatRule>& repeat);
  // True when switching on while another task is unfinished.
  Result<bool> SetShutdownAfter(std::string_view id, bool on);
  bool CheckShutdownConflict() const;
  Status CancelShutdown();
  // The task's ended runs, newest first, at most `limit` (1 to 10000).
  Result<std::vector<model::RunRecord>> ListRunHistory(std::string_view id, int64_t limit) const;
  // Writes the failures of the task's run that started at `start` into `folder`, as a CSV
  // file named after the task and the start (failure_list.hpp), through a temporary and a
  // rename; returns the file's path. A failed write leaves the folder as it was.
  Result<std::string> ExportRunFailures(std::string_view id, std::string_view start,
                                        std::string_view folder) const;
  Result<std::string> SelectFolder(std::string_view title);
  Result<std::vector<std::string>> SelectFiles();

  // Window, settings and version.
  void MinimizeToTray();
  void QuitApp();
  settings::Settings GetSettings() const;
  // Writes the settings, then applies the autostart choice; a failed write leaves the
  // autostart entry as it was.
  Status SaveSettings(const settings::Settings& s);
  std::string_view GetAppVersion() const { return Version; }

  // Self-update: the check answers at once; the update runs on a thread of its own and
  // reports through "update:stage" and "update:error".
  Result<updater::Info> CheckUpdate();
  void StartUpdate();

 private:
  void registerMethods();
  void emit(std::string_view name, const scheduler::EventPayload& payload);
  void setBusy(bool busy);
  // Keeps an ended run in the history and tells the user of it when asked to.
  void recordRun(const model::RunRecord& run);
  bool hasTask(std::string_view id) const;
  // Brings the window to the front after `delay`; a failure is a diagnostic line when
  // `report`.
  void raiseWindow(std::chrono::milliseconds delay, bool report);
  bool moreThanOneUnfinished() const;
  // Continues the runs that an update stopped in the program before this one, and takes
  // them out of `recovered`, the tasks offered to the user.
  void resumeAfterUpdate(std::vector<model::Task>& recovered);
  // Gives a task just made its new id and creation moment, stores it and writes the task
  // file; when the write fails the task is taken out again and the write's error returned.
  Result<model::Task> keepNewTask(model::Task t);
  // Checks that the task exists, is of `type` and has no run before its new definition is
  // checked (which makes folders); the change itself checks again under the scheduler.
  Status editable(std::string_view id, model::TaskType type) const;
  // Applies `apply` to the task while it has no run, then writes the task file and answers
  // with the stored task.
  Result<model::Task> changeDefinition(std::string_view id, model::TaskType type,
                                       const std::function<bool(model::Task&)>& apply);
  model::Moment now() const { return options_.now ? options_.now() : model::Moment::now(); }
  Status flush();
  // The shutdown service the options name, else the platform's.
  scheduler::ShutdownService& shutdownService() {
    return options_.shutdown != nullptr ? *options_.shutdown : shutdown_;
  }

  AppOptions options_;
  std::shared_ptr<ShellLink> link_ = std::make_shared<ShellLink>();
  shell::ShellHost* host_ = nullptr;  // from Startup until Shutdown returns

  // Page calls hold this shared while they run; Startup and Shutdown open and close the
  // door under it, so no call runs before the parts exist or after they are gone.
  base::SharedMutex callsMu_;
  bool answering_ = false;

  std::unique_ptr<store::Store> store_;
  std::unique_ptr<store::RunHistory> history_;
  std::unique_ptr<scheduler::StoreTaskStore> taskStore_;
  scheduler::CopierEngine engine_;
  scheduler::PlatformShutdown shutdown_;
  std::unique_ptr<scheduler::Scheduler> sched_;
  std::unique_ptr<settings::Store> settings_;
  std::unique_ptr<LeftoverCleaner> cleaner_;

  tray::NullTrayBackend nullTray_;
  std::unique_ptr<tray::Tray> tray_;
  std::atomic<tray::Tray*> trayRef_{nullptr};  // read by the busy function on run threads
  std::stop_source trayStop_;
  struct Raiser;
  std::mutex raiseMu_;  // guards raiser_
  std::unique_ptr<Raiser> raiser_;

  bridge::MethodTable methods_;
};

}  // namespace velmorin::app
