#include <unistd.h>

#include <ostrel/client-config/files.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace ostrel::client_config {
namespace {

namespace fs = std::filesystem;
using configtest::read_bytes;
using configtest::TempFolder;
using configtest::write_bytes;

std::vector<std::uint8_t> bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

fs::path temporary_for(const fs::path& target, std::uint32_t n) {
  // Appended in place: a literal followed by "+" makes g++ 12 at -O3 see an overlapping
  // copy in the string's insert that cannot happen.
  std::string name = ".";
  name.append(target.filename().string())
      .append(".")
      .append(std::to_string(::getpid()))
      .append("-")
      .append(std::to_string(n))
      .append(".tmp");
  return target.parent_path() / name;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DiskWrite, WritesANewFileAndReplacesAnOldOne) {
  TempFolder folder;
  const auto target = folder / "a.txt";
  ASSERT_TRUE(disk_write(target, bytes("one")));
  EXPECT_EQ(read_bytes(target), "one");
  ASSERT_TRUE(disk_write(target, bytes("two, longer")));
  EXPECT_EQ(read_bytes(target), "two, longer");
  ASSERT_TRUE(disk_write(target, bytes("")));
  EXPECT_EQ(read_bytes(target), "");
  // No temporary file is left behind.
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"a.txt"});
}

TEST(DiskWrite, ThroughASymbolicLink) {
  TempFolder folder;
  fs::create_directory(folder / "real");
  write_bytes(folder / "real" / "target.ini", "old");
  fs::create_symlink("real/target.ini", folder / "link.ini");
  ASSERT_TRUE(disk_write(folder / "link.ini", bytes("new")));
  EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
  EXPECT_EQ(read_bytes(folder / "real" / "target.ini"), "new");
  EXPECT_EQ(names_in(folder / "real"), std::vector<std::string>{"target.ini"});
}

TEST(DiskWrite, FortyLinksAreFollowedAndFortyOneRefused) {
  TempFolder folder;
  write_bytes(folder / "end", "old");
  // link0 -> link1 -> ... -> link{n-1} -> end
  const auto chain = [&](const std::string& prefix, int links) {
    for (int i = 0; i < links; ++i) {
      const auto next = i + 1 < links ? prefix + std::to_string(i + 1) : std::string("end");
      fs::create_symlink(next, folder / (prefix + std::to_string(i)));
    }
    return folder / (prefix + "0");
  };
  ASSERT_TRUE(disk_write(chain("ok", 40), bytes("forty")));
  EXPECT_EQ(read_bytes(folder / "end"), "forty");

  const auto refused = disk_write(chain("long", 41), bytes("forty-one"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "too many levels of symbolic links");
  EXPECT_EQ(refused.error().error, std::errc::too_many_symbolic_link_levels);
  EXPECT_EQ(read_bytes(folder / "end"), "forty");
}

TEST(DiskWrite, ReadOnlyTargetRefusedAndUnchanged) {
  TempFolder folder;
  const auto target = folder / "locked.ini";
  write_bytes(target, "keep");
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
  const auto refused = disk_write(target, bytes("lost"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "the file is read-only");
  EXPECT_EQ(refused.error().error, std::errc::permission_denied);
  EXPECT_EQ(read_bytes(target), "keep");
  EXPECT_EQ(DISK.is_read_only(target), true);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"locked.ini"});
}

TEST(DiskWrite, PathWithoutAFileName) {
  TempFolder folder;
  for (const auto& path : {folder / "sub" / "..", fs::path("..")}) {
    const auto refused = disk_write(path, bytes("x"));
    ASSERT_FALSE(refused) << path;
    EXPECT_EQ(refused.error().display(), "not a file's path");
    EXPECT_EQ(refused.error().error, std::errc::invalid_argument);
  }
}

TEST(DiskWrite, KeepsTheOldPermissions) {
  TempFolder folder;
  const auto target = folder / "mode.ini";
  write_bytes(target, "old");
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target, mode);
  ASSERT_TRUE(disk_write(target, bytes("new")));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, mode);
}

TEST(DiskWrite, TemporaryNamesCountUpAndPassOverTakenNames) {
  TempFolder folder;
  const auto target = folder / "prefs.ini";
  const auto first = next_temporary_counter();
  ASSERT_TRUE(disk_write(target, bytes("a")));
  EXPECT_EQ(next_temporary_counter(), first + 1);
  ASSERT_TRUE(disk_write(target, bytes("b")));
  EXPECT_EQ(next_temporary_counter(), first + 2);

  // A file and a link planted under the next two temporary names stay as they were, and
  // nothing is written through the link.
  const auto n = next_temporary_counter();
  write_bytes(folder / "planted", "planted");
  write_bytes(temporary_for(target, n), "leftover");
  fs::create_symlink("planted", temporary_for(target, n + 1));
  ASSERT_TRUE(disk_write(target, bytes("c")));
  EXPECT_EQ(next_temporary_counter(), n + 3);
  EXPECT_EQ(read_bytes(target), "c");
  EXPECT_EQ(read_bytes(temporary_for(target, n)), "leftover");
  EXPECT_TRUE(fs::is_symlink(temporary_for(target, n + 1)));
  EXPECT_EQ(read_bytes(folder / "planted"), "planted");
}

TEST(FileHost, OtherDiskOperations) {
  TempFolder folder;
  fs::create_directory(folder / "empty");
  fs::create_directory(folder / "full");
  write_bytes(folder / "full" / "one", "1");
  fs::create_directory(folder / "full" / "inner");
  fs::create_symlink("one", folder / "full" / "to-one");
  fs::create_symlink("missing", folder / "full" / "broken");

  auto files = DISK.list_files(folder / "full");
  ASSERT_TRUE(files);
  std::sort(files->begin(), files->end());
  EXPECT_EQ(*files, (std::vector<fs::path>{folder / "full" / "one", folder / "full" / "to-one"}));
  EXPECT_FALSE(DISK.list_files(folder / "none"));

  EXPECT_TRUE(DISK.exists(folder / "full" / "to-one"));
  EXPECT_TRUE(DISK.exists(folder / "full"));
  EXPECT_FALSE(DISK.exists(folder / "full" / "broken"));
  EXPECT_FALSE(DISK.exists(folder / "none"));
  EXPECT_TRUE(DISK.is_file(folder / "full" / "one"));
  EXPECT_FALSE(DISK.is_file(folder / "full"));

  EXPECT_EQ(DISK.remove_empty_dir(folder / "full"), false);
  EXPECT_TRUE(fs::exists(folder / "full" / "one"));
  EXPECT_EQ(DISK.remove_empty_dir(folder / "empty"), true);
  EXPECT_FALSE(fs::exists(folder / "empty"));
  EXPECT_FALSE(DISK.remove_empty_dir(folder / "empty"));

  EXPECT_TRUE(DISK.remove_file(folder / "full" / "one"));
  EXPECT_FALSE(fs::exists(folder / "full" / "one"));
  EXPECT_FALSE(DISK.remove_file(folder / "full" / "one"));

  EXPECT_EQ(DISK.is_read_only(folder / "full"), false);
  EXPECT_FALSE(DISK.is_read_only(folder / "none"));

  ASSERT_TRUE(DISK.make_dirs(folder / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(folder / "a" / "b" / "c"));
  EXPECT_TRUE(DISK.make_dirs(folder / "a" / "b" / "c"));
}

TEST(FileHost, ReadToString) {
  TempFolder folder;
  write_bytes(folder / "good", "caf\xC3\xA9");
  write_bytes(folder / "bad", "caf\xE9");
  EXPECT_EQ(read_to_string(folder / "good"), "caf\xC3\xA9");
  const auto bad = read_to_string(folder / "bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().error, std::errc::illegal_byte_sequence);
  const auto missing = read_to_string(folder / "none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().error, std::errc::no_such_file_or_directory);
}

// A table of a thread's own that keeps every write in memory.
std::vector<std::pair<fs::path, std::string>>* recorded = nullptr;

FileResult<void> record_write(const fs::path& path, std::span<const std::uint8_t> data) {
  recorded->emplace_back(path, std::string(data.begin(), data.end()));
  return {};
}

TEST(FileHost, AThreadTableTakesTheThreadsTraffic) {
  TempFolder folder;
  std::vector<std::pair<fs::path, std::string>> writes;
  recorded = &writes;
  FileHost memory = DISK;
  memory.write = record_write;
  set_thread_host(memory);
  EXPECT_EQ(host().write, &record_write);
  ASSERT_TRUE(write(folder / "x", bytes("kept in memory")));
  set_thread_host(std::nullopt);
  recorded = nullptr;
  EXPECT_EQ(writes.size(), 1U);
  EXPECT_EQ(writes[0].second, "kept in memory");
  EXPECT_FALSE(fs::exists(folder / "x"));
  EXPECT_EQ(host().write, DISK.write);
  ASSERT_TRUE(write(folder / "x", bytes("on disk")));
  EXPECT_EQ(read_bytes(folder / "x"), "on disk");
}

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  void set(const char* name, const char* value) {
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(FileHost, CacheFolderFromTheEnvironment) {
  struct Case {
    const char* ostrel;
    const char* velmir;
    const char* home;
    const char* xdg;
    std::optional<fs::path> expected;
  };
  const std::vector<Case> cases{
      {"/s/ostrel", "/s/velmir", "/home/u", nullptr, fs::path("/s/ostrel/Caches")},
      {nullptr, "/s/velmir", "/home/u", nullptr, fs::path("/s/velmir/Caches")},
      {"relative", "/s/velmir", "/home/u", nullptr, fs::path("/s/velmir/Caches")},
      {"relative", "also", "/home/u", nullptr, fs::path("/home/u/.cache/Ostrel")},
      {nullptr, nullptr, "/home/u", "/xdg", fs::path("/xdg/Ostrel")},
      {nullptr, nullptr, "/home/u", "xdg", fs::path("/home/u/.cache/Ostrel")},
      {nullptr, nullptr, "home", "/xdg", std::nullopt},
      {nullptr, nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    Environment environment;
    environment.set("OSTREL_SETTINGS_DIR", c.ostrel);
    environment.set("VELMIR_SETTINGS_DIR", c.velmir);
    environment.set("HOME", c.home);
    environment.set("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(disk_cache_dir(), c.expected) << (c.expected ? c.expected->string() : "none");
    EXPECT_EQ(cache_dir(), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::client_config
