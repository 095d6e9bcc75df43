#pragma once
// The fixture of the copyFileSafe tests: a source and a target in a fresh folder.
#include <gtest/gtest.h>

#include "copier/copy_file.hpp"
#include "temp_tree.hpp"

namespace velmorin::copier::testing {

class CopyFileSafe : public ::testing::Test {
 protected:
  TempTree tree;
  RunContext ctx = RunContext::Background();
  std::string src = tree.path("src.bin");
  std::string dst = tree.path("out/dst.bin");
  std::string tmp = dst + ".velmorin-tmp";

  void SetUp() override { fs::create_directories(tree.path("out")); }
};

}  // namespace velmorin::copier::testing
