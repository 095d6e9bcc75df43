/*
 * Splits a path into an optional Windows volume and the rest, and answers its questions on those
 * two parts. cleanPath gives the form that relPath, isAtOrBelow and pathKey count on, so callers
 * clean first: the comparison walks elements as written and does not collapse doubled separators.
 * relPath does that walk, and isAtOrBelow only reads its result. equalFold and pathKey fold
 * letters through the same unicode helpers and must change together, or two paths could compare
 * equal yet get different keys.
 */
#include "base/paths.hpp"

#include "base/unicode.hpp"

namespace velmorin::base {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

size_t windowsVolumeLength(std::string_view p) {
  constexpr auto isSep = [](char c) { return isPathSeparator(c, PathRules::windows); };
  if (p.size() >= 2 && p[1] == ':' && isLetter(p[0])) return 2;
  // A third separator or a "." after the two leading ones rules out a share, so "\\.\x" has no
  // volume.
  if (p.size() >= 5 && isSep(p[0]) && isSep(p[1]) && !isSep(p[2]) && p[2] != '.') {
    size_t n = 3;
    while (n < p.size() && !isSep(p[n])) ++n;  // server
    // The server name ran to the end, or its separator is the last byte: "\\srv\" stops at n = 5
    // of 6 and names no share.
    if (n >= p.size() - 1) return 0;
    ++n;
    if (isSep(p[n])) return 0;
    while (n < p.size() && !isSep(p[n])) ++n;  // share
    return n;
  }
  return 0;
}

// Cleans the part after the volume.
std::string cleanRest(std::string_view rest, PathRules rules) {
  const char sep = pathSeparator(rules);
  const auto isSep = [rules](char c) { return isPathSeparator(c, rules); };
  const bool rooted = !rest.empty() && isSep(rest[0]);
  std::string out;
  out.reserve(rest.size() + 1);
  size_t dotdot = 0;  // out[:dotdot] cannot be backtracked over
  if (rooted) {
    out.push_back(sep);
    dotdot = 1;
  }
  size_t r = rooted ? 1 : 0;
  const size_t n = rest.size();
  while (r < n) {
    if (isSep(rest[r])) {
      ++r;
    } else if (rest[r] == '.' && (r + 1 == n || isSep(rest[r + 1]))) {
      ++r;
    } else if (rest[r] == '.' && r + 1 < n && rest[r + 1] == '.' &&
               (r + 2 == n || isSep(rest[r + 2]))) {
      r += 2;
      // Cuts back to the separator before the last element and drops that too: "a/b" shrinks to
      // "a". In "/a" the scan stops at dotdot = 1, which keeps the root.
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && out[w] != sep) --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back(sep);
        out += "..";
        // Moves the limit past the kept "..", so a following ".." is added to it instead of
        // removing it: "../.." stays whole.
        dotdot = out.size();
      }
    } else {
      // A separator is written before an element, never after one, so trailing separators vanish
      // without a later trim.
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back(sep);
      while (r < n && !isSep(rest[r])) out.push_back(rest[r++]);
    }
  }
  // Appended rather than assigned: GCC 12's -Wrestrict takes assigning a literal to a string
  // grown in place for an overlapping copy.
  if (out.empty()) out.push_back('.');
  return out;
}

// Letter case folded per code point; invalid UTF-8 compares byte for byte.
bool equalFold(std::string_view a, std::string_view b) {
  if (a == b) return true;
  size_t ia = 0, ib = 0;
  std::string la, lb;
  while (ia < a.size() && ib < b.size()) {
    size_t na = 0, nb = 0;
    const int32_t ca = unicode::decodeAt(a, ia, na);
    const int32_t cb = unicode::decodeAt(b, ib, nb);
    // Byte-equal strings returned true at the top, so invalid text reaching this point counts as
    // different.
    if (ca < 0 || cb < 0) return false;
    if (ca != cb) {
      la.clear();
      lb.clear();
      unicode::appendLower(la, ca);
      unicode::appendLower(lb, cb);
      if (la != lb) return false;
    }
    ia += na;
    ib += nb;
  }
  return ia == a.size() && ib == b.size();
}

bool sameWord(PathRules rules, std::string_view a, std::string_view b) {
  return rules == PathRules::windows ? equalFold(a, b) : a == b;
}

}  // namespace

size_t volumeLength(std::string_view path, PathRules rules) {
  return rules == PathRules::windows ? windowsVolumeLength(path) : 0;
}

std::string cleanPath(std::string_view path, PathRules rules, DriveLikeStart start) {
  if (rules == PathRules::posix) return cleanRest(path, rules);
  const size_t volLen = windowsVolumeLength(path);
  std::string vol(path.substr(0, volLen));
  for (char& c : vol)
    if (c == '/') c = '\\';
  std::string_view rest = path.substr(volLen);
  // Only a volume, or nothing at all, was given; with an empty volume this returns plain ".".
  if (rest.empty()) {
    if (volLen > 2) return vol;  // \\server\share
    return vol + ".";
  }
  std::string cleaned = cleanRest(rest, rules);
  // The input had no volume but the cleaned text reads as having one, so the prefix stops later
  // calls from taking it for a drive.
  if (start == DriveLikeStart::keepRelative && volLen == 0 && windowsVolumeLength(cleaned) != 0) {
    return ".\\" + cleaned;
  }
  return vol + cleaned;
}

bool isAbsPath(std::string_view path, PathRules rules) {
  if (rules == PathRules::posix) return path.starts_with('/');
  const size_t vol = windowsVolumeLength(path);
  if (vol > 2) return true;  // \\server\share
  return vol == 2 && path.size() > 2 && isPathSeparator(path[2], rules);
}

std::optional<std::string> relPath(std::string_view basePath, std::string_view targPath,
                                   PathRules rules) {
  const char sep = pathSeparator(rules);
  const size_t bv = volumeLength(basePath, rules);
  const size_t tv = volumeLength(targPath, rules);
  if (sameWord(rules, basePath, targPath)) return ".";
  std::string_view baseVol = basePath.substr(0, bv), targVol = targPath.substr(0, tv);
  std::string_view base = basePath.substr(bv), targ = targPath.substr(tv);
  const std::string rootSep(1, sep);
  // A base of "." has no elements to climb out of; emptied, it makes the answer for target "a"
  // simply "a".
  if (base == ".") {
    base = {};
  } else if (base.empty() && bv > 2) {
    base = rootSep;  // a bare \\server\share is that share's root
  }
  const bool baseRooted = !base.empty() && base[0] == sep;
  const bool targRooted = !targ.empty() && targ[0] == sep;
  if (baseRooted != targRooted || !sameWord(rules, baseVol, targVol)) return std::nullopt;
  const size_t bl = base.size(), tl = targ.size();
  size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
  // Walks both paths one element at a time; b0 and t0 mark where the current elements start. For
  // base "/a/b" and target "/a/c/d" the empty elements before the root and then "a" match, and the
  // walk stops at "b" against "c" with b0 = t0 = 3.
  while (true) {
    while (bi < bl && base[bi] != sep) ++bi;
    while (ti < tl && targ[ti] != sep) ++ti;
    if (!sameWord(rules, targ.substr(t0, ti - t0), base.substr(b0, bi - b0))) break;
    if (bi < bl) ++bi;
    if (ti < tl) ++ti;
    b0 = bi;
    t0 = ti;
    // Without this stop, two fully consumed paths would go on comparing empty elements forever.
    if (b0 >= bl && t0 >= tl) break;
  }
  // Climbing out of a ".." would need the name of the folder it left, which the text does not
  // hold.
  if (base.substr(b0, bi - b0) == "..") return std::nullopt;
  if (b0 != bl) {
    // One ".." for the element at b0 and one more for each separator after it; the example above
    // has a single element left and gives "../c/d".
    std::string up = "..";
    for (size_t i = b0; i < bl; ++i) {
      if (base[i] == sep) {
        up.push_back(sep);
        up += "..";
      }
    }
    if (t0 != tl) {
      up.push_back(sep);
      up.append(targ.substr(t0));
    }
    return up;
  }
  return std::string(targ.substr(t0));
}

bool isAtOrBelow(std::string_view folder, std::string_view path, PathRules rules) {
  auto r = relPath(folder, path, rules);
  if (!r) return false;
  if (*r == ".") return true;
  if (*r == "..") return false;
  // The separator must follow the dots, because a name such as "..x" is an ordinary element below
  // the folder.
  if (r->size() >= 3 && r->compare(0, 2, "..") == 0 && (*r)[2] == pathSeparator(rules)) {
    return false;
  }
  return true;
}

std::string pathKey(std::string_view cleaned, PathRules rules) {
  if (rules == PathRules::posix) return std::string(cleaned);
  std::string key;
  key.reserve(cleaned.size());
  for (size_t i = 0; i < cleaned.size();) {
    size_t len = 0;
    const int32_t c = unicode::decodeAt(cleaned, i, len);
    // As equalFold does, text that is not UTF-8 only matches itself byte for byte; 0xFF
    // never starts valid UTF-8, so such a key never equals a folded one.
    if (c < 0) {
      // Assigning discards whatever was folded before the bad byte, so the key holds the original
      // bytes in full.
      key.assign(1, '\xff');
      key.append(cleaned);
      return key;
    }
    unicode::appendLower(key, c);
    i += len;
  }
  return key;
}

void joinPath(std::string& out, std::string_view dir, std::string_view rel, PathRules rules) {
  out.assign(dir);
  if (!out.empty() && !isPathSeparator(out.back(), rules)) out.push_back(pathSeparator(rules));
  // Only the appended part is rewritten below; dir keeps its separators as given.
  const size_t from = out.size();
  out.append(rel);
  if (rules == PathRules::windows) {
    for (size_t i = from; i < out.size(); ++i) {
      if (out[i] == '/') out[i] = '\\';
    }
  }
}

std::string joinPath(std::string_view dir, std::string_view rel, PathRules rules) {
  std::string out;
  joinPath(out, dir, rel, rules);
  return out;
}

std::string_view baseName(std::string_view path, PathRules rules) {
  std::string_view rest = path.substr(volumeLength(path, rules));
  while (rest.size() > 1 && isPathSeparator(rest.back(), rules)) rest.remove_suffix(1);
  if (rest.size() == 1) return rest;  // a root, or a one-letter name
  size_t start = rest.size();
  while (start > 0 && !isPathSeparator(rest[start - 1], rules)) --start;
  return rest.substr(start);
}

}  // namespace velmorin::base
