#include "fixtures.hpp"
#include "print.hpp"

#include <ostrel/launch/state.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ostrel::launch {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// A folder standing where a file should go: not empty, so that no rename can replace it,
// whoever runs the test.
void block_with_folder(const fs::path& path) {
  fs::create_directories(path);
  launchtest::write_text(path / "inside", "x");
}

constexpr std::string_view kEorSet =
    R"({"id":"eor","path":"/games/eor","kind":"modern","origin":{"kind":"shared"},"files":[]})";
constexpr std::string_view kClassicSet =
    R"({"id":"feb","path":"/games/feb","kind":"classic","origin":{"kind":"world","slug":"w"},"files":[]})";
constexpr std::string_view kWorldA =
    R"({"slug":"custom-1","name":"A","host":"a.example","port":9000,"emulator":"gdle"})";
constexpr std::string_view kWorldB =
    R"({"slug":"custom-2","name":"B","host":"b.example","port":9001})";

std::string object(std::initializer_list<std::pair<std::string_view, std::string_view>> members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    if (out.size() > 1) {
      out += ",";
    }
    // Appended in place: a literal followed by "+" makes g++ 12 at -O3 see an overlapping
    // copy in the string's insert that cannot happen.
    out.append("\"").append(key).append("\":").append(value);
  }
  return out + "}";
}

LoadedState load_text(const launchtest::TempFolder& folder, std::string_view text) {
  launchtest::write_text(folder / "worlds.json", text);
  return LauncherState::load(folder.path());
}

const LoadNote::Salvaged& salvaged(const LoadedState& loaded) {
  const auto* note = std::get_if<LoadNote::Salvaged>(&loaded.note.value);
  EXPECT_NE(note, nullptr) << primitives::to_form(loaded.note);
  static const LoadNote::Salvaged none;
  return note != nullptr ? *note : none;
}

TEST(LauncherStateFile, MissingFileGivesANewRecordAndWritesNothing) {
  launchtest::TempFolder folder;
  const LoadedState loaded = LauncherState::load(folder.path());
  EXPECT_EQ(loaded.note, LoadNote{LoadNote::NoFile{}});
  EXPECT_EQ(loaded.state, LauncherState{});
  EXPECT_EQ(loaded.state.schema, 1u);
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(LauncherStateFile, StrictReadTakesEveryFieldAndIgnoresUnknownKeys) {
  launchtest::TempFolder folder;
  const std::string text = object({
      {"schema", "7"},
      {"dat_sets", "[" + std::string(kEorSet) + "]"},
      {"accounts",
       R"([{"world_slug":"custom-1","username":"Zed","label":"main","remember":true,"extra":1}])"},
      {"worlds",
       R"([{"slug":"custom-1","name":"A","host":"a.example","port":9000,"ruleset":"pk",
            "emulator":"other","status_url":"https://a.example/s","imported":true,"wire":"1999"}])"},
      {"last_custom", "3"},
      {"world_prefs",
       R"({"custom-1":{"dat_set_id":"eor","account":"Zed","last_played":1700000000,"era":"eor"}})"},
      {"settings", R"({"allow_play_anyway":true})"},
      {"last_world", R"("custom-1")"},
      {"something_new", R"({"a":[1,2]})"},
  });
  const LoadedState loaded = load_text(folder, text);
  ASSERT_EQ(loaded.note, LoadNote{LoadNote::Read{}});
  const LauncherState& state = loaded.state;
  EXPECT_EQ(state.schema, 7u);
  ASSERT_EQ(state.dat_sets.size(), 1u);
  EXPECT_EQ(state.dat_sets[0].path, fs::path("/games/eor"));
  ASSERT_EQ(state.accounts.size(), 1u);
  EXPECT_EQ(state.accounts[0], (Account{"custom-1", "Zed", std::string("main"), true, false}));
  ASSERT_EQ(state.worlds.size(), 1u);
  const CustomWorld& world = state.worlds[0];
  EXPECT_EQ(world.port, 9000);
  EXPECT_EQ(world.ruleset, "pk");
  EXPECT_EQ(world.emulator, Emulator::Unknown);
  EXPECT_EQ(world.status_url, "https://a.example/s");
  EXPECT_TRUE(world.imported);
  EXPECT_EQ(world.wire, "1999");
  EXPECT_EQ(state.last_custom, 3u);
  ASSERT_TRUE(state.world_prefs.contains("custom-1"));
  EXPECT_EQ(state.world_prefs.at("custom-1").last_played, 1700000000u);
  EXPECT_FALSE(state.world_prefs.at("custom-1").classic_set_id);
  EXPECT_TRUE(state.settings.allow_play_anyway);
  EXPECT_EQ(state.last_world, "custom-1");
  EXPECT_TRUE(state.kept.empty());
  EXPECT_FALSE(fs::exists(folder / "worlds.json.bad"));
}

TEST(LauncherStateFile, SavedTextIsTwoSpacedInFieldOrderWithoutAFinalLineFeed) {
  launchtest::TempFolder folder;
  LauncherState state;
  state.accounts.push_back(Account{"custom-1", "Zed", std::nullopt, false, true});
  state.world_prefs["custom-1"].last_played = 5;
  ASSERT_TRUE(state.save(folder.path()));
  // No label and no last world: both keys are left out.
  const std::string expected = R"({
  "schema": 1,
  "dat_sets": [],
  "accounts": [
    {
      "world_slug": "custom-1",
      "username": "Zed",
      "remember": false,
      "created_by_launcher": true
    }
  ],
  "worlds": [],
  "last_custom": 0,
  "world_prefs": {
    "custom-1": {
      "last_played": 5
    }
  },
  "settings": {
    "allow_play_anyway": false
  }
})";
  EXPECT_EQ(launchtest::contents(folder / "worlds.json"), expected);
  const LoadedState again = LauncherState::load(folder.path());
  EXPECT_EQ(again.note, LoadNote{LoadNote::Read{}});
  EXPECT_EQ(again.state, state);
}

TEST(LauncherStateFile, OlderWorldsKeyIsReadAndSavedUnderTheNewOne) {
  launchtest::TempFolder folder;
  const LoadedState loaded = load_text(
      folder, object({{"schema", "1"}, {"custom_worlds", "[" + std::string(kWorldA) + "]"}}));
  ASSERT_EQ(loaded.note, LoadNote{LoadNote::Read{}});
  ASSERT_EQ(loaded.state.worlds.size(), 1u);
  EXPECT_EQ(loaded.state.worlds[0].emulator, Emulator::Gdle);
  ASSERT_TRUE(loaded.state.save(folder.path()));
  const ordered_json saved = ordered_json::parse(launchtest::contents(folder / "worlds.json"));
  EXPECT_FALSE(saved.contains("custom_worlds"));
  EXPECT_EQ(saved["worlds"][0]["slug"], "custom-1");
}

TEST(LauncherStateFile, BothWorldsKeysAreRebuiltFromTheNewOneAlone) {
  launchtest::TempFolder folder;
  const LoadedState loaded =
      load_text(folder, object({{"schema", "1"},
                                {"worlds", "[" + std::string(kWorldA) + "]"},
                                {"custom_worlds", "[" + std::string(kWorldB) + "]"}}));
  EXPECT_TRUE(salvaged(loaded).unread.empty());
  ASSERT_EQ(loaded.state.worlds.size(), 1u);
  EXPECT_EQ(loaded.state.worlds[0].slug, "custom-1");
  // The salvage also reads the older key when it is the only one.
  const LoadedState older =
      load_text(folder, object({{"custom_worlds", "[" + std::string(kWorldB) + ",{\"slug\":1}]"}}));
  ASSERT_EQ(older.state.worlds.size(), 1u);
  EXPECT_EQ(older.state.worlds[0].slug, "custom-2");
  ASSERT_EQ(salvaged(older).unread.size(), 1u);
  EXPECT_EQ(salvaged(older).unread[0].key, "worlds");
  EXPECT_EQ(older.state.kept.at("worlds"), nlohmann::json::parse(R"([{"slug":1}])"));
}

TEST(LauncherStateFile, MissingSchemaIsRebuiltWithoutNotesAndCopiedAside) {
  launchtest::TempFolder folder;
  const std::string text = object({{"worlds", "[" + std::string(kWorldA) + "]"}});
  const LoadedState loaded = load_text(folder, text);
  const LoadNote::Salvaged& note = salvaged(loaded);
  EXPECT_TRUE(note.unread.empty());
  EXPECT_EQ(note.copy, folder / "worlds.json.bad");
  EXPECT_EQ(launchtest::contents(folder / "worlds.json.bad"), text);
  // The file itself stays until the next save.
  EXPECT_EQ(launchtest::contents(folder / "worlds.json"), text);
  EXPECT_EQ(loaded.state.schema, 1u);
  EXPECT_EQ(loaded.state.worlds.size(), 1u);
  EXPECT_TRUE(loaded.state.kept.empty());
}

TEST(LauncherStateFile, BadSecondDataSetIsKeptAndWrittenBackAtTheEnd) {
  launchtest::TempFolder folder;
  const std::string bad_set =
      R"({"id":"broken","kind":"modern","origin":{"kind":"shared"},"files":[]})";
  const LoadedState loaded =
      load_text(folder, object({{"schema", "1"},
                                {"dat_sets", "[" + std::string(kEorSet) + "," + bad_set + "," +
                                                 std::string(kClassicSet) + "]"}}));
  const LoadNote::Salvaged& note = salvaged(loaded);
  ASSERT_EQ(note.unread.size(), 1u);
  EXPECT_EQ(note.unread[0].key, "dat_sets");
  EXPECT_TRUE(note.unread[0].message.starts_with("entry 2 kept as it was: "))
      << note.unread[0].message;
  ASSERT_EQ(loaded.state.dat_sets.size(), 2u);
  EXPECT_EQ(loaded.state.dat_sets[0].id, "eor");
  EXPECT_EQ(loaded.state.dat_sets[1].id, "feb");

  ASSERT_TRUE(loaded.state.save(folder.path()));
  const ordered_json saved = ordered_json::parse(launchtest::contents(folder / "worlds.json"));
  ASSERT_EQ(saved["dat_sets"].size(), 3u);
  EXPECT_EQ(saved["dat_sets"][0]["id"], "eor");
  EXPECT_EQ(saved["dat_sets"][1]["id"], "feb");
  EXPECT_EQ(nlohmann::json(saved["dat_sets"][2]), nlohmann::json::parse(bad_set));
  // A second read finds the same damage and the same record: nothing is lost on the way.
  const LoadedState again = LauncherState::load(folder.path());
  EXPECT_EQ(again.state, loaded.state);
}

TEST(LauncherStateFile, WorldOfAnUnknownFamilyIsKeptAsItWas) {
  launchtest::TempFolder folder;
  const std::string strange =
      R"({"slug":"custom-9","name":"S","host":"s.example","port":9009,"emulator":"frobnitz"})";
  const LoadedState loaded =
      load_text(folder, object({{"schema", "1"},
                                {"worlds", "[" + std::string(kWorldA) + "," + strange + "," +
                                               std::string(kWorldB) + "]"}}));
  const LoadNote::Salvaged& note = salvaged(loaded);
  ASSERT_EQ(note.unread.size(), 1u);
  EXPECT_EQ(note.unread[0].key, "worlds");
  EXPECT_TRUE(note.unread[0].message.starts_with("entry 2 kept as it was: "));
  EXPECT_NE(note.unread[0].message.find("frobnitz"), std::string::npos);
  ASSERT_EQ(loaded.state.worlds.size(), 2u);
  ASSERT_TRUE(loaded.state.save(folder.path()));
  const ordered_json saved = ordered_json::parse(launchtest::contents(folder / "worlds.json"));
  ASSERT_EQ(saved["worlds"].size(), 3u);
  EXPECT_EQ(nlohmann::json(saved["worlds"][2]), nlohmann::json::parse(strange));
}

TEST(LauncherStateFile, EachDamagedValueGetsANoteUnderItsKey) {
  struct Case {
    std::string_view key;
    std::string_view value;
  };
  const Case cases[] = {
      {"schema", R"("one")"},
      {"schema", "-1"},
      {"schema", "4294967296"},
      {"last_custom", "1.5"},
      {"accounts", R"({"a":1})"},
      {"dat_sets", R"("none")"},
      {"worlds", "7"},
      {"world_prefs", "[]"},
      {"settings", R"({"allow_play_anyway":"yes"})"},
      {"settings", "true"},
      {"last_world", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::string(c.value));
    launchtest::TempFolder folder;
    const std::string text = c.key == "schema" ? object({{c.key, c.value}})
                                               : object({{"schema", "4"}, {c.key, c.value}});
    const LoadedState loaded = load_text(folder, text);
    const LoadNote::Salvaged& note = salvaged(loaded);
    ASSERT_EQ(note.unread.size(), 1u);
    EXPECT_EQ(note.unread[0].key, c.key);
    // Dropped from the record, kept only in the copy.
    EXPECT_TRUE(loaded.state.kept.empty());
    EXPECT_EQ(launchtest::contents(folder / "worlds.json.bad"), text);
    LauncherState fresh;
    if (c.key != "schema") {
      fresh.schema = 4;
    }
    EXPECT_EQ(loaded.state, fresh);
  }
}

TEST(LauncherStateFile, BadPreferencesEntryIsKeptUnderItsSlug) {
  launchtest::TempFolder folder;
  const LoadedState loaded = load_text(
      folder,
      object({{"schema", "1"},
              {"world_prefs", R"({"custom-1":{"era":"eor"},"custom-2":{"last_played":"x"}})"}}));
  const LoadNote::Salvaged& note = salvaged(loaded);
  ASSERT_EQ(note.unread.size(), 1u);
  EXPECT_EQ(note.unread[0].key, "world_prefs");
  EXPECT_TRUE(note.unread[0].message.starts_with("custom-2 kept as it was: "));
  EXPECT_EQ(loaded.state.world_prefs.size(), 1u);
  EXPECT_EQ(loaded.state.world_prefs.at("custom-1").era, "eor");
  ASSERT_TRUE(loaded.state.save(folder.path()));
  const ordered_json saved = ordered_json::parse(launchtest::contents(folder / "worlds.json"));
  EXPECT_EQ(saved["world_prefs"]["custom-2"], ordered_json::parse(R"({"last_played":"x"})"));
  EXPECT_EQ(saved["world_prefs"]["custom-1"]["era"], "eor");
}

// The keys of every object in the text, in the order written, checked at every level.
void expect_sorted_keys(const ordered_json& value, const std::string& where) {
  if (value.is_object()) {
    std::string previous;
    bool first = true;
    for (const auto& [key, member] : value.items()) {
      if (!first) {
        EXPECT_LT(previous, key) << "in " << where;
      }
      first = false;
      previous = key;
      expect_sorted_keys(member, where + "/" + key);
    }
  } else if (value.is_array()) {
    for (const ordered_json& element : value) {
      expect_sorted_keys(element, where + "[]");
    }
  }
}

TEST(LauncherStateFile, KeptEntriesMergeIntoAnObjectWithSortedKeys) {
  LauncherState state;
  state.worlds.push_back(CustomWorld{"custom-1", "A", "a.example", 9000, std::nullopt,
                                     Emulator::Kce, std::nullopt, false, std::nullopt});
  state.world_prefs["custom-1"].era = "eor";
  state.last_world = "custom-1";
  // A list joins the record's list; an object gains only the members it lacks; a value of
  // another type leaves the record's own; a key the record lacks is added.
  state.kept["worlds"] = nlohmann::json::parse(R"([{"slug":"zz","port":"x"}])");
  state.kept["world_prefs"] = nlohmann::json::parse(R"({"custom-1":{"era":"old"},"b":{"era":1}})");
  state.kept["last_world"] = nlohmann::json::parse(R"(["not", "used"])");
  state.kept["zebra"] = nlohmann::json::parse(R"({"b":1,"a":2})");
  const auto text = state.text();
  ASSERT_TRUE(text) << text.error();
  EXPECT_NE(text->back(), '\n');
  EXPECT_NE(text->find("\n  \"accounts\": []"), std::string::npos) << *text;
  const ordered_json saved = ordered_json::parse(*text);
  expect_sorted_keys(saved, "");
  ASSERT_EQ(saved["worlds"].size(), 2u);
  EXPECT_EQ(saved["worlds"][0]["emulator"], "kce");
  EXPECT_EQ(saved["worlds"][1], ordered_json::parse(R"({"port":"x","slug":"zz"})"));
  EXPECT_EQ(saved["world_prefs"]["custom-1"]["era"], "eor");
  EXPECT_EQ(saved["world_prefs"]["b"]["era"], 1);
  EXPECT_EQ(saved["last_world"], "custom-1");
  EXPECT_EQ(saved["zebra"], ordered_json::parse(R"({"a":2,"b":1})"));
}

TEST(LauncherStateFile, TextThatIsNoObjectIsSetAside) {
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  const std::string_view texts[] = {"[]", "plain text",       "",  "{\"schema\": 1", "\"text\"",
                                    "12", "{\"a\":\"\xff\"}", deep};
  for (const std::string_view text : texts) {
    SCOPED_TRACE(std::string(text.substr(0, 20)));
    launchtest::TempFolder folder;
    const LoadedState loaded = load_text(folder, text);
    EXPECT_EQ(loaded.note, (LoadNote{LoadNote::SetAside{folder / "worlds.json.bad"}}));
    EXPECT_EQ(loaded.state, LauncherState{});
    EXPECT_FALSE(fs::exists(folder / "worlds.json"));
    EXPECT_EQ(launchtest::contents(folder / "worlds.json.bad"), text);
  }
}

TEST(LauncherStateFile, SetAsideThatCannotRenameIsUnreadable) {
  launchtest::TempFolder folder;
  block_with_folder(folder / "worlds.json.bad");
  const LoadedState loaded = load_text(folder, "[1, 2]");
  const auto* note = std::get_if<LoadNote::Unreadable>(&loaded.note.value);
  ASSERT_NE(note, nullptr) << primitives::to_form(loaded.note);
  EXPECT_NE(note->error.find("could not set aside"), std::string::npos) << note->error;
  EXPECT_NE(note->error.find("worlds.json"), std::string::npos) << note->error;
  EXPECT_EQ(launchtest::contents(folder / "worlds.json"), "[1, 2]");
}

TEST(LauncherStateFile, SalvageWhoseCopyFailsCarriesNoCopy) {
  launchtest::TempFolder folder;
  block_with_folder(folder / "worlds.json.bad");
  const std::string text = object({{"schema", "1"}, {"accounts", "12"}});
  const LoadedState loaded = load_text(folder, text);
  const LoadNote::Salvaged& note = salvaged(loaded);
  EXPECT_FALSE(note.copy);
  EXPECT_EQ(note.unread.size(), 1u);
  EXPECT_EQ(launchtest::contents(folder / "worlds.json"), text);
  EXPECT_TRUE(fs::is_directory(folder / "worlds.json.bad"));
}

TEST(LauncherStateFile, FileThatCannotBeReadIsLeftAlone) {
  launchtest::TempFolder folder;
  block_with_folder(folder / "worlds.json");
  const LoadedState loaded = LauncherState::load(folder.path());
  const auto* note = std::get_if<LoadNote::Unreadable>(&loaded.note.value);
  ASSERT_NE(note, nullptr) << primitives::to_form(loaded.note);
  EXPECT_NE(note->error.find("could not read"), std::string::npos) << note->error;
  EXPECT_EQ(loaded.state, LauncherState{});
  EXPECT_TRUE(fs::is_directory(folder / "worlds.json"));
  EXPECT_FALSE(fs::exists(folder / "worlds.json.bad"));
}

TEST(LauncherStateFile, SaveMakesTheMissingFoldersAndReportsWhatBlocksIt) {
  launchtest::TempFolder folder;
  LauncherState state;
  state.last_world = "w";
  ASSERT_TRUE(state.save(folder / "a" / "b"));
  EXPECT_EQ(LauncherState::load(folder / "a" / "b").state, state);

  launchtest::write_text(folder / "file", "x");
  const auto blocked = state.save(folder / "file" / "below");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().step, "create the folder");

  block_with_folder(folder / "c" / "worlds.json");
  const auto replaced = state.save(folder / "c");
  ASSERT_FALSE(replaced);
  EXPECT_TRUE(fs::is_directory(folder / "c" / "worlds.json"));
}

TEST(LauncherStateFile, TextThatCannotBeWrittenIsASaveError) {
  launchtest::TempFolder folder;
  LauncherState state;
  state.last_world = "bad \xff byte";
  const auto saved = state.save(folder.path());
  ASSERT_FALSE(saved);
  EXPECT_FALSE(saved.error().reason.empty());
  EXPECT_FALSE(fs::exists(folder / "worlds.json"));
}

TEST(LauncherStateTake, ConvertsOrNotesAndLeavesTheTarget) {
  const ordered_json object = ordered_json::parse(
      R"({"n":5,"bad":"x","accounts":[{"world_slug":"w","username":"u"},{"username":"v"}],
          "prefs":{"w":{"era":"eor"}}})");
  std::vector<Unread> unread;
  std::uint32_t number = 9;
  take(object, "missing", number, unread);
  EXPECT_EQ(number, 9u);
  take(object, "n", number, unread);
  EXPECT_EQ(number, 5u);
  take(object, "bad", number, unread);
  EXPECT_EQ(number, 5u);
  std::vector<Account> accounts{Account{"kept", "k", std::nullopt, false, false}};
  // One element that does not read refuses the whole list.
  take(object, "accounts", accounts, unread);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].world_slug, "kept");
  std::map<std::string, WorldPrefs> prefs;
  take(object, "prefs", prefs, unread);
  EXPECT_EQ(prefs.at("w").era, "eor");
  ASSERT_EQ(unread.size(), 2u);
  EXPECT_EQ(unread[0].key, "bad");
  EXPECT_EQ(unread[1].key, "accounts");
  EXPECT_NE(unread[1].message.find("entry 2"), std::string::npos) << unread[1].message;
}

}  // namespace
}  // namespace ostrel::launch
