#pragma once
// The keys of copy units a task has recorded: a list that can only grow at its end.
// Besides its keys a list carries a lineage, a number that stays the same exactly while
// the list is only appended to. Whatever may change earlier keys (clear, inserting before
// the end, assigning a copy) gives the list a new lineage, and a copy never shares its
// source's. So two lists with the same lineage agree on every key the shorter one holds,
// which lets the task file keep the encoded form of a list between writes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace velmorin::model {

class KeyList {
 public:
  using value_type = std::string;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using const_reference = const std::string&;
  using reference = const std::string&;  // elements are never changed in place
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;

  KeyList() noexcept;
  KeyList(std::initializer_list<std::string> keys);
  KeyList(std::vector<std::string> keys);  // NOLINT: a vector of keys is a key list
  template <std::input_iterator It>
  KeyList(It first, It last) : KeyList(std::vector<std::string>(first, last)) {}

  KeyList(const KeyList& other);                 // a new lineage
  KeyList(KeyList&& other) noexcept;             // takes other's; other is left empty, new one
  KeyList& operator=(const KeyList& other);      // a new lineage
  KeyList& operator=(KeyList&& other) noexcept;  // takes other's; other is left empty, new one
  ~KeyList() = default;

  size_type size() const noexcept { return keys_.size(); }
  bool empty() const noexcept { return keys_.empty(); }
  const_iterator begin() const noexcept { return keys_.begin(); }
  const_iterator end() const noexcept { return keys_.end(); }
  const_iterator cbegin() const noexcept { return keys_.cbegin(); }
  const_iterator cend() const noexcept { return keys_.cend(); }
  const std::string& operator[](size_type i) const { return keys_[i]; }
  const std::string& at(size_type i) const { return keys_.at(i); }
  const std::string& front() const { return keys_.front(); }
  const std::string& back() const { return keys_.back(); }
  const std::vector<std::string>& keys() const noexcept { return keys_; }

  void reserve(size_type n) { keys_.reserve(n); }
  void shrink_to_fit() { keys_.shrink_to_fit(); }
  void push_back(const std::string& key) { keys_.push_back(key); }
  void push_back(std::string&& key) { keys_.push_back(std::move(key)); }
  template <typename... Args>
  const std::string& emplace_back(Args&&... args) {
    return keys_.emplace_back(std::forward<Args>(args)...);
  }
  template <std::input_iterator It>
  void append(It first, It last) {
    keys_.insert(keys_.end(), first, last);
  }
  // At end() an append; anywhere else the earlier keys move, so the lineage is renewed.
  template <std::input_iterator It>
  const_iterator insert(const_iterator pos, It first, It last) {
    if (pos != keys_.cend()) renew();
    return keys_.insert(pos, first, last);
  }
  void clear() noexcept;

  // Equal lineages: the shorter list is a prefix of the longer one.
  uint64_t lineage() const noexcept { return lineage_; }

  friend bool operator==(const KeyList& a, const KeyList& b) { return a.keys_ == b.keys_; }
  friend bool operator==(const KeyList& a, const std::vector<std::string>& b) {
    return a.keys_ == b;
  }

 private:
  void renew() noexcept;

  std::vector<std::string> keys_;
  uint64_t lineage_;
};

}  // namespace velmorin::model
