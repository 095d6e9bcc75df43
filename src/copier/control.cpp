/*
 * Tells a run whether to go on by returning an error or nothing.
 */
#include "copier/control.hpp"

namespace velmorin::copier {

const Error& errPaused() {
  static const char tag = 0;
  // Static, so the returned reference stays valid.
  static const Error err = Error::sentinel(&tag, "copier: paused");
  return err;
}

std::optional<Error> Control::waitWhilePaused(const RunContext& ctx) const {
  if (auto err = ctx.Err()) return err;
  if (Paused()) return errPaused();
  return std::nullopt;
}

}  // namespace velmorin::copier
