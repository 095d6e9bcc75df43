#pragma once
// Memory taken straight from the system in whole pages, for the task file's cached
// encodings: they are large and long-lived, and keeping them out of the heap keeps it from
// fragmenting, so the process returns what it frees. One implementation per platform.
#include <cstddef>
#include <memory>

namespace velmorin::store {

struct PageRelease {
  size_t size = 0;
  void operator()(char* p) const noexcept;
};
using Pages = std::unique_ptr<char[], PageRelease>;

// `size` bytes of fresh pages; throws std::bad_alloc when the system has none.
Pages allocatePages(size_t size);

}  // namespace velmorin::store
