#include "app/paths.hpp"

#include "copier/unicode.hpp"
#include "copier/windows_names.hpp"

namespace velmorin::app {
namespace {

bool isWinSep(char c) { return c == '\\' || c == '/'; }

// Length of the volume at the start of a Windows path: "C:" or "\\server\share".
size_t winVolumeLen(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')))
    return 2;
  if (p.size() >= 5 && isWinSep(p[0]) && isWinSep(p[1]) && !isWinSep(p[2]) && p[2] != '.') {
    size_t n = 3;
    while (n < p.size() && !isWinSep(p[n])) ++n;  // server
    if (n >= p.size() - 1) return 0;
    ++n;
    if (isWinSep(p[n])) return 0;
    while (n < p.size() && !isWinSep(p[n])) ++n;  // share
    return n;
  }
  return 0;
}

// Cleans the part after the volume; sep is the separator written, isSep tells separators.
template <typename IsSep>
std::string cleanRest(std::string_view rest, char sep, IsSep isSep) {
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
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && !isSep(out[w])) --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out.push_back(sep);
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back(sep);
      while (r < n && !isSep(rest[r])) out.push_back(rest[r++]);
    }
  }
  if (out.empty()) out = ".";
  return out;
}

// Letter case folded per code point; invalid UTF-8 compares byte for byte.
bool equalFold(std::string_view a, std::string_view b) {
  if (a == b) return true;
  size_t ia = 0, ib = 0;
  std::string la, lb;
  while (ia < a.size() && ib < b.size()) {
    size_t na = 0, nb = 0;
    const int32_t ca = copier::unicode::decodeAt(a, ia, na);
    const int32_t cb = copier::unicode::decodeAt(b, ib, nb);
    if (ca < 0 || cb < 0) return false;
    if (ca != cb) {
      la.clear();
      lb.clear();
      copier::unicode::appendLower(la, ca);
      copier::unicode::appendLower(lb, cb);
      if (la != lb) return false;
    }
    ia += na;
    ib += nb;
  }
  return ia == a.size() && ib == b.size();
}

struct Rules {
  char sep;
  bool foldCase;
  size_t (*volumeLen)(std::string_view);
};

bool sameWord(const Rules& rules, std::string_view a, std::string_view b) {
  return rules.foldCase ? equalFold(a, b) : a == b;
}

std::optional<std::string> rel(const Rules& rules, std::string_view basePath,
                               std::string_view targPath) {
  const size_t bv = rules.volumeLen(basePath);
  const size_t tv = rules.volumeLen(targPath);
  if (sameWord(rules, basePath, targPath)) return ".";
  std::string_view baseVol = basePath.substr(0, bv), targVol = targPath.substr(0, tv);
  std::string_view base = basePath.substr(bv), targ = targPath.substr(tv);
  std::string rootSep(1, rules.sep);
  if (base == ".") {
    base = {};
  } else if (base.empty() && bv > 2) {
    base = rootSep;  // a bare \\server\share is that share's root
  }
  const bool baseRooted = !base.empty() && base[0] == rules.sep;
  const bool targRooted = !targ.empty() && targ[0] == rules.sep;
  if (baseRooted != targRooted || !sameWord(rules, baseVol, targVol)) return std::nullopt;
  const size_t bl = base.size(), tl = targ.size();
  size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
  while (true) {
    while (bi < bl && base[bi] != rules.sep) ++bi;
    while (ti < tl && targ[ti] != rules.sep) ++ti;
    if (!sameWord(rules, targ.substr(t0, ti - t0), base.substr(b0, bi - b0))) break;
    if (bi < bl) ++bi;
    if (ti < tl) ++ti;
    b0 = bi;
    t0 = ti;
    if (b0 >= bl && t0 >= tl) break;
  }
  if (base.substr(b0, bi - b0) == "..") return std::nullopt;
  if (b0 != bl) {
    std::string up = "..";
    for (size_t i = b0; i < bl; ++i) {
      if (base[i] == rules.sep) {
        up.push_back(rules.sep);
        up += "..";
      }
    }
    if (t0 != tl) {
      up.push_back(rules.sep);
      up.append(targ.substr(t0));
    }
    return up;
  }
  return std::string(targ.substr(t0));
}

bool inside(const Rules& rules, std::string_view source, std::string_view target) {
  auto r = rel(rules, source, target);
  if (!r) return false;
  if (*r == ".") return true;
  if (*r == "..") return false;
  if (r->size() >= 3 && r->compare(0, 2, "..") == 0 && (*r)[2] == rules.sep) return false;
  return true;
}

size_t noVolume(std::string_view) { return 0; }

constexpr Rules kWindows{'\\', true, winVolumeLen};
constexpr Rules kPosix{'/', false, noVolume};

}  // namespace

std::string cleanWindowsPath(std::string_view path) {
  const size_t volLen = winVolumeLen(path);
  std::string vol(path.substr(0, volLen));
  for (char& c : vol)
    if (c == '/') c = '\\';
  std::string_view rest = path.substr(volLen);
  if (rest.empty()) {
    if (volLen > 2) return vol;  // \\server\share
    return vol + ".";
  }
  std::string cleaned = cleanRest(rest, '\\', isWinSep);
  // "a\..\c:\x" must not clean into the drive path "c:\x": a first element that would
  // read as a volume keeps the path relative.
  if (volLen == 0 && winVolumeLen(cleaned) != 0) return ".\\" + cleaned;
  return vol + cleaned;
}

std::string cleanPosixPath(std::string_view path) {
  return cleanRest(path, '/', [](char c) { return c == '/'; });
}

std::optional<std::string> relWindowsPath(std::string_view base, std::string_view target) {
  return rel(kWindows, base, target);
}
std::optional<std::string> relPosixPath(std::string_view base, std::string_view target) {
  return rel(kPosix, base, target);
}

bool dstInsideSrcWindows(std::string_view source, std::string_view target) {
  return inside(kWindows, source, target);
}
bool dstInsideSrcPosix(std::string_view source, std::string_view target) {
  return inside(kPosix, source, target);
}

bool isAbsWindowsPath(std::string_view path) {
  const size_t vol = winVolumeLen(path);
  if (vol > 2) return true;  // \\server\share
  return vol == 2 && path.size() > 2 && isWinSep(path[2]);
}

std::string windowsPathKey(std::string_view cleaned) {
  std::string key;
  key.reserve(cleaned.size());
  for (size_t i = 0; i < cleaned.size();) {
    size_t len = 0;
    const int32_t c = copier::unicode::decodeAt(cleaned, i, len);
    // As equalFold does, text that is not UTF-8 only matches itself byte for byte; 0xFF
    // never starts valid UTF-8, so such a key never equals a folded one.
    if (c < 0) return "\xff" + std::string(cleaned);
    copier::unicode::appendLower(key, c);
    i += len;
  }
  return key;
}

std::string windowsLastElement(std::string_view cleaned) {
  std::string_view rest = cleaned.substr(winVolumeLen(cleaned));
  if (rest == "\\") return "\\";
  const size_t slash = rest.rfind('\\');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

std::optional<std::string> windowsRefusedElement(std::string_view cleaned) {
  std::string_view rest = cleaned.substr(winVolumeLen(cleaned));
  while (!rest.empty()) {
    const size_t sep = rest.find('\\');
    std::string_view name = rest.substr(0, sep);
    if (!name.empty() && !copier::windowsHoldsName(name)) return std::string(name);
    if (sep == std::string_view::npos) break;
    rest.remove_prefix(sep + 1);
  }
  return std::nullopt;
}

char windowsDriveRoot(std::string_view cleaned) {
  if (winVolumeLen(cleaned) != 2 || cleaned.size() != 3 || cleaned[2] != '\\') return '\0';
  const char d = cleaned[0];
  return d >= 'a' && d <= 'z' ? static_cast<char>(d - 'a' + 'A') : d;
}

}  // namespace velmorin::app
