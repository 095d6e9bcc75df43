#pragma once
// The keys of copy units a task has recorded: a list that can only grow at its end.
// The keys are kept packed, end to end in one buffer with the offset where each ends: a
// task of a million recorded paths is held about twice (the stored task and a run's copy),
// and a path in a string of its own costs 64 bytes or more where its characters are 20.
// Elements are read as string views, valid until the list is next changed.
// Besides its keys a list carries a lineage, a number that stays the same exactly while
// the list is only appended to. Whatever may change earlier keys (clear, inserting before
// the end, assigning a copy) gives the list a new lineage, and a copy never shares its
// source's. So two lists with the same lineage agree on every key the shorter one holds,
// which lets the task file keep the encoded form of a list between writes.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace velmorin::model {

class KeyList {
 public:
  class const_iterator {
   public:
    using iterator_concept = std::random_access_iterator_tag;
    using iterator_category = std::input_iterator_tag;  // elements are views, made on reading
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using pointer = void;

    const_iterator() = default;
    const_iterator(const KeyList* list, size_t i) : list_(list), i_(i) {}

    std::string_view operator*() const { return (*list_)[i_]; }
    std::string_view operator[](difference_type n) const {
      return (*list_)[i_ + static_cast<size_t>(n)];
    }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      auto old = *this;
      ++i_;
      return old;
    }
    const_iterator& operator--() {
      --i_;
      return *this;
    }
    const_iterator operator--(int) {
      auto old = *this;
      --i_;
      return old;
    }
    const_iterator& operator+=(difference_type n) {
      i_ += static_cast<size_t>(n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      i_ -= static_cast<size_t>(n);
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.i_ == b.i_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.i_ <=> b.i_;
    }

   private:
    const KeyList* list_ = nullptr;
    size_t i_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using const_reference = std::string_view;
  using reference = std::string_view;

  KeyList() noexcept;
  KeyList(std::initializer_list<std::string_view> keys);
  KeyList(const std::vector<std::string>& keys);  // NOLINT: a vector of keys is a key list
  template <std::input_iterator It>
  KeyList(It first, It last) : KeyList() {
    append(first, last);
  }

  KeyList(const KeyList& other);                 // a new lineage
  KeyList(KeyList&& other) noexcept;             // takes other's; other is left empty, new one
  KeyList& operator=(const KeyList& other);      // a new lineage
  KeyList& operator=(KeyList&& other) noexcept;  // takes other's; other is left empty, new one
  ~KeyList() = default;

  size_type size() const noexcept { return ends_.size(); }
  bool empty() const noexcept { return ends_.empty(); }
  // Room for this many keys without moving the offsets.
  size_type capacity() const noexcept { return ends_.capacity(); }
  const_iterator begin() const noexcept { return {this, 0}; }
  const_iterator end() const noexcept { return {this, ends_.size()}; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  std::string_view operator[](size_type i) const {
    const size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(chars_.data() + from, ends_[i] - from);
  }
  std::string_view at(size_type i) const;
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  // The keys as separate strings (tests, diagnostics).
  std::vector<std::string> keys() const;

  // Room for n keys; the characters take room for n keys as long as those so far.
  void reserve(size_type n);
  void shrink_to_fit();
  void push_back(std::string_view key) {
    chars_.append(key);
    ends_.push_back(chars_.size());
  }
  void emplace_back(std::string_view key) { push_back(key); }
  template <std::input_iterator It>
  void append(It first, It last) {
    for (; first != last; ++first) push_back(std::string_view(*first));
  }
  // At end() an append; anywhere else the earlier keys move, so the lineage is renewed.
  template <std::input_iterator It>
  void insert(const_iterator pos, It first, It last) {
    if (pos == end()) {
      append(first, last);
      return;
    }
    KeyList rebuilt;
    rebuilt.append(begin(), pos);
    rebuilt.append(first, last);
    rebuilt.append(pos, end());
    chars_.swap(rebuilt.chars_);
    ends_.swap(rebuilt.ends_);
    renew();
  }
  void clear() noexcept;

  // Equal lineages: the shorter list is a prefix of the longer one.
  uint64_t lineage() const noexcept { return lineage_; }

  friend bool operator==(const KeyList& a, const KeyList& b) {
    return a.ends_ == b.ends_ && a.chars_ == b.chars_;
  }
  friend bool operator==(const KeyList& a, const std::vector<std::string>& b);

 private:
  void renew() noexcept;

  std::string chars_;         // every key, end to end
  std::vector<size_t> ends_;  // where each key ends in chars_
  uint64_t lineage_;
};

}  // namespace velmorin::model
