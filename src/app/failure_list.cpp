#include "app/failure_list.hpp"

#include "app/texts.hpp"
#include "base/utf8.hpp"

namespace velmorin::app {
namespace {

constexpr size_t kMaxNameBytes = 100;

void appendField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

bool unsafe(unsigned char c) {
  return c < 0x20 || c == 0x7f ||
         std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

// The name part: unsafe characters become "_", blanks and dots at either end go, and the
// rest is cut at a character boundary.
std::string safeName(std::string_view name) {
  std::string out;
  for (unsigned char c : base::toValidUtf8(name))
    out.push_back(unsafe(c) ? '_' : static_cast<char>(c));
  const size_t first = out.find_first_not_of(" .");
  if (first == std::string::npos) return std::string(texts::UnnamedTask);
  out.erase(0, first);
  out.erase(out.find_last_not_of(" .") + 1);
  if (out.size() > kMaxNameBytes) {
    size_t cut = kMaxNameBytes;
    // Back to the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out.erase(out.find_last_not_of(" .") + 1);
  }
  return out.empty() ? std::string(texts::UnnamedTask) : out;
}

// "YYYYMMDD-HHMMSS" of the moment in its own offset, taken from its RFC 3339 text.
std::string compactStart(const model::Moment& m) {
  const std::string text = m.toRFC3339();  // "2026-12-31T17:55:00..."
  std::string out;
  for (size_t i = 0; i < text.size() && i < 19; ++i) {
    const char c = text[i];
    if (c == 'T') {
      out.push_back('-');
    } else if (c >= '0' && c <= '9') {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string failureListCsv(const model::RunRecord& run) {
  std::string out = "\xEF\xBB\xBF";
  out += texts::FailureListHeader;
  out += "\r\n";
  for (const model::RunFailure& f : run.Failures) {
    appendField(out, f.Key);
    out.push_back(',');
    appendField(out, f.Error);
    out += "\r\n";
  }
  return out;
}

std::string failureListName(const model::RunRecord& run) {
  std::string out = safeName(run.Name);
  out.push_back('-');
  out += compactStart(run.Start);
  out += texts::FailureListSuffix;
  return out;
}

}  // namespace velmorin::app
