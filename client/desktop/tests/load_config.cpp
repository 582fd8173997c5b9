#include "desktop_fixtures.hpp"

#include <ostrel/desktop/folders.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::desktop::folders {
namespace {

namespace fs = std::filesystem;
using desktoptest::FakeEnv;
using desktoptest::read_bytes;
using desktoptest::TempFolder;
using desktoptest::write_bytes;

std::expected<Loaded, client_config::ConfigError> load(const FakeEnv& fake,
                                                       std::vector<std::string> args = {}) {
  const Environment env = fake.env();
  return load_config(args, default_preferences_file(env).value_or(fs::path()),
                     default_settings_dir(env), import_source(env), env);
}

TEST(LoadConfig, TheArtPackComesFromTheEnvironmentUntested) {
  struct Case {
    std::optional<std::string> ostrel;
    std::optional<std::string> velmir;
    std::optional<fs::path> art_pack;
  };
  const Case kCases[] = {
      {{}, {}, {}},
      {"/packs/a", {}, fs::path("/packs/a")},
      {{}, "/packs/b", fs::path("/packs/b")},
      {"/packs/a", "/packs/b", fs::path("/packs/a")},
      {"", "/packs/b", {}},
      {"relative/pack", {}, fs::path("relative/pack")},
  };
  for (const Case& c : kCases) {
    TempFolder temp;
    FakeEnv fake;
    fake.variables["OSTREL_SETTINGS_DIR"] = temp.path().string();
    if (c.ostrel) {
      fake.variables["OSTREL_ART_PACK"] = *c.ostrel;
    }
    if (c.velmir) {
      fake.variables["VELMIR_ART_PACK"] = *c.velmir;
    }
    const auto loaded = load(fake);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().reason;
    EXPECT_EQ(loaded->config.art_pack, c.art_pack)
        << c.ostrel.value_or("(unset)") << " / " << c.velmir.value_or("(unset)");
  }
}

TEST(LoadConfig, TheBasePackIsNamedTurnedOffOrFoundBesideTheProgram) {
  // Entries the case lays out under the temporary folder, the executable it runs as, the
  // variable, and the base pack expected ("{T}" for the temporary folder).
  struct Case {
    const char* what;
    std::vector<std::string> entries;
    std::optional<std::string> executable;
    std::optional<std::string> variable;
    std::optional<std::string> base_pack;
  };
  const std::string bundle = "{T}/Example.app/Contents/MacOS/program";
  const Case kCases[] = {
      {"in the bundle's resources",
       {"Example.app/Contents/Resources/base-pack.dat",
        "Example.app/Contents/base-pack/base-pack.dat"},
       bundle,
       {},
       "{T}/Example.app/Contents/Resources/base-pack.dat"},
      {"one folder above the program's",
       {"Example.app/Contents/base-pack/base-pack.dat"},
       bundle,
       {},
       "{T}/Example.app/Contents/base-pack/base-pack.dat"},
      {"beside the program",
       {"bin/base-pack.dat", "base-pack/base-pack.dat"},
       "{T}/bin/ostrel",
       {},
       "{T}/bin/base-pack.dat"},
      {"nowhere", {}, "{T}/bin/ostrel", {}, {}},
      {"no executable known", {"bin/base-pack.dat"}, {}, {}, {}},
      {"turned off", {"Example.app/Contents/Resources/base-pack.dat"}, bundle, "none", {}},
      {"\"NONE\" is a path", {}, bundle, "NONE", "NONE"},
      {"named, and not tested", {}, bundle, "/nowhere/pack.dat", "/nowhere/pack.dat"},
      {"an empty name counts as none given",
       {"Example.app/Contents/Resources/base-pack.dat"},
       bundle,
       "",
       "{T}/Example.app/Contents/Resources/base-pack.dat"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    const auto in_temp = [&temp](std::string text) {
      if (const auto at = text.find("{T}"); at != std::string::npos) {
        text.replace(at, 3, temp.path().string());
      }
      return fs::path(text);
    };
    for (const std::string& entry : c.entries) {
      fs::create_directories((temp / entry).parent_path());
      write_bytes(temp / entry, "pack");
    }
    FakeEnv fake;
    fake.variables["OSTREL_SETTINGS_DIR"] = (temp / "settings").string();
    if (c.executable) {
      fake.executable = in_temp(*c.executable);
    }
    if (c.variable) {
      fake.variables["OSTREL_BASE_PACK"] = *c.variable;
    }
    const auto loaded = load(fake);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().reason;
    EXPECT_EQ(loaded->config.base_pack,
              c.base_pack ? std::optional<fs::path>(in_temp(*c.base_pack)) : std::nullopt);
  }
}

// A home whose older client folder holds settings, and whose new settings folder holds only
// the crash logs, as a first run finds them.
struct FirstRunHome {
  TempFolder temp;
  fs::path older = temp / "home/.config/Velmir/client";
  fs::path settings = temp / "home/.config/Ostrel";
  FakeEnv fake;

  FirstRunHome() {
    fs::create_directories(older / "chat");
    fs::create_directories(settings / "crash-logs");
    write_bytes(older / "UserPreferences.ini", "[Log]\nLevel=debug\n");
    write_bytes(older / "chat/general.txt", "one");
    write_bytes(older / "chat/trade.txt", "two");
    fake.variables["HOME"] = (temp / "home").string();
    fake.working_folder = temp / "work";
    fs::create_directories(fake.working_folder);
  }
};

// A socket file, which no copy can read.
void make_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

TEST(FirstRun, CopiesTheOlderSettingsAndReadsTheCopiedPreferences) {
  FirstRunHome home;
  const auto loaded = load(home.fake);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().reason;
  ASSERT_TRUE(loaded->first_run.has_value());
  EXPECT_EQ(loaded->first_run->source, home.older);
  EXPECT_EQ(loaded->first_run->destination, home.settings);
  ASSERT_TRUE(loaded->first_run->outcome.has_value());
  EXPECT_EQ(*loaded->first_run->outcome, (CopyReport{3, {}}));
  EXPECT_EQ(read_bytes(home.settings / "chat/trade.txt"), "two");
  // Built a second time: the copied file's log level is in the configuration.
  EXPECT_EQ(loaded->config.log, "debug");
  EXPECT_EQ(loaded->config.prefs_path, home.settings / "UserPreferences.ini");
}

TEST(FirstRun, GoesOnPastEveryEntryItCannotCopy) {
  FirstRunHome home;
  make_socket(home.older / "a-socket");
  ASSERT_EQ(::mkfifo((home.older / "chat/b-pipe").c_str(), 0600), 0);
  fs::create_symlink("c-loop", home.older / "c-loop");
  fs::create_symlink("..", home.older / "chat/d-up");
  fs::create_symlink("UserPreferences.ini", home.older / "e-linked.ini");
  fs::create_directories(home.older / "crash-logs");
  write_bytes(home.older / "crash-logs/ostrel-1.log", "an older client's crash");

  const auto loaded = load(home.fake);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().reason;
  ASSERT_TRUE(loaded->first_run.has_value());
  ASSERT_TRUE(loaded->first_run->outcome.has_value());
  const CopyReport& report = *loaded->first_run->outcome;
  EXPECT_EQ(report.files, 4U);  // the three files and the file behind a link
  std::vector<fs::path> skipped;
  for (const Skipped& entry : report.skipped) {
    skipped.push_back(entry.entry);
    EXPECT_FALSE(entry.reason.empty()) << entry.entry;
  }
  EXPECT_EQ(skipped, (std::vector<fs::path>{home.older / "a-socket", home.older / "c-loop",
                                            home.older / "chat/b-pipe", home.older / "chat/d-up"}));
  EXPECT_EQ(read_bytes(home.settings / "e-linked.ini"), "[Log]\nLevel=debug\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(home.settings / "a-socket")));
  EXPECT_FALSE(fs::exists(home.settings / "crash-logs/ostrel-1.log"));
  EXPECT_EQ(loaded->config.log, "debug");
}

TEST(FirstRun, DoesNothingUnlessTheSettingsFolderIsEmptyAndItsOwnFileIsInUse) {
  {
    // Another entry in the settings folder: nothing copied.
    FirstRunHome home;
    write_bytes(home.settings / "dizozoz.txt", "kept");
    const auto loaded = load(home.fake);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->first_run.has_value());
    EXPECT_EQ(*loaded->first_run->outcome, CopyReport{});
    EXPECT_FALSE(fs::exists(home.settings / "UserPreferences.ini"));
    EXPECT_EQ(loaded->config.log, std::nullopt);
  }
  {
    // A preferences file in the working folder is the one in use: no first run.
    FirstRunHome home;
    write_bytes(home.fake.working_folder / "UserPreferences.ini", "");
    const auto loaded = load(home.fake);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->first_run.has_value());
    EXPECT_FALSE(fs::exists(home.settings / "UserPreferences.ini"));
  }
  {
    // An overriding folder never imports, even from the older name's folder.
    FirstRunHome home;
    home.fake.variables["OSTREL_SETTINGS_DIR"] = "";
    home.fake.variables["VELMIR_SETTINGS_DIR"] = (home.temp / "older-override").string();
    const auto loaded = load(home.fake);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->first_run.has_value());  // the empty name does not block the import
    home.fake.variables.erase("OSTREL_SETTINGS_DIR");
    const auto overridden = load(home.fake);
    ASSERT_TRUE(overridden.has_value());
    EXPECT_FALSE(overridden->first_run.has_value());
  }
  {
    // A missing settings folder is made and filled.
    FirstRunHome home;
    fs::remove_all(home.settings);
    const auto loaded = load(home.fake);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->first_run->outcome->files, 3U);
  }
}

TEST(CopyDirContents, LeavesWhatIsThereAndCountsOnlyWhatItCopied) {
  TempFolder temp;
  fs::create_directories(temp / "from/sub");
  fs::create_directories(temp / "to/sub");
  write_bytes(temp / "from/a.txt", "new a");
  write_bytes(temp / "from/b.txt", "new b");
  write_bytes(temp / "from/sub/c.txt", "new c");
  write_bytes(temp / "from/sub/d.txt", "new d");
  write_bytes(temp / "from/e", "new e");
  write_bytes(temp / "to/a.txt", "old a");
  write_bytes(temp / "to/sub/c.txt", "old c");
  fs::create_directories(temp / "to/e");  // a folder where a file would go: left alone
  fs::permissions(temp / "from/b.txt", fs::perms::owner_read | fs::perms::owner_write);

  const auto report = copy_dir_contents(temp / "from", temp / "to");
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(*report, (CopyReport{2, {}}));
  EXPECT_EQ(read_bytes(temp / "to/a.txt"), "old a");
  EXPECT_EQ(read_bytes(temp / "to/b.txt"), "new b");
  EXPECT_EQ(fs::status(temp / "to/b.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_bytes(temp / "to/sub/c.txt"), "old c");
  EXPECT_EQ(read_bytes(temp / "to/sub/d.txt"), "new d");
  EXPECT_TRUE(fs::is_directory(temp / "to/e"));

  const auto missing = copy_dir_contents(temp / "absent", temp / "to");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace ostrel::desktop::folders
