// One page request through the bridge's own pieces, in the order the server runs them and
// without a socket: the guard over the request line and headers, then for a call the
// method name from the path, the JSON argument array and the method table, whose methods
// read their arguments as the application's do. The input is the request line and header
// lines, a NUL, and the body.
#include <httplib.h>

#include <cctype>

#include "app/records.hpp"
#include "fuzz_input.hpp"
#include "bridge/bridge_guard.hpp"
#include "bridge/method_table.hpp"

using namespace velmorin;
using bridge::Args;
using bridge::CallReply;

namespace {

constexpr int kPort = 43117;
constexpr std::string_view kToken = "5f2c8d1e9a7b4c3d";
constexpr std::string_view kCallPrefix = "/api/call/";

// Keeps the first failure's text, as the application reports the first bad argument.
template <typename T>
void note(const Result<T>& r, std::string& why) {
  if (!r && why.empty()) why = r.error().message();
}

// Methods with the argument shapes of the application's: strings, booleans, string lists
// and the three records.
bridge::MethodTable makeTable() {
  bridge::MethodTable t;
  t.Add("AddFolderTask", [](const Args& a) {
    if (auto n = a.Count(4); !n) return CallReply::BadArguments(n.error().message());
    std::string why;
    note(a.String(0), why);
    note(a.String(1), why);
    note(a.String(2), why);
    note(app::readCopyOptions(a.at(3)), why);
    return why.empty() ? CallReply::Ok(a.at(0)) : CallReply::BadArguments(why);
  });
  t.Add("AddFilesTask", [](const Args& a) {
    if (auto n = a.Count(3); !n) return CallReply::BadArguments(n.error().message());
    std::string why;
    auto items = app::readFileItems(a.at(1));
    note(a.String(0), why);
    note(items, why);
    note(app::readCopyOptions(a.at(2)), why);
    if (!why.empty()) return CallReply::BadArguments(why);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : *items) out.push_back(item.SourcePath);
    return CallReply::Ok(out);
  });
  t.Add("ProcessDrop", [](const Args& a) {
    auto paths = a.Strings(0);
    return paths ? CallReply::Ok(*paths) : CallReply::BadArguments(paths.error().message());
  });
  t.Add("SetShutdownAfter", [](const Args& a) {
    auto on = a.Bool(1);
    return on ? CallReply::Ok(*on) : CallReply::Reject(on.error());
  });
  t.Add("SaveSettings", [](const Args& a) {
    auto s = app::readSettings(a.at(0));
    return s ? CallReply::OkEncoded(app::settingsJson(*s)) : CallReply::BadArguments(s.error().message());
  });
  return t;
}

httplib::Request parseHead(std::string_view head) {
  httplib::Request req;
  bool first = true;
  while (!head.empty()) {
    const size_t eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      const size_t sp = line.find(' ');
      req.method = std::string(line.substr(0, sp));
      req.path = sp == std::string_view::npos ? "" : std::string(line.substr(sp + 1));
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    req.headers.emplace(std::string(line.substr(0, colon)), std::string(value));
  }
  return req;
}

bool isMethodName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bridge::MethodTable table = makeTable();
  fuzz::Input in(data, size);
  const std::string_view head = in.part();
  const std::string body(in.rest());
  const httplib::Request req = parseHead(head);

  const int status = bridge::guardStatus(req, {kPort, kToken, 1 << 16});
  (void)bridge::carriesBody(req);
  const bool api = req.path == "/api" || req.path.starts_with("/api/");
  if (status != 0) return 0;
  // What the guard let through names the bridge's own host and, for the API, carries the
  // token. (A port written with leading zeros is the same port.)
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  FUZZ_CHECK(lower.find("127.0.0.1:") != std::string::npos ||
             lower.find("localhost:") != std::string::npos);
  if (api) FUZZ_CHECK(head.find(kToken) != std::string_view::npos);

  if (req.method != "POST" || !req.path.starts_with(kCallPrefix)) return 0;
  const std::string_view name = std::string_view(req.path).substr(kCallPrefix.size());
  if (!isMethodName(name)) return 0;
  const auto args = nlohmann::json::parse(body, nullptr, false);
  if (args.is_discarded() || !args.is_array()) return 0;
  const CallReply reply = table.Call(name, args);
  if (reply.kind == CallReply::Kind::Result) {
    FUZZ_CHECK(!nlohmann::json::parse(reply.text, nullptr, false).is_discarded());
  }
  return 0;
}
