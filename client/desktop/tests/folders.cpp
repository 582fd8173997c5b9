#include "desktop_fixtures.hpp"

#include <ostrel/desktop/folders.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::desktop::folders {
namespace {

namespace fs = std::filesystem;
using desktoptest::FakeEnv;
using desktoptest::TempFolder;
using desktoptest::write_bytes;

// A value of a table: "{T}" stands for the test's temporary folder; none for unset.
using Text = std::optional<std::string_view>;

std::optional<fs::path> in_temp(const TempFolder& temp, Text text) {
  if (!text) {
    return std::nullopt;
  }
  std::string value(*text);
  if (const auto at = value.find("{T}"); at != std::string::npos) {
    value.replace(at, 3, temp.path().string());
  }
  return fs::path(value);
}

// A home, a configuration root and a working folder under the temporary folder, with the
// older client's folder under both roots.
FakeEnv set_up_roots(const TempFolder& temp) {
  fs::create_directories(temp / "home/.config/Velmir/client");
  fs::create_directories(temp / "xdg/Velmir/client");
  fs::create_directories(temp / "older");
  fs::create_directories(temp / "cwd");
  FakeEnv fake;
  fake.working_folder = temp / "cwd";
  return fake;
}

TEST(Folders, TheSettingsFolderFollowsTheOverridesAndTheConfigurationRoot) {
  struct Case {
    const char* what;
    Text ostrel_settings;
    Text velmir_settings;
    Text home;
    Text xdg;
    Text settings;  // the default settings folder, and the crash logs inside it
    Text import;    // the older client's folder a first run copies from
    Text launcher;  // the older launcher's folder
  };
  const Case kCases[] = {
      {"home only",
       {},
       {},
       "{T}/home",
       {},
       "{T}/home/.config/Ostrel",
       "{T}/home/.config/Velmir/client",
       "{T}/home/.config/Velmir/launcher"},
      {"an absolute configuration root",
       {},
       {},
       "{T}/home",
       "{T}/xdg",
       "{T}/xdg/Ostrel",
       "{T}/xdg/Velmir/client",
       "{T}/xdg/Velmir/launcher"},
      {"a relative configuration root",
       {},
       {},
       "{T}/home",
       "rel/xdg",
       "{T}/home/.config/Ostrel",
       "{T}/home/.config/Velmir/client",
       "{T}/home/.config/Velmir/launcher"},
      {"an empty configuration root",
       {},
       {},
       "{T}/home",
       "",
       "{T}/home/.config/Ostrel",
       "{T}/home/.config/Velmir/client",
       "{T}/home/.config/Velmir/launcher"},
      {"a relative home", {}, {}, "relative/home", {}, {}, {}, {}},
      {"no home", {}, {}, {}, {}, {}, {}, {}},
      {"no home but a configuration root",
       {},
       {},
       {},
       "{T}/xdg",
       "{T}/xdg/Ostrel",
       "{T}/xdg/Velmir/client",
       "{T}/xdg/Velmir/launcher"},
      {"an absolute override", "{T}/over", {}, "{T}/home", {}, "{T}/over", {}, {}},
      {"a relative override", "rel/dir", {}, "{T}/home", {}, "{T}/cwd/rel/dir", {}, {}},
      {"an empty override blocks the older name",
       "",
       "{T}/older",
       "{T}/home",
       {},
       "{T}/home/.config/Ostrel",
       "{T}/home/.config/Velmir/client",
       "{T}/home/.config/Velmir/launcher"},
      {"the older name alone", {}, "{T}/older", "{T}/home", {}, "{T}/older", {}, {}},
      {"the older name empty",
       {},
       "",
       "{T}/home",
       {},
       "{T}/home/.config/Ostrel",
       "{T}/home/.config/Velmir/client",
       "{T}/home/.config/Velmir/launcher"},
      {"both names", "{T}/over", "{T}/older", "{T}/home", {}, "{T}/over", {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    FakeEnv fake = set_up_roots(temp);
    const auto set = [&](const char* name, Text value) {
      if (value) {
        fake.variables[name] = in_temp(temp, value)->string();
      }
    };
    set("OSTREL_SETTINGS_DIR", c.ostrel_settings);
    set("VELMIR_SETTINGS_DIR", c.velmir_settings);
    set("HOME", c.home);
    set("XDG_CONFIG_HOME", c.xdg);
    const Environment env = fake.env();

    const auto settings = in_temp(temp, c.settings);
    EXPECT_EQ(default_settings_dir(env), settings);
    EXPECT_EQ(crash_log_dir(env),
              settings ? std::optional<fs::path>(*settings / "crash-logs") : std::nullopt);
    EXPECT_EQ(default_preferences_file(env),
              settings ? std::optional<fs::path>(*settings / "UserPreferences.ini") : std::nullopt);
    const auto import = import_source(env);
    EXPECT_EQ(import ? std::optional<fs::path>(import->folder) : std::nullopt,
              in_temp(temp, c.import));
    EXPECT_EQ(legacy_launcher_dir(env), in_temp(temp, c.launcher));
  }
}

TEST(Folders, AnOlderClientFolderThatIsNotThereIsNoImportSource) {
  TempFolder temp;
  FakeEnv fake;
  fake.variables["HOME"] = temp.path().string();
  EXPECT_EQ(import_source(fake.env()), std::nullopt);
  fs::create_directories(temp / ".config/Velmir");
  write_bytes(temp / ".config/Velmir/client", "a file, not a folder");
  EXPECT_EQ(import_source(fake.env()), std::nullopt);
  fs::remove(temp / ".config/Velmir/client");
  fs::create_directories(temp / ".config/Velmir/client");
  EXPECT_EQ(import_source(fake.env()),
            (ImportSource{ImportKind::OlderClient, temp / ".config/Velmir/client"}));
}

TEST(Folders, APreferencesFileInTheWorkingFolderWinsUnlessTheFolderIsOverridden) {
  TempFolder temp;
  FakeEnv fake = set_up_roots(temp);
  fake.variables["HOME"] = (temp / "home").string();
  EXPECT_EQ(default_preferences_file(fake.env()), temp / "home/.config/Ostrel/UserPreferences.ini");
  // Any kind of entry of that name counts, even a link to nowhere.
  fs::create_symlink(temp / "nowhere", temp / "cwd/UserPreferences.ini");
  EXPECT_EQ(default_preferences_file(fake.env()), temp / "cwd/UserPreferences.ini");
  // The settings folder itself stays where it was.
  EXPECT_EQ(default_settings_dir(fake.env()), temp / "home/.config/Ostrel");
  fake.variables["OSTREL_SETTINGS_DIR"] = (temp / "over").string();
  EXPECT_EQ(default_preferences_file(fake.env()), temp / "over/UserPreferences.ini");
  // Without a working folder a relative override cannot be made absolute.
  fake.variables["OSTREL_SETTINGS_DIR"] = "rel";
  fake.working_folder.clear();
  EXPECT_EQ(settings_dir_override(fake.env()), std::nullopt);
}

TEST(Folders, OnlyTheTwoRenamedVariablesFallBackToTheirOlderNames) {
  FakeEnv fake;
  fake.variables = {{"VELMIR_SETTINGS_DIR", "/a"},
                    {"VELMIR_ART_PACK", "/b"},
                    {"VELMIR_BASE_PACK", "/c"},
                    {"OSTREL_ART_PACK", ""}};
  const Environment env = fake.env();
  EXPECT_EQ(renamed_env(env, "OSTREL_SETTINGS_DIR"), "/a");
  EXPECT_EQ(renamed_env(env, "OSTREL_ART_PACK"), "");
  EXPECT_EQ(renamed_env(env, "OSTREL_BASE_PACK"), std::nullopt);
  EXPECT_EQ(renamed_env(env, "HOME"), std::nullopt);
}

TEST(Folders, TheInstalledBasePackSitsInTheBundlesResourcesOrBesideTheProgram) {
  struct Case {
    const char* executable;
    const char* base_pack;
  };
  const Case kCases[] = {
      {"/Applications/Example.app/Contents/MacOS/program",
       "/Applications/Example.app/Contents/Resources/base-pack.dat"},
      {"/opt/ostrel/bin/ostrel", "/opt/ostrel/bin/base-pack.dat"},
      {"/opt/MacOSX/ostrel", "/opt/MacOSX/base-pack.dat"},
      {"/MacOS/program", "/Resources/base-pack.dat"},
      {"ostrel", "./base-pack.dat"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(installed_base_pack(c.executable), fs::path(c.base_pack)) << c.executable;
  }
}

}  // namespace
}  // namespace ostrel::desktop::folders
