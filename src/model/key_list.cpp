/*
 * Builds, copies, moves and empties a packed key list while keeping its lineage number truthful.
 * The constructors that take keys begin with the default one, which draws a fresh number, and then
 * append. Moving hands the number over with the contents; copying and clearing draw another,
 * because the old number must not describe keys that can now differ.
 */
#include "model/key_list.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace velmorin::model {
namespace {

// Lineages only need to be distinct among the lists alive in one process; a counter that
// never repeats in 2^64 steps gives that without any list knowing about the others.
uint64_t nextLineage() noexcept {
  static std::atomic<uint64_t> counter{0};
  // Relaxed order is enough, since only the atomic add has to make numbers distinct; the + 1 makes
  // the first one 1.
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

KeyList::KeyList() noexcept : lineage_(nextLineage()) {}

KeyList::KeyList(std::initializer_list<std::string_view> keys) : KeyList() {
  append(keys.begin(), keys.end());
}

KeyList::KeyList(const std::vector<std::string>& keys) : KeyList() {
  size_t chars = 0;
  for (const auto& k : keys) chars += k.size();
  // Both sizes are known here, so each buffer is allocated once at most.
  chars_.reserve(chars);
  ends_.reserve(keys.size());
  append(keys.begin(), keys.end());
}

KeyList::KeyList(const KeyList& other)
    : chars_(other.chars_), ends_(other.ends_), lineage_(nextLineage()) {}

KeyList::KeyList(KeyList&& other) noexcept
    : chars_(std::move(other.chars_)), ends_(std::move(other.ends_)), lineage_(other.lineage_) {
  // A moved-from string or vector may hold anything, so both are emptied to keep offsets and
  // characters in step.
  other.chars_.clear();
  other.ends_.clear();
  other.renew();
}

KeyList& KeyList::operator=(const KeyList& other) {
  if (this != &other) {
    chars_ = other.chars_;
    ends_ = other.ends_;
    renew();
  }
  return *this;
}

KeyList& KeyList::operator=(KeyList&& other) noexcept {
  if (this != &other) {
    chars_ = std::move(other.chars_);
    ends_ = std::move(other.ends_);
    lineage_ = other.lineage_;
    other.chars_.clear();
    other.ends_.clear();
    other.renew();
  }
  return *this;
}

std::string_view KeyList::at(size_type i) const {
  if (i >= size()) throw std::out_of_range("KeyList::at");
  return (*this)[i];
}

std::vector<std::string> KeyList::keys() const { return {begin(), end()}; }

void KeyList::reserve(size_type n) {
  if (n <= ends_.capacity()) return;
  ends_.reserve(n);
  if (!ends_.empty()) {
    // Average key length, rounded up: 3 keys of 60 characters give 21, so reserve(100) asks for
    // 2100 characters.
    const size_t perKey = chars_.size() / ends_.size() + 1;
    chars_.reserve(std::max(chars_.capacity(), perKey * n));
  }
}

void KeyList::shrink_to_fit() {
  chars_.shrink_to_fit();
  ends_.shrink_to_fit();
}

void KeyList::clear() noexcept {
  chars_.clear();
  ends_.clear();
  renew();
}

bool operator==(const KeyList& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void KeyList::renew() noexcept { lineage_ = nextLineage(); }

}  // namespace velmorin::model
