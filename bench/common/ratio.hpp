#pragma once
// A ratio of two timings that a decision can rest on: the two sides are timed side by side
// in every repetition (their order turned from one repetition to the next), the ratio is
// taken per repetition, and the figure is the median of those ratios, printed with its
// spread (the range of the ratios relative to the median), so that a reader sees at once
// how far a single run could be trusted.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace velmorin::bench {

struct Ratio {
  double median = 0;
  double spread = 0;  // (largest - smallest) / median
};

inline double medianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The ratio of a to b, repetition by repetition (a[i] / b[i]); both lists hold one timing
// per repetition.
inline Ratio ratioOf(const std::vector<double>& a, const std::vector<double>& b, double scale = 1) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] > 0) r.push_back(scale * a[i] / b[i]);
  }
  if (r.empty()) return {};
  const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
  const double m = medianOf(r);
  return {m, m > 0 ? (*hi - *lo) / m : 0};
}

// "name: median" and "name_spread: spread", the way every benchmark ends.
inline void printRatio(const std::string& name, const Ratio& r) {
  std::printf("%s: %.3f\n%s_spread: %.3f\n", name.c_str(), r.median, name.c_str(), r.spread);
}

}  // namespace velmorin::bench
