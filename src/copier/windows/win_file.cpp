/*
 * Turns Windows' file times, names and entry data into the forms the copier uses, and moments back
 * into file times. lookEntry fills an Entry from one find call, with an attribute query as
 * fallback, and passes the time through momentOf. No state or handle outlives a call.
 */
#include "copier/windows/win_file.hpp"

#include "base/utf8.hpp"
#include "base/windows/wide.hpp"
#include "copier/fs.hpp"

namespace velmorin::copier::winfs {
namespace {

constexpr int64_t kEpochGap = 11'644'473'600;  // seconds from 1601 to 1970
constexpr int64_t kTicksPerSecond = 10'000'000;

}  // namespace

model::Moment momentOf(const FILETIME& t) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  // Split before the epoch shift, so the rest stays nonnegative for times before 1970. For
  // example, 116,444,736,000,000,005 ticks give 11,644,473,600 seconds and rest 5: second 0, 500
  // ns.
  int64_t seconds = ticks / kTicksPerSecond;
  const int64_t rest = ticks % kTicksPerSecond;
  seconds -= kEpochGap;
  return model::Moment{seconds, static_cast<int32_t>(rest * 100), 0};
}

FILETIME fileTimeOf(const model::Moment& m) {
  // Nanoseconds below a 100 ns tick are dropped, and a moment before 1601 becomes 0.
  const int64_t ticks = (m.unixSeconds + kEpochGap) * kTicksPerSecond + m.nanos / 100;
  const auto u = static_cast<uint64_t>(ticks < 0 ? 0 : ticks);
  return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

std::string nameToUtf8(std::wstring_view name) {
  bool paired = true;
  for (size_t i = 0; i < name.size() && paired; ++i) {
    const wchar_t c = name[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] < 0xE000) {
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      paired = false;
    }
  }
  if (paired) return win::toUtf8(name);
  std::string out;
  out.reserve(name.size() * 3);
  for (size_t i = 0; i < name.size(); ++i) {
    uint32_t c = name[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone surrogate skips this step and
      // is appended as it is.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    }
    base::appendUtf8(out, c);
  }
  return out;
}

Result<std::wstring> widePath(std::string_view op, std::string_view path) {
  auto wide = win::toWidePath(path);
  if (!wide) return fail(pathError(op, path, ERROR_NO_UNICODE_TRANSLATION));
  return wide;
}

Entry lookEntry(const std::wstring& path) {
  Entry e;
  WIN32_FIND_DATAW data;
  // Unlike GetFileAttributesExW, the find data carries the reparse tag.
  HANDLE find =
      FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    // A drive or share root has no entry of its own to find.
    WIN32_FILE_ATTRIBUTE_DATA attrs;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attrs)) {
      e.err = GetLastError();
      return e;
    }
    // link stays false on this path, since these attributes come without a reparse tag.
    e.attrs = attrs.dwFileAttributes;
    e.size = static_cast<int64_t>((static_cast<uint64_t>(attrs.nFileSizeHigh) << 32) |
                                  attrs.nFileSizeLow);
    e.modTime = momentOf(attrs.ftLastWriteTime);
    return e;
  }
  FindClose(find);
  e.attrs = data.dwFileAttributes;
  e.link = isLink(data.dwFileAttributes, data.dwReserved0);
  e.size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  e.modTime = momentOf(data.ftLastWriteTime);
  return e;
}

}  // namespace velmorin::copier::winfs
