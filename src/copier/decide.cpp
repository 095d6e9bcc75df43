/*
 * Orders the two modification times and lets the mode settle what a newer target or a tie means.
 */
#include "copier/decide.hpp"

namespace velmorin::copier {

Decision decide(model::CompareMode mode, const model::Moment& srcTime, const model::Moment& dstTime,
                bool dstExists) {
  const bool oneway = mode == model::CompareMode::OneWay;
  const bool twoway = mode == model::CompareMode::TwoWay;
  if (!dstExists || (!oneway && !twoway)) return actCopy;
  if (dstTime > srcTime) return oneway ? actSkip : actCopyBack;
  if (srcTime > dstTime) return actCopy;
  // Equal times end here: one-way copies again, two-way leaves both alone.
  return oneway ? actCopy : actSkip;
}

}  // namespace velmorin::copier
