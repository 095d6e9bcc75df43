// The names Windows' ordinary rules refuse, checked on every host.
#include "copier/windows_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmorin::copier {
namespace {

using namespace std::string_literals;

struct NameCase {
  // A std::string rather than a C string, because one case has a NUL inside: as a C string "a\0b"
  // would end at "a", a name without the character under test.
  std::string name;
  // True when the name is expected to be accepted exactly as written; the empty name counts as
  // refused.
  bool holds;
};

class WindowsHoldsName : public ::testing::TestWithParam<NameCase> {};
TEST_P(WindowsHoldsName, Decides) {
  // The name is printed on failure because the test's own name is only an index.
  EXPECT_EQ(windowsHoldsName(GetParam().name), GetParam().holds) << GetParam().name;
}
// Accepted names sit close to refused ones to pin the limits: "COM0" and "LPT10" pass while "COM1"
// and "LPT1" do not. "NUL.tar.gz" shows that the first dot ends the device name, since cutting at
// the last would leave "NUL.tar"; "CON .txt" shows that spaces before the dot do not hide it.
// Cases are named by index because gtest allows only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsHoldsName,
    ::testing::Values(NameCase{"a.txt", true}, NameCase{"报告 2024.txt", true},
                      NameCase{".hidden", true}, NameCase{"..x", true}, NameCase{"a b", true},
                      NameCase{"CONSOLE", true}, NameCase{"CON1", true}, NameCase{"COM0", true},
                      NameCase{"LPT10", true}, NameCase{"xnul", true}, NameCase{"con-x.txt", true},
                      NameCase{"$Recycle", true},
                      // Device names, in any letter case, with or without an extension.
                      NameCase{"CON", false}, NameCase{"con", false}, NameCase{"Prn", false},
                      NameCase{"AUX", false}, NameCase{"NUL", false}, NameCase{"nul.txt", false},
                      NameCase{"NUL.tar.gz", false}, NameCase{"CON .txt", false},
                      NameCase{"COM1", false}, NameCase{"com9.log", false}, NameCase{"LPT1", false},
                      NameCase{"lpt5.", false},
                      // The end Windows drops, the characters it gives meaning, control characters.
                      NameCase{"trail.", false}, NameCase{"space ", false}, NameCase{"...", false},
                      NameCase{"a.txt:evil", false}, NameCase{"a<b", false}, NameCase{"a>b", false},
                      NameCase{"a\"b", false}, NameCase{"a|b", false}, NameCase{"a?b", false},
                      NameCase{"a*b", false}, NameCase{"a/b", false}, NameCase{"a\\b", false},
                      NameCase{"tab\there", false}, NameCase{"\x1f", false},
                      NameCase{"a\0b"s, false}, NameCase{"", false}),
    [](const auto& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace velmorin::copier
