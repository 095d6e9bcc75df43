// A task file that cannot be written, once for a full file system and once for one that
// turned read-only: the store keeps every change in memory, leaves the file as it was, and
// the next write after the fault is lifted holds everything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "faults/small_fs.hpp"
#include "model/sample_task.hpp"
#include "model/task_json.hpp"
#include "store/store.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::faults {
namespace {

using ::testing::HasSubstr;
using velmorin::testing::slurp;

// One way to make the write fail. `err` is the errno whose text the failed flush has to report,
// and `lift` must undo `apply` completely, since the same store then writes to the same file
// system.
struct Fault {
  const char* name;
  int err;
  std::function<void(const testing::SmallFs&)> apply;
  std::function<void(const testing::SmallFs&)> lift;
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class TaskFileFaultTest : public ::testing::TestWithParam<Fault> {};

// Turns tasks into task file text, so one string comparison covers every field the writer puts
// out.
std::string encoded(const std::vector<model::Task>& tasks) {
  std::string out;
  model::appendTaskFile(out, model::TaskFile{1, tasks});
  return out;
}

TEST_P(TaskFileFaultTest, ChangesWaitInMemoryUntilTheFileCanBeWritten) {
  const Fault& fault = GetParam();
  testing::SmallFs small(1 << 20);
  if (!small.skipReason().empty()) GTEST_SKIP() << small.skipReason();

  auto opened = store::Store::Open(small.path("data"));
  ASSERT_TRUE(opened.has_value()) << opened.error().message();
  auto& store = *opened;
  store->Upsert(model::testing::folderTask("a"));
  ASSERT_TRUE(store->Flush().has_value());
  const std::string before = slurp(store->path());

  // The fault comes only after a good flush, so there is a file on disk whose bytes can be
  // compared later.
  fault.apply(small);
  model::Task b = model::testing::filesTask("b");
  b.DoneKeys.emplace();
  // The keys alone take 64,890 bytes (18 for the fixed part plus one to four digits each), which a
  // filled file system cannot hold but the emptied 1 MiB one can.
  for (int i = 0; i < 3000; ++i) b.DoneKeys->push_back("/some/folder/file " + std::to_string(i));
  store->Upsert(b);
  ASSERT_TRUE(store->Update("a", [](model::Task& t) {
    t.Name = "renamed";
    return true;
  }));
  const auto failed = store->Flush();
  ASSERT_FALSE(failed.has_value());
  EXPECT_THAT(failed.error().message(), HasSubstr(std::strerror(fault.err)));
  EXPECT_EQ(slurp(store->path()), before);
  // Taken while the fault still holds; the reopened store is measured against this list at the
  // end.
  const auto inMemory = store->List();
  ASSERT_EQ(inMemory.size(), 2u);
  EXPECT_EQ(inMemory[0].Name, "renamed");
  EXPECT_EQ(inMemory[1].DoneKeys, b.DoneKeys);

  fault.lift(small);
  // Nothing is changed between the two flushes, so this one passes the final comparison only if
  // the failed one left its changes pending.
  const auto written = store->Flush();
  ASSERT_TRUE(written.has_value()) << written.error().message();
  store->Close();
  auto reopened = store::Store::Open(small.path("data"));
  ASSERT_TRUE(reopened.has_value()) << reopened.error().message();
  EXPECT_EQ(encoded((*reopened)->List()), encoded(inMemory));
}

// `name` becomes the end of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, TaskFileFaultTest,
    ::testing::Values(
        Fault{"DiskFull", ENOSPC, [](const testing::SmallFs& fs) { fs.fill("filler"); },
              [](const testing::SmallFs& fs) { std::filesystem::remove(fs.path("filler")); }},
        Fault{"ReadOnly", EROFS, [](const testing::SmallFs& fs) { fs.setReadOnly(true); },
              [](const testing::SmallFs& fs) { fs.setReadOnly(false); }}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmorin::faults
