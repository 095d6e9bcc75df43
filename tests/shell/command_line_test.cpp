/*
 * Feeds argument lists to parseCommandLine and compares either the parsed fields or the mere fact
 * of failure with a table.
 */
#include <gtest/gtest.h>

#include "shell/command_line.hpp"

namespace velmorin::shell {
namespace {

// The views in args point at string literals, which live as long as the program. When ok is false,
// want is not looked at.
struct LineCase {
  std::string name;
  std::vector<std::string_view> args;
  bool ok;
  CommandLine want;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// object's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTable, Parses) {
  const auto& c = GetParam();
  auto got = parseCommandLine(c.args);
  ASSERT_EQ(got.has_value(), c.ok) << (got ? "" : got.error().message());
  // A failed result holds no value, so the fields below must not be read.
  if (!c.ok) return;
  EXPECT_EQ(got->version, c.want.version);
  EXPECT_EQ(got->headless, c.want.headless);
  EXPECT_EQ(got->noBrowser, c.want.noBrowser);
  EXPECT_EQ(got->port, c.want.port);
}

// The port limits are tested on both sides: 65535 passes, 65536 and -1 fail. The case --port=0
// leaves want.port at its default, so an explicit 0 must equal giving no port. Names become part
// of the test names, so they use only letters, digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Shell, CommandLineTable,
    ::testing::Values(LineCase{"nothing", {}, true, {}},
                      LineCase{"version", {"--version"}, true, {.version = true}},
                      LineCase{"headless_all",
                               {"--headless", "--port", "8080", "--no-browser"},
                               true,
                               {.headless = true, .noBrowser = true, .port = 8080}},
                      LineCase{
                          "port_with_equals", {"--headless", "--port=0"}, true, {.headless = true}},
                      LineCase{"highest_port", {"--port", "65535"}, true, {.port = 65535}},
                      LineCase{"port_too_high", {"--port", "65536"}, false, {}},
                      LineCase{"negative_port", {"--port", "-1"}, false, {}},
                      LineCase{"port_not_a_number", {"--port", "80x"}, false, {}},
                      LineCase{"port_missing", {"--port"}, false, {}},
                      LineCase{"unknown_option", {"--fast"}, false, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmorin::shell
