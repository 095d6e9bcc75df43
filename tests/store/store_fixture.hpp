#pragma once
// A store opened in a fresh folder, for tests that call it directly, and the layout of
// the task file it writes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/task_json.hpp"
#include "store/store.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::store {

// The folder and file helpers of the store's tests, by their short names.
using velmorin::testing::exists;
using velmorin::testing::slurp;
using velmorin::testing::spit;
using velmorin::testing::TempDir;

// A task file as the store writes it.
inline std::string fileWith(std::string_view version, std::string_view tasks) {
  return "{\n  \"version\": " + std::string(version) + ",\n  \"tasks\": " + std::string(tasks) +
         "\n}";
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = Store::Open(dir_.path());
    ASSERT_TRUE(s.has_value()) << s.error().message();
    store_ = std::move(*s);
  }
  std::string file() const { return slurp(dir_ / "tasks.json"); }
  std::string expected(int64_t version = 1) const {
    std::string out;
    model::appendTaskFile(out, model::TaskFile{version, store_->List()});
    return out;
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
};

}  // namespace velmorin::store
