#include "store/set_aside.hpp"

#include <algorithm>
#include <vector>

#include "base/files.hpp"
#include "base/paths.hpp"

namespace velmorin::store {
namespace {

// Names taken meanwhile by someone else are stepped over, up to this many.
constexpr int kAttempts = 100;

std::string nameFor(std::string_view name, uint64_t number) {
  std::string out(name);
  out += ".bak";
  if (number > 0) out += "." + std::to_string(number);
  return out;
}

// The numbers of the set-aside files in dir, in ascending order; none when the folder
// cannot be listed.
std::vector<uint64_t> numbersIn(const std::string& dir, std::string_view name) {
  std::vector<uint64_t> numbers;
  auto names = base::listNames(dir);
  if (!names) return numbers;
  for (const auto& n : *names) {
    if (auto number = setAsideNumber(n, name)) numbers.push_back(*number);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace

std::optional<uint64_t> setAsideNumber(std::string_view candidate, std::string_view name) {
  if (!candidate.starts_with(name)) return std::nullopt;
  candidate.remove_prefix(name.size());
  if (!candidate.starts_with(".bak")) return std::nullopt;
  candidate.remove_prefix(4);
  if (candidate.empty()) return 0;
  if (candidate.front() != '.') return std::nullopt;
  candidate.remove_prefix(1);
  // 18 digits stay far from the end of the range, so one past the highest always fits.
  if (candidate.empty() || candidate.size() > 18 || candidate.front() == '0') return std::nullopt;
  uint64_t n = 0;
  for (char c : candidate) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

Result<std::string> setAside(const std::string& dir, std::string_view name) {
  const std::string from = base::joinPath(dir, name);
  const auto before = numbersIn(dir, name);
  uint64_t number = before.empty() ? 0 : before.back() + 1;
  Status moved;
  std::string given;
  for (int attempt = 0; attempt < kAttempts; ++attempt, ++number) {
    given = nameFor(name, number);
    moved = base::renameNoReplace(from, base::joinPath(dir, given));
    if (moved || !moved.error().is(base::errExists())) break;
  }
  if (!moved) return std::unexpected(moved.error());

  const auto after = numbersIn(dir, name);
  if (after.size() > kKeptSetAside) {
    for (size_t i = 0; i + kKeptSetAside < after.size(); ++i) {
      (void)base::removeFile(base::joinPath(dir, nameFor(name, after[i])));  // a few more stay then
    }
  }
  return given;
}

}  // namespace velmorin::store
