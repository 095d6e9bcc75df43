#pragma once
// A failed expectation shows the program's enums and kept texts by their JSON texts, not as
// the bytes GoogleTest prints for a type it cannot stream.
#include <ostream>

#include "model/kinds.hpp"

namespace velmorin::model {

template <TextEnum E>
void PrintTo(const E& value, std::ostream* os) {
  *os << toText(value);
}

template <TextEnum E>
void PrintTo(const OrText<E>& v, std::ostream* os) {
  *os << '"' << v.text() << '"';
  if (!v.known()) *os << " (unknown)";
}

}  // namespace velmorin::model
