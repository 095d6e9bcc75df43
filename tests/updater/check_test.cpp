/*
 * Runs Check against loopback servers and compares what comes back: an Info carrying both
 * versions, or an error whose message is matched with the updater's texts. The parameterised suite
 * gives each case a fresh server, serves one status and body at versionPath, and lets the type
 * held in the case's variant decide whether success or failure is expected. Separate tests cover
 * body size, a closed port, an untrusted certificate and a redirect. The answer is registered with
 * the server before Check runs.
 */
#include "updater/check.hpp"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <variant>

#include "platform/scratch.hpp"
#include "tls_certificate.hpp"
#include "update_server.hpp"
#include "updater/texts.hpp"

namespace velmorin::updater {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
constexpr const char* versionPath = "/velmorin/version.txt";
constexpr const char* local = "0.1.0";

// A loopback port that nobody listens on.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays zero, so bind lets the kernel pick a free port, and getsockname then reads back
  // which one it chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The number outlives the socket: listen was never called and the descriptor is closed, so a
  // connection to it is refused. The kernel stores the port in network byte order.
  return ntohs(addr.sin_port);
}

struct Answer {
  bool hasUpdate;
  std::string remote;
};
struct CheckCase {
  const char* name;
  int status;
  std::string body;
  std::variant<Answer, std::string> want;  // the Info, or the error's text
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckAnswers : public ::testing::TestWithParam<CheckCase> {
 protected:
  testing::UpdateServer server;
};

TEST_P(CheckAnswers, ReadsTheVersionFile) {
  const auto& c = GetParam();
  server.serve(versionPath, c.status, c.body);
  auto info = Check({server.baseUrl(), {}}, local);
  // get_if gives null when the case holds an Answer. The early return keeps std::get below from
  // throwing on the error cases.
  if (const auto* error = std::get_if<std::string>(&c.want)) {
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().message(), *error);
    return;
  }
  ASSERT_TRUE(info) << info.error().message();
  const auto& want = std::get<Answer>(c.want);
  EXPECT_EQ(info->HasUpdate, want.hasUpdate);
  EXPECT_EQ(info->RemoteVersion, want.remote);
  EXPECT_EQ(info->LocalVersion, local);
}

// Held as std::string so that a table row can initialise the string alternative of want directly.
const std::string unreadable(texts::VersionUnreadable);
const std::string notAVersion(texts::ServerVersionUnreadable);

INSTANTIATE_TEST_SUITE_P(
    Bodies, CheckAnswers,
    ::testing::Values(
        CheckCase{"same_version", 200, "0.1.0", Answer{false, "0.1.0"}},
        CheckCase{"small_v_dropped", 200, "v0.2.0", Answer{true, "0.2.0"}},
        CheckCase{"line_break_trimmed", 200, "1.2.3\n", Answer{true, "1.2.3"}},
        CheckCase{"quoted_capital_v", 200, "\"V1.2.0\"", Answer{true, "1.2.0"}},
        CheckCase{"json_member", 200, R"({"version": " v2.0.1 "})", Answer{true, "2.0.1"}},
        CheckCase{"newer_by_tens", 200, "0.10.0", Answer{true, "0.10.0"}},
        CheckCase{"older_remote", 200, "0.0.9", Answer{false, "0.0.9"}},
        CheckCase{"two_parts", 200, "0.1", notAVersion},
        CheckCase{"four_parts", 200, "0.1.0.1", notAVersion},
        CheckCase{"suffix", 200, "0.2.0-beta", notAVersion},
        CheckCase{"json_number", 200, R"({"version": 2})", notAVersion},
        CheckCase{"html_error_page", 200,
                  "<html><head><title>502 Bad Gateway</title></head><body>nginx/1.22.1 0.2.0"
                  "</body></html>",
                  notAVersion},
        CheckCase{"only_white_space", 200, " \n\t ", unreadable},
        CheckCase{"only_quotes", 200, "\"\"''\"", unreadable},
        CheckCase{"empty_body", 200, "", unreadable},
        CheckCase{"not_found", 404, "1.0", std::string(texts::ServerStatus) + "404"},
        CheckCase{"server_error", 500, "", std::string(texts::ServerStatus) + "500"}),
    [](const auto& info) { return info.param.name; });

TEST(Check, ReadsOnlyTheFirstMebibyte) {
  testing::UpdateServer server;
  // The five version bytes are followed by 2 MiB of spaces. Reading stops inside the padding,
  // which is then trimmed, so an overlong body is no error in itself.
  server.serve(versionPath, 200, "2.0.0" + std::string(2 << 20, ' '));
  auto info = Check({server.baseUrl(), {}}, local);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->RemoteVersion, "2.0.0");

  // A version beyond the first MiB is never seen.
  server.serve(versionPath, 200, std::string(1 << 20, ' ') + "9.0.0");
  // The 1,048,576 spaces fill all that is read, leaving the same result as a body of white space.
  info = Check({server.baseUrl(), {}}, local);
  ASSERT_FALSE(info);
  EXPECT_EQ(info.error().message(), texts::VersionUnreadable);
}

TEST(Check, UnreachableServer) {
  auto info = Check({"http://127.0.0.1:" + std::to_string(closedPort()), {}}, local);
  ASSERT_FALSE(info);
  EXPECT_THAT(info.error().message(), StartsWith(std::string(texts::CannotReachServer)));
  // The message must be longer than the fixed text, so a reason has to follow it.
  EXPECT_GT(info.error().message().size(), texts::CannotReachServer.size());
}

TEST(Check, RefusesAnUntrustedCertificate) {
  velmorin::testing::Scratch scratch;
  testing::writeSelfSignedCertificate(scratch / "cert.pem", scratch / "key.pem");
  testing::UpdateServer server(
      testing::UpdateServer::Tls{scratch / "cert.pem", scratch / "key.pem"});
  // The body would count as an update if it were read, so the failure has to come from the
  // connection.
  server.serve(versionPath, 200, "9.9.9");
  auto info = Check({server.baseUrl("https"), {}}, local);
  ASSERT_FALSE(info);
  EXPECT_THAT(info.error().message(), StartsWith(std::string(texts::CannotReachServer)));
  // A refused connection gives the same opening text; this word tells the two failures apart.
  EXPECT_THAT(info.error().message(), HasSubstr("certificate"));
}

TEST(Check, FollowsARedirect) {
  testing::UpdateServer target, front;
  target.serve(versionPath, 200, "0.3.0");
  // The target is an absolute URL on another port. The front server has no version of its own to
  // serve, so 0.3.0 can come only from the second server.
  front.redirect(versionPath, target.baseUrl() + versionPath);
  auto info = Check({front.baseUrl(), {}}, local);
  ASSERT_TRUE(info) << info.error().message();
  EXPECT_EQ(info->RemoteVersion, "0.3.0");
}

TEST(InfoJson, MembersInOrder) {
  // The whole string is compared, which fixes the member order and the absence of spaces. The
  // initialiser's order is update flag, local version, remote version.
  EXPECT_EQ(infoJson({true, "0.1.0", "0.2.0"}),
            R"({"hasUpdate":true,"localVersion":"0.1.0","remoteVersion":"0.2.0"})");
}

}  // namespace
}  // namespace velmorin::updater
