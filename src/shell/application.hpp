#pragma once
// What an application offers a shell: four lifecycle callbacks and a table of methods the
// page calls by name. A shell keeps this order: Startup returns before any call, DomReady
// or BeforeClose; DomReady runs at most once; Shutdown runs once, last, after the bridge
// has stopped taking calls.
#include "base/error.hpp"
#include "bridge/call_target.hpp"
#include "copier/run_context.hpp"

namespace velmorin::shell {

class ShellHost;

class Application : public bridge::CallTarget {
 public:
  // The shell starts: `host` stays valid until Shutdown has returned; `ctx` is the
  // application's base context, cancelled by the shell after Shutdown. A failure ends the
  // start: the shell writes its text as a diagnostic line, calls Shutdown (which undoes
  // what Startup made) and exits with status 1.
  virtual Status Startup(ShellHost& host, copier::RunContext ctx) = 0;
  // The page has loaded (or, in browser mode, no page came within a few seconds).
  virtual void DomReady() = 0;
  // Every quit request passes here; true refuses the quit and the program runs on.
  virtual bool BeforeClose() = 0;
  // The quit went through; the process exits when this returns.
  virtual void Shutdown() = 0;
  // Page calls (CallTarget::Call) come only between Startup and Shutdown.
};

}  // namespace velmorin::shell
