/*
 * Maps and unmaps private anonymous memory. The size travels in the deleter, because munmap needs
 * it and the pointer alone doesn't tell.
 */
#include "store/pages.hpp"

#include <sys/mman.h>

#include <new>

namespace velmorin::store {

void PageRelease::operator()(char* p) const noexcept {
  if (p != nullptr) ::munmap(p, size);
}

Pages allocatePages(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return Pages(static_cast<char*>(p), PageRelease{size});
}

}  // namespace velmorin::store
