// Compiled only for Windows.
#include <windows.h>

#include <new>

#include "store/pages.hpp"

namespace velmorin::store {

void PageRelease::operator()(char* p) const noexcept {
  // MEM_RELEASE demands a size of 0 and the address VirtualAlloc returned; it frees the whole
  // reservation.
  if (p != nullptr) VirtualFree(p, 0, MEM_RELEASE);
}

Pages allocatePages(size_t size) {
  void* p = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  // Throws rather than returning null, so callers need no check.
  if (p == nullptr) throw std::bad_alloc();
  return Pages(static_cast<char*>(p), PageRelease{size});
}

}  // namespace velmorin::store
