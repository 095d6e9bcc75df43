/*
 * Vets copy options, parsing the extension lists before looking at the mode, so a bad list is the
 * error reported when both are wrong.
 */
#include "app/options.hpp"

#include <string>

#include "app/texts.hpp"
#include "copier/filter.hpp"

namespace velmorin::app {

Result<model::CompareMode> validateOptions(std::string_view mode, std::string_view excludeExt,
                                           std::string_view includeExt) {
  // Only the parse's success matters here; the filter itself is dropped.
  if (auto filter = copier::ParseFilter(includeExt, excludeExt); !filter) {
    return fail(filter.error());
  }
  if (mode.empty()) return model::CompareMode(model::ModeOverwrite);
  if (mode == model::ModeOverwrite || mode == model::ModeOneWay || mode == model::ModeTwoWay) {
    return model::CompareMode(mode);
  }
  std::string text(texts::BadCompareMode);
  text += mode;
  return fail(std::move(text));
}

}  // namespace velmorin::app
