#pragma once
// The events a scheduler sends to the page, and their payloads. A payload reaches the
// emit function as a borrowed pointer that is valid only during the call: the receiver
// encodes it (appendPayloadJson) or copies it (ownPayload) before returning, so the run's
// hot path hands out events without copying or encoding anything itself.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "copier/events.hpp"
#include "model/task.hpp"

namespace velmorin::scheduler {

inline constexpr std::string_view EventTaskStatus = "task:status";
inline constexpr std::string_view EventTaskProgress = "task:progress";
inline constexpr std::string_view EventTaskFile = "task:file";
inline constexpr std::string_view EventShutdownScheduled = "shutdown:scheduled";
inline constexpr std::string_view EventShutdownConflict = "shutdown:conflict";

// A task's status changed: "running" at admission, the final status when a run ends.
// JSON {"taskId", "status", "error"}; "error" is non-empty only for "failed".
struct StatusPayload {
  std::string TaskID;
  model::TaskStatus Status = model::TaskStatus::Unknown;
  std::string Error;
  bool operator==(const StatusPayload&) const = default;
};

// A system shutdown was scheduled after a task ended "done". JSON {"delaySec", "taskId"}.
struct ShutdownScheduledPayload {
  int64_t DelaySec = 0;
  std::string TaskID;
  bool operator==(const ShutdownScheduledPayload&) const = default;
};

// A task ended "done" with the shutdown wish, but no shutdown was scheduled.
// JSON {"message", "taskId"}.
struct ShutdownConflictPayload {
  std::string Message;
  std::string TaskID;
  bool operator==(const ShutdownConflictPayload&) const = default;
};

// Borrowed payload of one event; never null.
using EventPayload =
    std::variant<const StatusPayload*, const copier::ProgressPayload*, const copier::FileEvent*,
                 const ShutdownScheduledPayload*, const ShutdownConflictPayload*>;

// The same payload owned, for receivers that keep events beyond the call.
using OwnedPayload = std::variant<StatusPayload, copier::ProgressPayload, copier::FileEvent,
                                  ShutdownScheduledPayload, ShutdownConflictPayload>;

// Sends one event to the page. May be called from several run threads at once and never
// under a scheduler lock; it must not call back into the scheduler.
using EmitEvent = std::function<void(std::string_view name, const EventPayload& payload)>;

OwnedPayload ownPayload(const EventPayload& payload);

// Compact JSON, members in the order documented above.
void appendJson(std::string& out, const StatusPayload& p);
void appendJson(std::string& out, const ShutdownScheduledPayload& p);
void appendJson(std::string& out, const ShutdownConflictPayload& p);
// Any payload, by its kind (progress and file events as the copy engine encodes them).
void appendPayloadJson(std::string& out, const EventPayload& payload);

}  // namespace velmorin::scheduler
