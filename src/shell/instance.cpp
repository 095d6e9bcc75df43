/*
 * Decides at start whether this process becomes the instance or calls on the one already running.
 * runInstance tries the lock: holding it, or failing to lock at all, it makes a token and calls
 * `run`; when another process holds it, handOver reads the published record and sends a show
 * request to the port named there. That record appears only with Publish, some time after the lock
 * is taken, which is why handOver retries.
 */
#include "shell/instance.hpp"

#include <thread>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "bridge/show_request.hpp"
#include "shell/diagnostics.hpp"
#include "shell/instance_files.hpp"
#include "shell/private_file.hpp"
#include "shell/token.hpp"

namespace velmorin::shell {

std::string encodeInstanceInfo(const InstanceInfo& info) {
  nlohmann::json j = {{"pid", info.pid}, {"port", info.port}, {"token", info.token}};
  return j.dump() + "\n";
}

Result<InstanceInfo> decodeInstanceInfo(std::string_view text) {
  // With exceptions off, broken text gives a discarded value, which is not an object and so fails
  // the first test.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("pid") || !j["pid"].is_number_integer() ||
      !j.contains("port") || !j["port"].is_number_integer() || !j.contains("token") ||
      !j["token"].is_string()) {
    return fail("instance.json: not a valid instance record");
  }
  return InstanceInfo{j["pid"].get<long>(), j["port"].get<int>(), j["token"].get<std::string>()};
}

// The record replaces the old one whole, so a later start never reads half of it.
Status InstanceLock::Publish(const InstanceInfo& info) {
  const std::string path = dir_ + "/" + std::string(kInfoFile);
  const auto write = [&](const std::string& tmp) {
    return writePrivateFile(tmp, encodeInstanceInfo(info));
  };
  if (auto s = base::replaceFile(path, write, {.renameWhat = "write " + path}); !s) return s;
  // Set only after the file is in place: the destructor removes the record only when this is true.
  published_ = true;
  return {};
}

Result<InstanceInfo> readInstanceInfo(const std::string& dir) {
  auto text = readPrivateFile(dir + "/" + std::string(kInfoFile));
  if (!text) return fail(text.error());
  return decodeInstanceInfo(*text);
}

// The deadline is looked at after an attempt, so even a patience of 0 tries once, and an attempt
// under way is not cut short. The error returned is that of the last attempt.
Status handOver(const std::string& dir, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  std::string last = "the running instance has not published its address";
  for (;;) {
    // Read anew on each round, because the port and token may be published, or replaced, between
    // two attempts.
    if (auto info = readInstanceInfo(dir)) {
      auto status = bridge::requestShow(info->port, info->token, std::chrono::seconds(30));
      if (status && *status == 200) return {};
      // Never the token: only what went wrong.
      last = status ? "the running instance answered " + std::to_string(*status)
                    : "the running instance did not answer: " + status.error().message();
    } else {
      last = info.error().message();
    }
    if (std::chrono::steady_clock::now() >= deadline) return fail("hand over: " + last);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int runInstance(const std::string& dir, std::chrono::milliseconds handOverPatience,
                const std::function<int(const std::string& token, InstanceLock* lock)>& run) {
  // Declared outside the branches so that the lock lasts until `run` has returned.
  std::optional<InstanceLock> held;
  if (!dir.empty()) {
    auto lock = InstanceLock::Acquire(dir);
    if (!lock) {
      // The program still runs, only without the guard against a second instance.
      writeDiagnostic("single instance: " + lock.error().message());
    } else if (!*lock) {
      if (auto s = handOver(dir, handOverPatience); !s) {
        writeDiagnostic(s.error().message());
        return 1;
      }
      return 0;
    } else {
      // The moved-from lock no longer owns the file, so its destructor does not release what
      // `held` now keeps.
      held.emplace(std::move(**lock));
    }
  }
  auto token = newToken();
  if (!token) {
    writeDiagnostic(token.error().message());
    return 1;
  }
  return run(*token, held ? &*held : nullptr);
}

}  // namespace velmorin::shell
