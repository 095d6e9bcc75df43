#pragma once
// This process's identifier, as instance.json publishes it.
namespace velmorin::shell {

long currentProcessId();

}  // namespace velmorin::shell
