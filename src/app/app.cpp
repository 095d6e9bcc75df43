#include "app/app.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "app/leftovers.hpp"
#include "app/notice.hpp"
#include "app/texts.hpp"
#include "app/update_resume.hpp"
#include "model/task_json.hpp"
#include "platform/autostart.hpp"
#include "platform/installed_version.hpp"
#include "shell/diagnostics.hpp"

namespace velmorin::app {
namespace {

void diagnose(std::string_view prefix, const Error& err) {
  std::string line(prefix);
  line += err.message();
  shell::writeDiagnostic(line);
}

}  // namespace

// One request to raise the window, on a thread of its own. Its wait is a plain flag and
// condition variable: with mingw's library a wait that a stop_token ends could hang.
struct App::Raiser {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;  // guarded by mu
  std::thread thread;

  // Ends the wait if it is still going on, and waits for the thread.
  ~Raiser() {
    {
      std::lock_guard lock(mu);
      cancelled = true;
    }
    cv.notify_all();
    if (thread.joinable()) thread.join();
  }
};

App::App(AppOptions options) : options_(std::move(options)) { registerMethods(); }

App::~App() {
  // A shell that never called Shutdown (a failed start) still gets every thread joined.
  if (host_ != nullptr) Shutdown();
}

Status App::Startup(shell::ShellHost& host, copier::RunContext ctx) {
  host_ = &host;
  link_->attach(host);

  auto dir = options_.dataDir.empty() ? store::DefaultDir() : Result<std::string>(options_.dataDir);
  if (!dir) return fail(Error::wrap(texts::DiagInitStore, dir.error()));
  auto store = store::Store::Open(*dir);
  if (!store) return fail(Error::wrap(texts::DiagInitStore, store.error()));
  store_ = std::move(*store);
  if (const std::string& name = store_->setAsideName(); !name.empty()) {
    // Held for the first page when none is connected yet, like every early event.
    std::string text(texts::TaskFileSetAsideBefore);
    text += name;
    text += texts::TaskFileSetAsideAfter;
    std::string json;
    model::appendJsonString(json, text);
    link_->emitEncoded("app:notice", std::move(json));
  }
  auto settings = settings::Store::Open(*dir);
  if (!settings) return fail(Error::wrap(texts::DiagInitSettings, settings.error()));
  settings_ = std::move(*settings);
  // After an update the list of installed programs would still show the installer's version.
  if (auto s = platform::SetInstalledVersion(ProductWord, Version); !s) {
    diagnose(texts::DiagInstalledVersion, s.error());
  }

  history_ = std::make_unique<store::RunHistory>(*dir, options_.history);
  taskStore_ = std::make_unique<scheduler::StoreTaskStore>(*store_);
  scheduler::Deps deps;
  deps.ctx = ctx;
  deps.store = taskStore_.get();
  deps.engine = options_.engine != nullptr ? options_.engine : &engine_;
  deps.shutdown = &shutdownService();
  deps.now = options_.now;
  deps.emit = [this](std::string_view name, const scheduler::EventPayload& payload) {
    emit(name, payload);
  };
  deps.setBusy = [this](bool busy) { setBusy(busy); };
  deps.recordRun = [this](const model::RunRecord& run) { recordRun(run); };
  sched_ = std::make_unique<scheduler::Scheduler>(std::move(deps));
  cleaner_ = std::make_unique<LeftoverCleaner>();

  host.OnSecondInstance([this] {
    host_->Unminimise();
    host_->Show();
    raiseWindow(std::chrono::milliseconds(0), false);
  });

  std::lock_guard calls(callsMu_);
  answering_ = true;
  return {};
}

void App::DomReady() {
  tray::TrayBackend& backend = options_.trayBackend != nullptr ? *options_.trayBackend : nullTray_;
  tray_ = std::make_unique<tray::Tray>(backend);
  trayRef_.store(tray_.get(), std::memory_order_release);
  tray_->Start(
      trayStop_.get_token(), [this] { host_->Show(); },
      [link = link_] {
        link->quitting.store(true);
        link->quit();
      });

  sched_->Start();

  if (auto s = platform::SetAutoStart(ProductWord, settings_->Get().AutoStart); !s) {
    diagnose(texts::DiagAutoStart, s.error());
  }

  auto recovered = sched_->RecoverOnStartup();
  resumeAfterUpdate(recovered);
  if (!recovered.empty() && settings_->Get().AutoRunPlans) {
    std::string json = "[";
    for (size_t i = 0; i < recovered.size(); ++i) {
      if (i > 0) json += ',';
      model::appendTaskJson(json, recovered[i]);
    }
    json += ']';
    link_->emitEncoded("app:recover", std::move(json));
  }

  // In browser mode there is no window to raise, by design: not worth a diagnostic line.
  raiseWindow(ForegroundDelay, host_->Mode() != "browser");
}

void App::resumeAfterUpdate(std::vector<model::Task>& recovered) {
  const std::vector<std::string> ids = takeUpdateResume(store_->dir());
  if (ids.empty()) return;
  const std::unordered_set<std::string_view> cutShort(ids.begin(), ids.end());
  // The user agreed to these runs going on when they agreed to the update: they continue
  // without the offer, which keeps only the tasks that stopped otherwise.
  std::erase_if(recovered, [&](const model::Task& t) {
    if (!cutShort.contains(t.ID) || t.Status != model::TaskStatus::Interrupted) return false;
    if (auto s = sched_->Resume(t.ID); !s) diagnose(texts::DiagResumeAfterUpdate, s.error());
    return true;
  });
}

void App::raiseWindow(std::chrono::milliseconds delay, bool report) {
  // Raising may wait on the window system, so it runs on a thread of its own and the
  // caller returns at once. A newer request replaces an older one still waiting.
  std::unique_ptr<Raiser> previous;  // declared first: ended after the lock is released
  std::lock_guard lock(raiseMu_);
  previous = std::move(raiser_);
  raiser_ = std::make_unique<Raiser>();
  raiser_->thread = std::thread([r = raiser_.get(), raise = options_.raise, delay, report] {
    {
      std::unique_lock waitLock(r->mu);
      if (r->cv.wait_for(waitLock, delay, [r] { return r->cancelled; })) return;
    }
    auto s = platform::BringToForeground(WindowTitle, raise);
    if (!s && report) diagnose(texts::DiagForeground, s.error());
  });
}

bool App::BeforeClose() {
  if (link_->quitting.load()) return false;
  if (sched_ && sched_->IsRunning()) {
    auto answer = host_->Question(texts::QuitQuestionTitle, texts::QuitQuestion);
    if (answer && *answer == shell::Answer::No) return true;
  }
  link_->quitting.store(true);
  return false;
}

void App::Shutdown() {
  if (host_ == nullptr) return;
  {
    std::lock_guard calls(callsMu_);
    answering_ = false;
  }
  {
    std::unique_ptr<Raiser> raiser;  // cancelled and joined when it leaves this block
    std::lock_guard lock(raiseMu_);
    raiser = std::move(raiser_);
  }
  if (sched_) {
    if (link_->handedOver.load()) {
      // Taken before the stop, which ends every run "interrupted": the program the update
      // starts continues them.
      if (auto ids = sched_->LiveTaskIds(); !ids.empty()) {
        if (auto s = saveUpdateResume(store_->dir(), ids); !s) {
          diagnose(texts::DiagSaveResume, s.error());
        }
      }
    }
    sched_->Stop();
    // Waiting for the cancelled runs lets each write its final state before the store's
    // last write.
    sched_.reset();
  }
  cleaner_.reset();
  // After the runs, which have all queued their lines by now.
  if (history_) history_->Close();
  trayRef_.store(nullptr, std::memory_order_release);
  trayStop_.request_stop();
  tray_.reset();
  if (store_) store_->Close();
  link_->detach();
  host_ = nullptr;
}

void App::recordRun(const model::RunRecord& run) {
  history_->Append(run);
  noticeRunEnd(*host_, *settings_, run);
}

void App::emit(std::string_view name, const scheduler::EventPayload& payload) {
  if (auto* file = std::get_if<const copier::FileEvent*>(&payload)) {
    // Only a page that shows the task's live log takes its file events; a run of a million
    // files that no page watches encodes none of them.
    const std::string& task = (*file)->TaskID;
    if (!link_->watchesTaskFiles(task)) return;
    std::string json;
    scheduler::appendPayloadJson(json, payload);
    link_->emitTaskFile(task, std::move(json));
    return;
  }
  std::string json;
  scheduler::appendPayloadJson(json, payload);
  link_->emitEncoded(name, std::move(json));
}

void App::setBusy(bool busy) {
  if (tray::Tray* t = trayRef_.load(std::memory_order_acquire)) t->SetBusy(busy);
}

void App::MinimizeToTray() { host_->Hide(); }

void App::QuitApp() {
  link_->quitting.store(true);
  host_->Quit();
}

settings::Settings App::GetSettings() const { return settings_->Get(); }

Status App::SaveSettings(const settings::Settings& s) {
  if (auto st = settings_->Set(s); !st) return st;
  return platform::SetAutoStart(ProductWord, s.AutoStart);
}

}  // namespace velmorin::app
