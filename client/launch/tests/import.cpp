#include "fixtures.hpp"
#include "print.hpp"

#include <ostrel/launch/hub.hpp>
#include <ostrel/launch/import.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace ostrel::launch {
namespace {

namespace fs = std::filesystem;

void write_hub_cache(const fs::path& folder, std::string page) {
  serverlist::ListCache cache;
  cache.fetched_at = 1;
  cache.hub = {std::move(page)};
  ASSERT_TRUE(cache.save(folder));
}

void write_xml_cache(const fs::path& folder, std::string_view items) {
  serverlist::ListCache cache;
  cache.fetched_at = 1;
  cache.list =
      "<?xml version=\"1.0\"?><ArrayOfServerItem>" + std::string(items) + "</ArrayOfServerItem>";
  ASSERT_TRUE(cache.save(folder));
}

constexpr std::string_view kHubPage = R"({"data":[
  {"name":"gone","game":"tharnel","endpoint":{"address":"gone.example","port":9001}},
  {"name":"frost","game":"velmir","ruleset":"pvp","statusUrl":"https://frost.example/s",
   "emulator":{"family":"gdle"},"endpoint":{"address":"Frost.Example","port":9050}}
]})";

TEST(ImportLauncher, NothingToImport) {
  launchtest::TempFolder folder;
  EXPECT_FALSE(import_launcher(folder / "no-such-folder", launchtest::test_settings()));
  EXPECT_FALSE(import_launcher(folder.path(), launchtest::test_settings()));
  for (const std::string_view text : {"not json", "[]", "\"text\"", ""}) {
    SCOPED_TRACE(std::string(text));
    launchtest::write_text(folder / "launcher-state.json", text);
    EXPECT_FALSE(import_launcher(folder.path(), launchtest::test_settings()));
  }
  // The older folder is only read.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ImportLauncher, TakesWorldsAccountsSetsAndChoicesOver) {
  launchtest::TempFolder folder;
  const std::string older = R"({
    "schema": 9, "last_custom": 44, "last_world": "custom-4",
    "dat_sets": [
      {"id":"eor","path":"/games/eor","kind":"modern","origin":{"kind":"shared"},"files":[]},
      {"id":"broken"}
    ],
    "accounts": [
      {"world_slug":"custom-4","username":"Zed","remember":true},
      {"world_slug":"frost","username":"Ann"},
      {"world_slug":"gone","username":"Bob"}
    ],
    "world_prefs": {
      "custom-4": {"last_played": 100},
      "frost": {"last_played": 200, "era": "eor"},
      "ghost": {"era": "launch"},
      "gone": {"last_played": 300}
    },
    "settings": {"allow_play_anyway": true},
    "custom_worlds": [
      {"slug":"tharn","name":"T","host":"t.example","port":1,"game":"tharnel"},
      {"slug":"custom-5","name":"Broken"},
      {"slug":"custom-4","name":"Mine","host":"mine.example","port":9000,"wire":"1999",
       "game":"velmir","emulator":"kce"}
    ]
  })";
  launchtest::write_text(folder / "launcher-state.json", older);
  write_hub_cache(folder.path(), std::string(kHubPage));

  const std::optional<Imported> imported =
      import_launcher(folder.path(), launchtest::test_settings());
  ASSERT_TRUE(imported);
  const LauncherState& state = imported->state;
  EXPECT_EQ(state.schema, 1u);
  EXPECT_EQ(state.last_custom, 0u);
  ASSERT_EQ(state.dat_sets.size(), 1u);
  EXPECT_EQ(state.dat_sets[0].id, "eor");
  EXPECT_TRUE(state.settings.allow_play_anyway);

  ASSERT_EQ(state.worlds.size(), 2u);
  EXPECT_EQ(state.worlds[0], (CustomWorld{"custom-4", "Mine", "mine.example", 9000, std::nullopt,
                                          Emulator::Kce, std::nullopt, true, std::nullopt}));
  EXPECT_EQ(
      state.worlds[1],
      (CustomWorld{"frost", "frost", "Frost.Example", 9050, std::string("pvp"), Emulator::Gdle,
                   std::string("https://frost.example/s"), true, std::nullopt}));

  ASSERT_EQ(state.accounts.size(), 2u);
  EXPECT_EQ(state.accounts[0].username, "Zed");
  EXPECT_TRUE(state.accounts[0].remember);
  EXPECT_EQ(state.accounts[1].username, "Ann");
  EXPECT_EQ(state.world_prefs.size(), 2u);
  EXPECT_TRUE(state.world_prefs.contains("custom-4"));
  EXPECT_TRUE(state.world_prefs.contains("frost"));
  // The latest launch among the worlds that came over.
  EXPECT_EQ(state.last_world, "frost");

  // The other game's listed world does not stand in for "gone", named twice but listed once.
  EXPECT_EQ(imported->missing, (std::vector<std::string>{"gone", "ghost"}));
  EXPECT_EQ(imported->worlds, 2u);
  EXPECT_EQ(imported->accounts, 2u);
  EXPECT_EQ(imported->dat_sets, 1u);
  EXPECT_TRUE(state.kept.empty());
}

TEST(ImportLauncher, OneBadAccountLeavesEveryAccountBehind) {
  launchtest::TempFolder folder;
  launchtest::write_text(folder / "launcher-state.json", R"({
    "accounts": [{"world_slug":"custom-1","username":"A"},{"world_slug":"frost"}],
    "custom_worlds": [{"slug":"custom-1","name":"A","host":"a.example","port":9000}]
  })");
  write_hub_cache(folder.path(), std::string(kHubPage));
  const std::optional<Imported> imported =
      import_launcher(folder.path(), launchtest::test_settings());
  ASSERT_TRUE(imported);
  EXPECT_TRUE(imported->state.accounts.empty());
  // Only the lost accounts named the listed world, so it is not looked up.
  ASSERT_EQ(imported->state.worlds.size(), 1u);
  EXPECT_TRUE(imported->missing.empty());
  EXPECT_EQ(imported->accounts, 0u);
  EXPECT_EQ(imported->worlds, 1u);
}

TEST(ImportLauncher, ListedWorldWithoutAnAddressOrNoCacheIsMissing) {
  launchtest::TempFolder folder;
  launchtest::write_text(folder / "launcher-state.json", R"({
    "accounts": [{"world_slug":"nowhere","username":"A"},{"world_slug":"placed","username":"B"}]
  })");
  const std::optional<Imported> uncached =
      import_launcher(folder.path(), launchtest::test_settings());
  ASSERT_TRUE(uncached);
  EXPECT_EQ(uncached->missing, (std::vector<std::string>{"nowhere", "placed"}));
  EXPECT_TRUE(uncached->state.accounts.empty());

  write_xml_cache(folder.path(),
                  "<ServerItem><name>nowhere</name></ServerItem>"
                  "<ServerItem><name>placed</name><server_host>p.example</server_host>"
                  "<server_port>9100</server_port><emu>GDLE</emu></ServerItem>");
  const std::optional<Imported> imported =
      import_launcher(folder.path(), launchtest::test_settings());
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->missing, std::vector<std::string>{"nowhere"});
  ASSERT_EQ(imported->state.worlds.size(), 1u);
  EXPECT_EQ(imported->state.worlds[0].slug, "placed");
  EXPECT_EQ(imported->state.worlds[0].emulator, Emulator::Gdle);
  ASSERT_EQ(imported->state.accounts.size(), 1u);
  EXPECT_EQ(imported->state.accounts[0].username, "B");

  // A cache that does not read places nothing.
  launchtest::write_text(folder / "world-list.json", "{broken");
  EXPECT_EQ(import_launcher(folder.path(), launchtest::test_settings())->missing,
            (std::vector<std::string>{"nowhere", "placed"}));
}

TEST(ImportLauncher, EqualLaunchTimesGoToTheSlugThatSortsLast) {
  launchtest::TempFolder folder;
  launchtest::write_text(folder / "launcher-state.json", R"({
    "world_prefs": {"custom-2": {"last_played": 50}, "custom-1": {"last_played": 50},
                    "custom-0": {"last_played": 7}, "custom-3": {"era": "eor"}},
    "settings": {"allow_play_anyway": "yes"},
    "custom_worlds": [
      {"slug":"custom-1","name":"A","host":"a.example","port":9000},
      {"slug":"custom-2","name":"B","host":"b.example","port":9000},
      {"slug":"custom-0","name":"C","host":"c.example","port":9000},
      {"slug":"custom-3","name":"D","host":"d.example","port":9000}
    ]
  })");
  const std::optional<Imported> imported =
      import_launcher(folder.path(), launchtest::test_settings());
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->state.last_world, "custom-2");
  EXPECT_FALSE(imported->state.settings.allow_play_anyway);

  launchtest::write_text(folder / "launcher-state.json", R"({
    "world_prefs": {"custom-1": {"era": "eor"}},
    "custom_worlds": [{"slug":"custom-1","name":"A","host":"a.example","port":9000}]
  })");
  EXPECT_FALSE(import_launcher(folder.path(), launchtest::test_settings())->state.last_world);
}

TEST(ImportLauncher, ImportedRecordSavesAndReadsBackStrictly) {
  launchtest::TempFolder older;
  launchtest::TempFolder settings_folder;
  launchtest::write_text(older / "launcher-state.json", R"({
    "accounts": [{"world_slug":"custom-1","username":"A"}],
    "custom_worlds": [{"slug":"custom-1","name":"A","host":"a.example","port":9000}]
  })");
  const std::optional<Imported> imported =
      import_launcher(older.path(), launchtest::test_settings());
  ASSERT_TRUE(imported);
  ASSERT_TRUE(imported->state.save(settings_folder.path()));
  const LoadedState loaded = LauncherState::load(settings_folder.path());
  EXPECT_EQ(loaded.note, LoadNote{LoadNote::Read{}});
  EXPECT_EQ(loaded.state, imported->state);
  // A world added afterwards counts on from the highest number in use.
  LauncherState state = loaded.state;
  EXPECT_EQ(state.free_slug(), "custom-2");
}

}  // namespace
}  // namespace ostrel::launch
