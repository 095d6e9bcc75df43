#include "copier/case_twins.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "base/unicode.hpp"

namespace velmorin::copier {
namespace {

void fold(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    const int32_t c = base::unicode::decodeAt(s, i, len);
    if (c < 0) {
      out += s[i];  // kept as it is: such a name fails on its own
    } else if (c < 0x80) {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    } else {
      base::unicode::appendLower(out, c);
    }
    i += len;
  }
}

}  // namespace

std::vector<char> markCaseTwins(const std::vector<Entry>& entries) {
  std::vector<char> twin(entries.size(), 0);
  // Hashes of the folded paths, sorted: only entries of equal hash are folded again and
  // compared, so a long run keeps no folded copy of its paths.
  std::vector<std::pair<uint64_t, uint32_t>> hashes;
  hashes.reserve(entries.size());
  std::string folded;
  for (size_t i = 0; i < entries.size(); ++i) {
    fold(entries[i].RelPath, folded);
    hashes.emplace_back(std::hash<std::string_view>{}(folded), static_cast<uint32_t>(i));
  }
  std::sort(hashes.begin(), hashes.end());
  std::string a, b;
  for (size_t i = 0; i < hashes.size();) {
    size_t end = i + 1;
    while (end < hashes.size() && hashes[end].first == hashes[i].first) ++end;
    // Within a group, in scan order: each entry is a twin of the first earlier one that
    // folds alike.
    for (size_t j = i + 1; j < end; ++j) {
      fold(entries[hashes[j].second].RelPath, b);
      for (size_t k = i; k < j; ++k) {
        fold(entries[hashes[k].second].RelPath, a);
        if (a == b) {
          twin[hashes[j].second] = 1;
          break;
        }
      }
    }
    i = end;
  }
  return twin;
}

}  // namespace velmorin::copier
