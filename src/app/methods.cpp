// The page's methods by name: each reads its positional arguments (a wrong count or type
// is a bad call, 400), runs the App method and encodes its result as the page expects it.
#include <cstdint>
#include <tuple>
#include <utility>

#include "app/app.hpp"
#include "app/records.hpp"
#include "app/texts.hpp"
#include "model/task_json.hpp"
#include "updater/check.hpp"

namespace velmorin::app {
namespace {

using bridge::Args;
using bridge::CallReply;

// One argument, by the parameter's type.
template <typename T>
Result<T> readArg(const Args& a, size_t i);
template <>
Result<std::string> readArg(const Args& a, size_t i) {
  return a.String(i);
}
template <>
Result<bool> readArg(const Args& a, size_t i) {
  return a.Bool(i);
}
template <>
Result<int64_t> readArg(const Args& a, size_t i) {
  const auto& v = a.at(i);
  if (v.is_null()) return int64_t{0};
  if (!v.is_number_integer()) {
    return fail("argument " + std::to_string(i + 1) + ": want integer, got " + v.type_name());
  }
  if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{INT64_MAX}) return INT64_MAX;
  return v.get<int64_t>();
}
template <>
Result<std::vector<std::string>> readArg(const Args& a, size_t i) {
  return a.Strings(i);
}
template <>
Result<model::CopyOptions> readArg(const Args& a, size_t i) {
  return readCopyOptions(a.at(i));
}
template <>
Result<std::vector<model::FileItem>> readArg(const Args& a, size_t i) {
  return readFileItems(a.at(i));
}
template <>
Result<settings::Settings> readArg(const Args& a, size_t i) {
  return readSettings(a.at(i));
}
template <>
Result<std::optional<model::RepeatRule>> readArg(const Args& a, size_t i) {
  return readRepeat(a.at(i));
}

template <typename... T, typename F, size_t... I>
CallReply invoke(const Args& a, const F& f, std::index_sequence<I...>) {
  std::tuple<Result<T>...> args{readArg<T>(a, I)...};
  // Holds the message of the first argument that could not be read; later failures do not replace
  // it. If the first and third are wrong, the page is told about the first.
  std::string bad;
  ((bad.empty() && !std::get<I>(args) ? void(bad = std::get<I>(args).error().message()) : void()),
   ...);
  if (!bad.empty()) return CallReply::BadArguments(std::move(bad));
  // Reached only when every Result holds a value, so each can be dereferenced and moved into f.
  return f(std::move(*std::get<I>(args))...);
}

// A page method taking arguments of the types T... in order.
template <typename... T, typename F>
bridge::MethodTable::Method method(F f) {
  // The function is stored once and used for every call, from several bridge threads at once. It
  // is not mutable, so f must be callable as const and keep no state of its own between calls.
  return [f = std::move(f)](const Args& a) -> CallReply {
    if (auto n = a.Count(sizeof...(T)); !n) return CallReply::BadArguments(n.error().message());
    return invoke<T...>(a, f, std::index_sequence_for<T...>{});
  };
}

CallReply reply(const Status& s) { return s ? CallReply::Ok() : CallReply::Reject(s.error()); }

CallReply reply(const Result<model::Task>& t) {
  return t ? CallReply::OkEncoded(model::taskToJson(*t)) : CallReply::Reject(t.error());
}

// An edited task as the list shows it: its done keys, which may run to a million, counted.
CallReply rowReply(const Result<model::Task>& t) {
  if (!t) return CallReply::Reject(t.error());
  std::string out;
  model::appendTaskRowJson(out, *t);
  return CallReply::OkEncoded(std::move(out));
}

// A comma goes before each task but the first, so an empty list gives "[]".
std::string tasksJson(const std::vector<model::Task>& tasks) {
  std::string out = "[";
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (i > 0) out += ',';
    model::appendTaskJson(out, tasks[i]);
  }
  out += ']';
  return out;
}

std::string runsJson(const std::vector<model::RunRecord>& runs) {
  std::string out = "[";
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) out += ',';
    model::appendRunRecordJson(out, runs[i]);
  }
  out += ']';
  return out;
}

// Unlike tasksJson, an empty list gives null here, not "[]".
std::string fileLogJson(const std::vector<copier::FileEvent>& log) {
  if (log.empty()) return "null";
  std::string out = "[";
  for (size_t i = 0; i < log.size(); ++i) {
    if (i > 0) out += ',';
    copier::appendJson(out, log[i]);
  }
  out += ']';
  return out;
}

}  // namespace

CallReply App::Call(std::string_view name, const nlohmann::json& args) {
  // Held until the reply is made, so Shutdown's exclusive lock waits for this call before it takes
  // the parts down. A method run from here must not call Shutdown on the same thread, as it would
  // wait for itself.
  std::shared_lock calls(callsMu_);
  // Checked under the lock that guards the flag: before Startup has finished or once Shutdown has
  // closed the door, no method is reached and the parts it would use are not touched.
  if (!answering_) return CallReply::Reject(std::string(texts::Ended));
  return methods_.Call(name, args);
}

void App::registerMethods() {
  using std::string;
  auto& m = methods_;
  m.Add("AddFolderTask", method<string, string, string, model::CopyOptions>(
                             [this](string name, string src, string dst, model::CopyOptions o) {
                               return reply(AddFolderTask(std::move(name), src, dst, o));
                             }));
  m.Add("AddFilesTask",
        method<string, std::vector<model::FileItem>, model::CopyOptions>(
            [this](string name, std::vector<model::FileItem> items, model::CopyOptions o) {
              return reply(AddFilesTask(std::move(name), std::move(items), o));
            }));
  m.Add("UpdateFolderTask",
        method<string, string, string, string, model::CopyOptions>(
            [this](string id, string name, string src, string dst, model::CopyOptions o) {
              return rowReply(UpdateFolderTask(id, std::move(name), src, dst, o));
            }));
  m.Add(
      "UpdateFilesTask",
      method<string, string, std::vector<model::FileItem>, model::CopyOptions>(
          [this](string id, string name, std::vector<model::FileItem> items, model::CopyOptions o) {
            return rowReply(UpdateFilesTask(id, std::move(name), std::move(items), o));
          }));
  m.Add("DuplicateTask", method<string>([this](string id) { return reply(DuplicateTask(id)); }));
  m.Add("OpenTaskFolder", method<string, string>([this](string id, string which) {
          if (which != "source" && which != "target") {
            return CallReply::BadArguments("argument 2: \"source\" or \"target\"");
          }
          return reply(OpenTaskFolder(id, which == "source"));
        }));
  m.Add("ListTasks", method<>([this] { return CallReply::OkEncoded(tasksJson(ListTasks())); }));
  m.Add("ListTaskRows", method<>([this] { return CallReply::OkEncoded(ListTaskRows()); }));

  m.Add("RunTaskNow", method<string>([this](string id) { return reply(RunTaskNow(id)); }));
  m.Add("PauseTask", method<string>([this](string id) { return reply(PauseTask(id)); }));
  m.Add("ResumeTask", method<string>([this](string id) { return reply(ResumeTask(id)); }));
  m.Add("CancelTask", method<string>([this](string id) { return reply(CancelTask(id)); }));
  m.Add("RestartTask", method<string>([this](string id) { return reply(RestartTask(id)); }));
  m.Add("RetryFailedTask",
        method<string>([this](string id) { return reply(RetryFailedTask(id)); }));
  m.Add("DeleteTask", method<string>([this](string id) { return reply(DeleteTask(id)); }));
  m.Add("GetTaskFileLog", method<string>([this](string id) {
          return CallReply::OkEncoded(fileLogJson(GetTaskFileLog(id)));
        }));
  m.Add("ListRunHistory", method<string, int64_t>([this](string id, int64_t limit) {
          auto r = ListRunHistory(id, limit);
          return r ? CallReply::OkEncoded(runsJson(*r)) : CallReply::Reject(r.error());
        }));
  m.Add("ExportRunFailures",
        method<string, string, string>([this](string id, string start, string folder) {
          auto r = ExportRunFailures(id, start, folder);
          return r ? CallReply::Ok(*r) : CallReply::Reject(r.error());
        }));
  m.Add("ScheduleTask", method<string, string>([this](string id, string when) {
          return reply(ScheduleTask(id, when));
        }));
  m.Add("SetTaskRepeat", method<string, std::optional<model::RepeatRule>>(
                             [this](string id, std::optional<model::RepeatRule> repeat) {
                               return reply(SetTaskRepeat(id, repeat));
                             }));
  m.Add("SetShutdownAfter", method<string, bool>([this](string id, bool on) {
          auto r = SetShutdownAfter(id, on);
          return r ? CallReply::Ok(*r) : CallReply::Reject(r.error());
        }));
  m.Add("CheckShutdownConflict",
        method<>([this] { return CallReply::Ok(CheckShutdownConflict()); }));
  m.Add("CancelShutdown", method<>([this] { return reply(CancelShutdown()); }));

  m.Add("SelectFolder", method<string>([this](string title) {
          auto r = SelectFolder(title);
          return r ? CallReply::Ok(*r) : CallReply::Reject(r.error());
        }));
  m.Add("SelectFiles", method<>([this] {
          auto r = SelectFiles();
          return r ? CallReply::Ok(*r) : CallReply::Reject(r.error());
        }));
  m.Add("ProcessDrop",
        method<std::vector<string>, string>([](std::vector<string> paths, string tab) {
          return CallReply::OkEncoded(dropResultJson(ProcessDrop(paths, tab)));
        }));

  m.Add("MinimizeToTray", method<>([this] {
          MinimizeToTray();
          return CallReply::Ok();
        }));
  m.Add("QuitApp", method<>([this] {
          QuitApp();
          return CallReply::Ok();
        }));
  m.Add("GetSettings",
        method<>([this] { return CallReply::OkEncoded(settingsJson(GetSettings())); }));
  m.Add("SaveSettings", method<settings::Settings>(
                            [this](settings::Settings s) { return reply(SaveSettings(s)); }));
  m.Add("GetAppVersion", method<>([this] { return CallReply::Ok(GetAppVersion()); }));
  m.Add("CheckUpdate", method<>([this] {
          auto r = CheckUpdate();
          return r ? CallReply::OkEncoded(updater::infoJson(*r)) : CallReply::Reject(r.error());
        }));
  m.Add("StartUpdate", method<>([this] {
          StartUpdate();
          return CallReply::Ok();
        }));
}

}  // namespace velmorin::app
