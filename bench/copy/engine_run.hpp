#pragma once
// The copy engine alone on a folder task, its callbacks only counting, so that what a
// scheduler or a page adds is left out.
#include <string>

#include "model/kinds.hpp"

namespace velmorin::bench {

// Copies src into dst (made) in the given mode; ends the benchmark when any file fails, or
// with verification when not every copied file was verified.
void engineRun(const std::string& src, const std::string& dst,
               model::CompareMode mode = model::CompareMode::Overwrite, bool verify = false);

}  // namespace velmorin::bench
