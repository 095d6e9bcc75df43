#include "copier/decide.hpp"

#include "model/task.hpp"

namespace velmorin::copier {

Decision decide(std::string_view mode, const model::Moment& srcTime, const model::Moment& dstTime,
                bool dstExists) {
  const bool oneway = mode == model::ModeOneWay;
  const bool twoway = mode == model::ModeTwoWay;
  if (!dstExists || (!oneway && !twoway)) return actCopy;
  if (dstTime > srcTime) return oneway ? actSkip : actCopyBack;
  if (srcTime > dstTime) return actCopy;
  return oneway ? actCopy : actSkip;
}

}  // namespace velmorin::copier
