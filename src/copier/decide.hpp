#pragma once
// The compare decision for one file: copy forward, copy back, or leave both alone. It looks
// only at the mode, the two modification times and whether the target exists.
#include <string_view>

#include "model/moment.hpp"

namespace velmorin::copier {

enum Decision : int {
  actCopy = 0,      // copy the source over the target
  actCopyBack = 1,  // copy the target back over the source
  actSkip = 2,      // leave both as they are
};

// `mode` is compared exactly with "oneway" and "twoway"; any other text means "overwrite".
// "Later" is strictly later at full resolution. dstTime is ignored when !dstExists.
Decision decide(std::string_view mode, const model::Moment& srcTime,
                const model::Moment& dstTime, bool dstExists);

}  // namespace velmorin::copier
