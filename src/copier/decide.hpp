#pragma once
// The compare decision for one file: copy forward, copy back, or leave both alone. It looks
// only at the mode, the two modification times and whether the target exists.
#include "model/kinds.hpp"
#include "model/moment.hpp"

namespace velmorin::copier {

enum class Decision {
  copy,      // copy the source over the target
  copyBack,  // copy the target back over the source
  skip,      // leave both as they are
};
// The names the runs use for them.
inline constexpr Decision actCopy = Decision::copy;
inline constexpr Decision actCopyBack = Decision::copyBack;
inline constexpr Decision actSkip = Decision::skip;

// A mode other than OneWay and TwoWay (one this program does not know too) overwrites.
// "Later" is strictly later at full resolution. dstTime is ignored when !dstExists.
Decision decide(model::CompareMode mode, const model::Moment& srcTime, const model::Moment& dstTime,
                bool dstExists);

}  // namespace velmorin::copier
