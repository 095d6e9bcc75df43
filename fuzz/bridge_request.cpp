// One page request through the bridge's own pieces, in the order the server runs them and
// without a socket: the HTTP parser with the server's limits over the request head, the
// guard, the body, the depth scan, then for a call the method name from the path, the JSON
// argument array and the method table, whose methods read their arguments as the
// application's do. The input is the request line and header lines (each ended by a line
// break, taken as CRLF), a NUL, and the body.
#include <cstdint>
#include <limits>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include "app/records.hpp"
#include "bridge/bridge_guard.hpp"
#include "bridge/json_depth.hpp"
#include "bridge/method_table.hpp"
#include "bridge/routes.hpp"
#include "fuzz_input.hpp"

using namespace velmorin;
using bridge::Args;
using bridge::CallReply;
namespace http = boost::beast::http;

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
  t.Add("SetTaskRepeat", [](const Args& a) {
    if (auto n = a.Count(2); !n) return CallReply::BadArguments(n.error().message());
    std::string why;
    auto repeat = app::readRepeat(a.at(1));
    note(a.String(0), why);
    note(repeat, why);
    if (!why.empty()) return CallReply::BadArguments(why);
    return *repeat ? CallReply::Ok((*repeat)->Every.text()) : CallReply::Ok(nullptr);
  });
  t.Add("SaveSettings", [](const Args& a) {
    auto s = app::readSettings(a.at(0));
    return s ? CallReply::OkEncoded(app::settingsJson(*s))
             : CallReply::BadArguments(s.error().message());
  });
  return t;
}

// The head's lines with CRLF endings and the blank line that ends a head.
std::string wireHead(std::string_view head) {
  std::string out;
  while (!head.empty()) {
    const size_t eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    head.remove_prefix(eol == std::string_view::npos ? head.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line).append("\r\n");
  }
  return out + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bridge::MethodTable table = makeTable();
  constexpr size_t kMaxBody = 1 << 16;
  fuzz::Input in(data, size);
  const std::string_view head = in.part();
  const std::string_view body = in.rest();

  // The head, as the server reads it: size limit, no body limit yet.
  http::request_parser<http::string_body> parser;
  parser.header_limit(64 * 1024);
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  parser.eager(false);
  const std::string wire = wireHead(head);
  boost::system::error_code ec;
  size_t used = parser.put(boost::asio::buffer(wire), ec);
  if (ec || !parser.is_header_done()) return 0;
  FUZZ_CHECK(used <= wire.size());

  const auto& request = parser.get();
  const int status = bridge::guardStatus(request, {kPort, kToken, kMaxBody});
  const std::string_view target(request.target().data(), request.target().size());
  const std::string_view path = bridge::requestPath(target);
  if (status != 0) return 0;
  // What the guard let through names the bridge's own host and, for the API, carries the
  // token. (A port written with leading zeros is the same port.)
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  FUZZ_CHECK(lower.find("127.0.0.1:") != std::string::npos ||
             lower.find("localhost:") != std::string::npos);
  if (bridge::isApiPath(path)) FUZZ_CHECK(head.find(kToken) != std::string_view::npos);

  // The body, bounded as the server bounds it.
  std::string received;
  if (!parser.is_done()) {
    parser.body_limit(kMaxBody);
    parser.eager(true);
    std::string_view rest = body;
    while (!rest.empty() && !parser.is_done()) {
      used = parser.put(boost::asio::buffer(rest.data(), rest.size()), ec);
      if (ec == http::error::need_more) break;
      if (ec) return 0;
      if (used == 0) break;
      rest.remove_prefix(used);
    }
    if (!parser.is_done()) return 0;
    FUZZ_CHECK(parser.get().body().size() <= kMaxBody);
    received = parser.get().body();
  }

  if (request.method() != http::verb::post || !path.starts_with(kCallPrefix)) return 0;
  const std::string_view name = path.substr(kCallPrefix.size());
  if (!bridge::isMethodName(name)) return 0;
  if (!bridge::nestsWithin(received)) return 0;
  const auto args = nlohmann::json::parse(received, nullptr, false);
  if (args.is_discarded() || !args.is_array()) return 0;
  const CallReply reply = table.Call(name, args);
  if (reply.kind == CallReply::Kind::Result) {
    FUZZ_CHECK(!nlohmann::json::parse(reply.text, nullptr, false).is_discarded());
  }
  return 0;
}
