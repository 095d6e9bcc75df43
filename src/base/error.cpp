/*
 * Puts the system's reason after `what`, or gives the reason alone when `what` is empty.
 */
#include "base/error.hpp"

namespace velmorin {

Error sysError(std::string_view what, int err) {
  std::string text(what);
  if (!text.empty()) text += ": ";
  text += errnoText(err);
  return Error(std::move(text));
}

}  // namespace velmorin
