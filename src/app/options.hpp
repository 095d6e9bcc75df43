#pragma once
// The checks every new task's copy options pass: the extension filter must parse and the
// compare mode must be one of the three known ones, spelled exactly.
#include <string_view>

#include "base/error.hpp"
#include "model/task.hpp"

namespace velmorin::app {

// The normalised mode ("" becomes "overwrite"). Fails with the filter's own text when the
// extension lists do not parse, else with "非法比较模式: " and the mode as given.
Result<model::CompareMode> validateOptions(const model::OrText<model::CompareMode>& mode,
                                           std::string_view excludeExt,
                                           std::string_view includeExt);

}  // namespace velmorin::app
