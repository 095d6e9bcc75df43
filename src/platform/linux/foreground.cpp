/*
 * Hands the title to the lent raiser; an empty raiser is not called and counts as no window found.
 */
#include "platform/foreground.hpp"

#include "platform/texts.hpp"

namespace velmorin::platform {

Status BringToForeground(std::string_view title, const WindowRaiser& raise) {
  if (!raise || !raise(title)) return fail(texts::kWindowNotFound + std::string(title));
  return {};
}

}  // namespace velmorin::platform
