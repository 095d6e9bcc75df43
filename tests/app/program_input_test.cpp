// Texts from the page that must not reach the system as they are, sent over the real
// program's bridge: a JSON "\u0000" inside a path, and a path relative to the program's
// working folder.
#include <string>

#include "program.hpp"
#include "support.hpp"

namespace velmorin::app::testing {
namespace {

class ProgramInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::make_unique<Program>(
        VELMORIN_BINARY, std::vector<std::string>{"--headless", "--no-browser", "--port", "0"},
        std::vector<std::string>{}, box_.path("stderr"));
    ASSERT_TRUE(program_->readListeningLine()) << program_->firstLine();
  }
  void TearDown() override { EXPECT_EQ(program_->terminate(), 0); }

  static json entry(const std::string& source, const std::string& target,
                    const std::string& newName = "") {
    return {{"sourcePath", source}, {"targetDir", target}, {"newName", newName}};
  }

  Sandbox box_;
  std::unique_ptr<Program> program_;
};

void expectReply(const Program::Reply& got, int status, const json& body) {
  EXPECT_EQ(got.status, status) << got.body;
  EXPECT_EQ(got.body, body);
}

TEST_F(ProgramInputTest, APathHoldingNulIsRefusedAndNothingIsTouched) {
  writeFile(box_.path("dir/keep.txt"), "precious");
  writeFile(box_.path("src/a.txt"), "a");
  // The text and what it concerns: the rule, the field and the entry (-1: none).
  auto nul = [](const char* field, int index) {
    return json{
        {"error", "路径包含非法字符"}, {"code", "pathHasNul"}, {"field", field}, {"index", index}};
  };
  const std::string dir = box_.path("dir");
  const std::string keep = box_.path("dir/keep.txt");

  // Copied onto itself, the file would be cut short.
  expectReply(
      program_->call("AddFilesTask", json::array({"", {entry(keep + '\0', dir)}, json::object()})),
      422, nul("sourcePath", 0));
  expectReply(program_->call("AddFilesTask",
                             json::array({"",
                                          {entry(keep, dir, "keep2.txt" + std::string(1, '\0'))},
                                          json::object()})),
              422, nul("newName", 0));
  // The checks would see a sibling of src, the copy would write into it.
  expectReply(
      program_->call("AddFolderTask", json::array({"", box_.path("src") + '\0' + "x",
                                                   box_.path("src/inner"), json::object()})),
      422, nul("source", -1));
  expectReply(program_->call("ListTasks"), 200, {{"result", json::array()}});
  EXPECT_EQ(readFile(keep), "precious");
  EXPECT_FALSE(std::filesystem::exists(box_.path("src/inner")));

  // A drop is never refused: such a path is passed over like one that cannot be found.
  expectReply(
      program_->call("ProcessDrop", json::array({{keep + '\0', box_.path("src") + '\0'}, "files"})),
      200, {{"result", {{"dirs", nullptr}, {"files", nullptr}}}});
}

TEST_F(ProgramInputTest, ARelativePathIsRefused) {
  writeFile(box_.path("src/a.txt"), "a");
  auto relative = [](const char* field, int index) {
    return json{{"error", "路径必须是绝对路径"},
                {"code", "notAbsolute"},
                {"field", field},
                {"index", index}};
  };
  expectReply(
      program_->call("AddFolderTask", json::array({"", ".", box_.path("dst"), json::object()})),
      422, relative("source", -1));
  expectReply(
      program_->call("AddFilesTask",
                     json::array({"", {entry(box_.path("src/a.txt"), "dst")}, json::object()})),
      422, relative("targetDir", 0));
  expectReply(program_->call("ListTasks"), 200, {{"result", json::array()}});
}

}  // namespace
}  // namespace velmorin::app::testing
