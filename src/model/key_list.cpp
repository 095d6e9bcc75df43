#include "model/key_list.hpp"

#include <atomic>

namespace velmorin::model {
namespace {

// Lineages only need to be distinct among the lists alive in one process; a counter that
// never repeats in 2^64 steps gives that without any list knowing about the others.
uint64_t nextLineage() noexcept {
  static std::atomic<uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

KeyList::KeyList() noexcept : lineage_(nextLineage()) {}

KeyList::KeyList(std::initializer_list<std::string> keys) : keys_(keys), lineage_(nextLineage()) {}

KeyList::KeyList(std::vector<std::string> keys) : keys_(std::move(keys)), lineage_(nextLineage()) {}

KeyList::KeyList(const KeyList& other) : keys_(other.keys_), lineage_(nextLineage()) {}

KeyList::KeyList(KeyList&& other) noexcept
    : keys_(std::move(other.keys_)), lineage_(other.lineage_) {
  other.keys_.clear();
  other.renew();
}

KeyList& KeyList::operator=(const KeyList& other) {
  if (this != &other) {
    keys_ = other.keys_;
    renew();
  }
  return *this;
}

KeyList& KeyList::operator=(KeyList&& other) noexcept {
  if (this != &other) {
    keys_ = std::move(other.keys_);
    lineage_ = other.lineage_;
    other.keys_.clear();
    other.renew();
  }
  return *this;
}

void KeyList::clear() noexcept {
  keys_.clear();
  renew();
}

void KeyList::renew() noexcept { lineage_ = nextLineage(); }

}  // namespace velmorin::model
