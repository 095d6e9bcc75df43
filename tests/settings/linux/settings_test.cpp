// The settings store on POSIX systems: FIFOs in the files' places, the XDG data folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings.hpp"
#include "settings/settings_files.hpp"
#include "support/environment.hpp"
#include "support/fifo.hpp"
#include "support/temp_folder.hpp"

namespace velmorin::settings {
namespace {

using namespace std::chrono_literals;
using testing::finishesWithin;
using testing::isFifo;
using testing::makeFifo;
using testing::slurp;
using testing::TempDir;

// Opening a FIFO for reading normally blocks until some process opens the other end. A store that
// simply opened settings.json would hang here, so the call runs under a five second guard.
TEST(Settings, AFifoInTheFilesPlaceGivesTheDefaultsAtOnceAndStaysUntilASet) {
  TempDir dir;
  ASSERT_TRUE(makeFifo(dir / "settings.json"));
  // Starts as an error, so a value below can only have come from Open.
  Result<std::unique_ptr<Store>> s = std::unexpected(Error("did not end"));
  ASSERT_TRUE(finishesWithin(5s, {dir / "settings.json"}, [&] { s = Store::Open(dir.path()); }))
      << "opening the settings waited on the FIFO";
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->Get(), (Settings{true, false}));
  // A missing file is written with the defaults, but whatever else holds the name is left alone by
  // Open.
  EXPECT_TRUE(isFifo(dir / "settings.json"));

  // The write goes through the temporary file and a rename, which replaces the FIFO.
  ASSERT_TRUE((*s)->Set({false, true}).has_value());
  EXPECT_EQ(slurp(dir / "settings.json"),
            "{\n  \"autoStart\": false,\n  \"autoRunPlans\": true\n}");
}

// Here the writing side is blocked: opening a FIFO for writing waits for a reader.
TEST(Settings, AFifoInTheTemporaryFilesPlaceFailsEveryWriteAtOnceAndStays) {
  TempDir dir;
  const std::string tmp = dir / "settings.json.tmp";
  ASSERT_TRUE(makeFifo(tmp));
  Result<std::unique_ptr<Store>> s = std::unexpected(Error("did not end"));
  ASSERT_TRUE(finishesWithin(5s, {tmp}, [&] { s = Store::Open(dir.path()); }))
      << "writing the first file waited on the FIFO";
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->Get(), (Settings{true, false}));
  // Open succeeded although its first write failed, so the defaults exist only in memory.
  EXPECT_FALSE(testing::exists(dir / "settings.json"));

  Status st = std::unexpected(Error("did not end"));
  ASSERT_TRUE(finishesWithin(5s, {tmp}, [&] {
    st = (*s)->Set({false, true});
  })) << "Set waited on the FIFO";
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), "open " + tmp + ": not a regular file");
  // Set reports the failed write, yet the new values stay in force for this store.
  EXPECT_EQ((*s)->Get(), (Settings{false, true}));
  EXPECT_TRUE(isFifo(tmp));
  EXPECT_FALSE(testing::exists(dir / "settings.json"));
}

TEST(Settings, NewUsesTheDataFolder) {
  TempDir dir;
  Result<std::unique_ptr<Store>> s = std::unexpected(Error("not made"));
  {
    // The variable is overridden only while New runs; the path and file are checked after the
    // scope has ended.
    testing::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    s = Store::New();
  }
  ASSERT_TRUE(s.has_value()) << s.error().message();
  EXPECT_EQ((*s)->path(), dir / "velmorin/settings.json");
  EXPECT_EQ(slurp(dir / "velmorin/settings.json"), kDefaultsFile);
}

}  // namespace
}  // namespace velmorin::settings
