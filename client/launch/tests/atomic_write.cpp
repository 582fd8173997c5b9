#include "fixtures.hpp"

#include <ostrel/launch/atomic_write.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ostrel::launch {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(WriteAtomic, CreatesAndReplacesLeavingOnlyTheTarget) {
  launchtest::TempFolder folder;
  const fs::path target = folder / "world-list.json";
  ASSERT_TRUE(write_atomic(target, std::string_view("first")));
  EXPECT_EQ(contents(target), "first");
  ASSERT_TRUE(write_atomic(target, std::string_view("second, longer than the first")));
  EXPECT_EQ(contents(target), "second, longer than the first");
  ASSERT_TRUE(write_atomic(target, std::string_view("")));
  EXPECT_EQ(contents(target), "");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"world-list.json"});
}

TEST(WriteAtomic, NeverWritesIntoAnotherWritersTemporaryFile) {
  launchtest::TempFolder folder;
  const fs::path target = folder / "worlds.json";
  // Another client's temporary file under the fixed name, mid-write.
  {
    std::ofstream other(folder / "worlds.json.tmp");
    other << "half of another save";
  }
  ASSERT_TRUE(write_atomic(target, std::string_view("mine")));
  EXPECT_EQ(contents(target), "mine");
  EXPECT_EQ(contents(folder / "worlds.json.tmp"), "half of another save");
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"worlds.json", "worlds.json.tmp"}));
}

TEST(WriteAtomic, AFailedRenameKeepsTheTargetAndRemovesTheTemporaryFile) {
  launchtest::TempFolder folder;
  // A folder that is not empty cannot be replaced by a file.
  const fs::path target = folder / "worlds.json";
  fs::create_directories(target / "inside");
  auto written = write_atomic(target, std::string_view("new"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().step, "rename");
  EXPECT_TRUE(written.error().path.string().ends_with(".tmp"));
  EXPECT_TRUE(written.error().message().starts_with("could not rename "));
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"worlds.json"});
}

TEST(WriteAtomic, AMissingFolderIsACreationError) {
  launchtest::TempFolder folder;
  auto written = write_atomic(folder / "absent" / "worlds.json", std::string_view("x"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().step, "create");
  EXPECT_EQ(written.error().code, ENOENT);
  // A file where the folder should be.
  launchtest::write_bytes(folder / "plain", {1});
  auto under_file = write_atomic(folder / "plain" / "worlds.json", std::string_view("x"));
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().code, ENOTDIR);
}

}  // namespace
}  // namespace ostrel::launch
