#include "copier/events.hpp"

#include <utf8proc.h>

#include <charconv>
#include <cmath>

namespace velmorin::copier {
namespace {

// A JSON string literal. Bytes that are not valid UTF-8 (file names may hold any bytes)
// become U+FFFD, so the output is always valid JSON.
void appendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      utf8proc_int32_t cp;
      const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                      static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
      if (n <= 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(s.data() + i, static_cast<size_t>(n));
        i += static_cast<size_t>(n);
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

template <typename N>
void appendNumber(std::string& out, N v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

// `sep` is '{' for the first member and ',' for the others.
void appendMember(std::string& out, char sep, std::string_view name) {
  out.push_back(sep);
  out.push_back('"');
  out += name;
  out += "\":";
}

}  // namespace

void appendJson(std::string& out, const ProgressPayload& p) {
  appendMember(out, '{', "taskId");
  appendString(out, p.TaskID);
  appendMember(out, ',', "filesDone");
  appendNumber(out, p.FilesDone);
  appendMember(out, ',', "filesTotal");
  appendNumber(out, p.FilesTotal);
  appendMember(out, ',', "bytesDone");
  appendNumber(out, p.BytesDone);
  appendMember(out, ',', "bytesTotal");
  appendNumber(out, p.BytesTotal);
  appendMember(out, ',', "currentFile");
  appendString(out, p.CurrentFile);
  appendMember(out, ',', "speedBps");
  // JSON has no NaN or infinity; a speed is finite anyway, this only guards the format.
  appendNumber(out, std::isfinite(p.SpeedBps) ? p.SpeedBps : 0.0);
  out.push_back('}');
}

void appendJson(std::string& out, const FileEvent& e) {
  appendMember(out, '{', "taskId");
  appendString(out, e.TaskID);
  appendMember(out, ',', "relPath");
  appendString(out, e.RelPath);
  appendMember(out, ',', "action");
  appendString(out, e.Action);
  appendMember(out, ',', "size");
  appendNumber(out, e.Size);
  appendMember(out, ',', "error");
  appendString(out, e.Error);
  appendMember(out, ',', "at");
  out.push_back('"');
  e.At.appendRFC3339(out);
  out.push_back('"');
  out.push_back('}');
}

}  // namespace velmorin::copier
