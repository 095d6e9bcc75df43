#include <cstring>

#include "base/error.hpp"

namespace velmorin {

std::string errnoText(int err) {
  char buf[256];
  if (strerror_s(buf, sizeof buf, err) != 0) return "error " + std::to_string(err);
  return buf;
}

}  // namespace velmorin
