/*
 * Forwards calls to the attached shell under a shared lock held until the shell returns, so
 * callers can run side by side while attach and detach wait for them all. A shell method that
 * called detach on the same thread would therefore wait for itself.
 */
#include "app/shell_link.hpp"

#include <mutex>
#include <shared_mutex>

#include "shell/shell_host.hpp"

namespace velmorin::app {

void ShellLink::attach(shell::ShellHost& host) {
  std::unique_lock lock(mu_);
  host_ = &host;
}

void ShellLink::detach() {
  std::unique_lock lock(mu_);
  host_ = nullptr;
}

void ShellLink::emitEncoded(std::string_view name, std::string payloadJson) {
  std::shared_lock lock(mu_);
  if (host_ != nullptr) host_->EmitEncoded(name, std::move(payloadJson));
}

bool ShellLink::watchesTaskFiles(std::string_view taskId) {
  std::shared_lock lock(mu_);
  return host_ != nullptr && host_->WatchesTaskFiles(taskId);
}

void ShellLink::emitTaskFile(std::string_view taskId, std::string payloadJson) {
  std::shared_lock lock(mu_);
  if (host_ != nullptr) host_->EmitTaskFile(taskId, std::move(payloadJson));
}

void ShellLink::quit() {
  std::shared_lock lock(mu_);
  if (host_ != nullptr) host_->Quit();
}

}  // namespace velmorin::app
