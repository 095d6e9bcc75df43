#include "app/paths.hpp"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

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
  auto* pa = reinterpret_cast<const utf8proc_uint8_t*>(a.data());
  auto* pb = reinterpret_cast<const utf8proc_uint8_t*>(b.data());
  utf8proc_ssize_t ia = 0, ib = 0;
  const auto na = static_cast<utf8proc_ssize_t>(a.size());
  const auto nb = static_cast<utf8proc_ssize_t>(b.size());
  while (ia < na && ib < nb) {
    utf8proc_int32_t ca, cb;
    const auto la = utf8proc_iterate(pa + ia, na - ia, &ca);
    const auto lb = utf8proc_iterate(pb + ib, nb - ib, &cb);
    if (la <= 0 || lb <= 0) return false;
    if (ca != cb && utf8proc_tolower(ca) != utf8proc_tolower(cb)) return false;
    ia += la;
    ib += lb;
  }
  return ia == na && ib == nb;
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
  auto* p = reinterpret_cast<const utf8proc_uint8_t*>(cleaned.data());
  const auto n = static_cast<utf8proc_ssize_t>(cleaned.size());
  std::string key;
  key.reserve(cleaned.size());
  for (utf8proc_ssize_t i = 0; i < n;) {
    utf8proc_int32_t c;
    const auto len = utf8proc_iterate(p + i, n - i, &c);
    // As equalFold does, text that is not UTF-8 only matches itself byte for byte; 0xFF
    // never starts valid UTF-8, so such a key never equals a folded one.
    if (len <= 0) return "\xff" + std::string(cleaned);
    utf8proc_uint8_t buf[4];
    const auto written = utf8proc_encode_char(utf8proc_tolower(c), buf);
    key.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(written));
    i += len;
  }
  return key;
}

bool hasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

#ifdef _WIN32
std::string cleanPath(std::string_view path) { return cleanWindowsPath(path); }
bool isAbsPath(std::string_view path) { return isAbsWindowsPath(path); }
bool dstInsideSrc(std::string_view s, std::string_view t) { return dstInsideSrcWindows(s, t); }
std::string pathKey(std::string_view cleaned) { return windowsPathKey(cleaned); }
std::string childPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\') out.push_back('\\');
  out.append(name);
  return out;
}
std::string baseName(std::string_view cleaned) {
  const size_t vol = winVolumeLen(cleaned);
  std::string_view rest = cleaned.substr(vol);
  if (rest == "\\") return "\\";
  const size_t slash = rest.rfind('\\');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}
#else
std::string cleanPath(std::string_view path) { return cleanPosixPath(path); }
bool isAbsPath(std::string_view path) { return path.starts_with('/'); }
bool dstInsideSrc(std::string_view s, std::string_view t) { return dstInsideSrcPosix(s, t); }
std::string pathKey(std::string_view cleaned) { return std::string(cleaned); }
std::string childPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}
std::string baseName(std::string_view cleaned) {
  if (cleaned == "/") return "/";
  const size_t slash = cleaned.rfind('/');
  return std::string(slash == std::string_view::npos ? cleaned : cleaned.substr(slash + 1));
}

std::string resolvedPath(std::string_view cleaned) {
  // Walk up until a prefix exists; the elements left over are appended as written, since
  // what does not exist yet holds no links.
  std::string_view head = cleaned;
  while (true) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(std::string(head).c_str(), nullptr),
                                                     &std::free);
    if (real) {
      std::string out = real.get();
      std::string_view rest = cleaned.substr(head.size());
      while (rest.starts_with('/')) rest.remove_prefix(1);
      return rest.empty() ? out : childPath(out, rest);
    }
    const size_t slash = head.rfind('/');
    if (slash == std::string_view::npos || head.size() <= 1) return std::string(cleaned);
    head = head.substr(0, slash == 0 ? 1 : slash);
  }
}
#endif

}  // namespace velmorin::app
