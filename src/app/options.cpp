#include "app/options.hpp"

#include <string>

#include "app/texts.hpp"
#include "copier/filter.hpp"

namespace velmorin::app {

Result<model::CompareMode> validateOptions(const model::OrText<model::CompareMode>& mode,
                                           std::string_view excludeExt,
                                           std::string_view includeExt) {
  if (auto filter = copier::ParseFilter(includeExt, excludeExt); !filter) {
    return fail(filter.error());
  }
  if (mode.known()) return mode.value();
  if (mode.text().empty()) return model::CompareMode::Overwrite;
  std::string text(texts::BadCompareMode);
  text += mode.text();
  return fail(std::move(text));
}

}  // namespace velmorin::app
