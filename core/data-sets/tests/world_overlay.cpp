#include <ostrel/data-sets/world_overlay.hpp>

#include <ostrel/data-sets/log_targets.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

namespace datasets_test {
namespace {

namespace world_overlay = ostrel::data_sets::world_overlay;
using ostrel::data_sets::BaseCheck;
using ostrel::data_sets::Keeper;
using ostrel::data_sets::Refusal;
using ostrel::data_sets::log_targets::kWorldOverlay;
using Level = ostrel::primitives::log::Level;
using Capture = ostrel::primitives::log::Capture;
using dat::ModernDat;

// The first four bytes of the key's SHA-256 digest in hex.
std::string suffix(std::string_view key) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
  const dat::Digest digest = sha256(std::span(bytes, key.size()));
  return hex_of(std::span(digest).first(4));
}

TEST(WorldFolderName, KeysOfAllowedCharactersAreTheirOwnNames) {
  const std::string allowed48 = std::string(40, 'a') + "-B0c9-Z-";
  ASSERT_EQ(allowed48.size(), 48U);
  const std::string long49(49, 'b');
  struct Case {
    std::string key;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {allowed48, allowed48},
      {long49, std::string(48, 'b') + "-" + suffix(long49)},
      {"com1", "com1-" + suffix("com1")},
      {"COM", "COM"},
      {"COM12", "COM12"},
      {"Lpt9", "Lpt9-" + suffix("Lpt9")},
      {"cOn", "cOn-" + suffix("cOn")},
      {"aux", "aux-" + suffix("aux")},
      {"NULL", "NULL"},
      {"play.example.org:9000", "play_example_org_9000-" + suffix("play.example.org:9000")},
      {"127.0.0.1:7304", "127_0_0_1_7304-" + suffix("127.0.0.1:7304")},
      {"w\xC3\xB6rld", "w_rld-" + suffix("w\xC3\xB6rld")},
      {"", "-" + suffix("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(world_overlay::world_folder_name(c.key), c.folder);
  }
}

TEST(FolderName, KeepsLettersDigitsDashesAndDotsOfTheHost) {
  EXPECT_EQ(world_overlay::folder_name("play.example-1.org", 9000), "play.example-1.org-9000");
  EXPECT_EQ(world_overlay::folder_name("a b/c", 7304), "a_b_c-7304");
  EXPECT_EQ(world_overlay::folder_name("h\xC3\xB4te", 1), "h_te-1");
  EXPECT_EQ(world_overlay::folder_name("../up", 2), ".._up-2");
}

TEST(AddressFolder, OnlyAConnectingRunWithACacheHasARoot) {
  dattest::TempFolder temp;
  const client_config::Config config = connecting("example.org", 9000);
  {
    CacheDir cache(temp.path());
    EXPECT_EQ(world_overlay::address_key(config), "example.org:9000");
    EXPECT_EQ(world_overlay::address_folder(config), temp.path() / "overlays" / "example.org-9000");
    client_config::Config named = config;
    named.overlay_dat_dir = temp.path() / "mine";
    EXPECT_EQ(world_overlay::address_folder(named), std::nullopt);
    client_config::Config offline = config;
    offline.connect = false;
    EXPECT_EQ(world_overlay::address_folder(offline), std::nullopt);
    EXPECT_EQ(world_overlay::address_folder(quiet_config()), std::nullopt);
  }
  CacheDir none(std::nullopt);
  EXPECT_EQ(world_overlay::address_folder(config), std::nullopt);
}

TEST(LastWorld, TheFirstLineWithoutItsCarriageReturns) {
  dattest::TempFolder temp;
  struct Case {
    std::string name;
    std::optional<std::string> text;
    std::optional<std::string> world;
  };
  const std::vector<Case> cases = {
      {"plain", "alpha\n", "alpha"},     {"two returns", "alpha\r\r\nbeta\n", "alpha"},
      {"no line end", "alpha", "alpha"}, {"empty first line", "\nbeta\n", std::nullopt},
      {"empty", "", std::nullopt},       {"missing", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = temp.sub(c.name);
    if (c.text) {
      write_text(root / "world.txt", *c.text);
    }
    EXPECT_EQ(world_overlay::last_world(root), c.world);
  }
}

TEST(RememberWorld, WritesOnlyWhenWorldTxtNamesAnotherWorld) {
  dattest::TempFolder temp;
  const fs::path root = temp.path() / "overlays" / "host-1";
  ASSERT_TRUE(world_overlay::remember_world(root, "alpha").has_value());
  EXPECT_EQ(file_bytes(root / "world.txt"), dattest::bytes_of("alpha\n"));
  write_text(root / "world.txt", "alpha\r\n");
  ASSERT_TRUE(world_overlay::remember_world(root, "alpha").has_value());
  EXPECT_EQ(file_bytes(root / "world.txt"), dattest::bytes_of("alpha\r\n"));
  ASSERT_TRUE(world_overlay::remember_world(root, "beta").has_value());
  EXPECT_EQ(file_bytes(root / "world.txt"), dattest::bytes_of("beta\n"));
}

struct Data {
  dattest::TempFolder temp;
  fs::path folder = temp.sub("data");
  Data() {
    write_modern(folder, kEndOfRetail, {{0x06000001, pattern(40, 1)}, {0x06000002, pattern(40, 2)}},
                 {{0xA9B4FFFF, pattern(30, 3)}});
  }
  dat::RetailDatStore store() const { return open_modern(folder); }
};

TEST(AdoptSingleWorld, MovesAnOverlayLyingInTheRootIntoItsWorldsFolder) {
  Data data;
  const fs::path root = data.temp.sub("root");
  make_overlay(overlay_at(root), data.store(), ModernDat::Portal, "alpha",
               {{0x06000001, pattern(10, 9)}});
  make_overlay(overlay_at(root), data.store(), ModernDat::Cell, "alpha");
  const Bytes portal = file_bytes(root / "overlay_portal.dat");
  const fs::path world = root / world_overlay::world_folder_name("alpha");
  write_text(world / "overlay_cell.dat", "already here");

  Capture capture;
  EXPECT_EQ(world_overlay::adopt_single_world(root), "alpha");
  EXPECT_EQ(file_bytes(world / "overlay_portal.dat"), portal);
  EXPECT_FALSE(fs::exists(root / "overlay_portal.dat"));
  EXPECT_TRUE(fs::exists(root / "overlay_cell.dat"));
  EXPECT_EQ(file_bytes(world / "overlay_cell.dat"), dattest::bytes_of("already here"));
  EXPECT_EQ(
      lines_at(capture, Level::Info, kWorldOverlay),
      std::vector<std::string>{"the world's overlay " + (root / "overlay_portal.dat").string() +
                               " is now " + (world / "overlay_portal.dat").string()});
  EXPECT_EQ(
      lines_at(capture, Level::Warn, kWorldOverlay),
      std::vector<std::string>{(root / "overlay_cell.dat").string() +
                               " is left where it is: " + world.string() + " already holds one"});
  EXPECT_EQ(file_bytes(root / "world.txt"), dattest::bytes_of("alpha\n"));

  // A root that holds no overlay adopts nothing.
  EXPECT_EQ(world_overlay::adopt_single_world(data.temp.sub("bare")), std::nullopt);
}

TEST(AdoptSingleWorld, KeepsTheWorldThatWorldTxtAlreadyNames) {
  Data data;
  const fs::path root = data.temp.sub("root");
  make_overlay(overlay_at(root), data.store(), ModernDat::Portal, "alpha");
  write_text(root / "world.txt", "beta\n");
  EXPECT_EQ(world_overlay::adopt_single_world(root), "alpha");
  EXPECT_TRUE(fs::exists(root / world_overlay::world_folder_name("alpha") / "overlay_portal.dat"));
  EXPECT_EQ(world_overlay::last_world(root), "beta");
}

TEST(OverlayDir, TheNamedFolderOrTheWorldsFolderUnderTheRoot) {
  Data data;
  CacheDir cache(data.temp.path() / "cache");
  client_config::Config config = connecting("example.org", 9000);
  const fs::path root = data.temp.path() / "cache" / "overlays" / "example.org-9000";
  EXPECT_EQ(world_overlay::overlay_dir(config),
            root / world_overlay::world_folder_name("example.org:9000"));
  write_text(root / "world.txt", "beta\n");
  EXPECT_EQ(world_overlay::overlay_dir(config), root / world_overlay::world_folder_name("beta"));

  // With a named folder nothing of the root is read, moved or noted.
  make_overlay(overlay_at(root), data.store(), ModernDat::Portal, "gamma");
  fs::remove(root / "world.txt");
  config.overlay_dat_dir = data.temp.path() / "mine";
  EXPECT_EQ(world_overlay::overlay_dir(config), data.temp.path() / "mine");
  EXPECT_TRUE(fs::exists(root / "overlay_portal.dat"));
  EXPECT_FALSE(fs::exists(root / "world.txt"));
  EXPECT_EQ(world_overlay::overlay_dir(quiet_config()), std::nullopt);
}

TEST(Folder, AFolderHoldingBaseFilesKeepsNoOverlay) {
  Data data;
  client_config::Config config = quiet_config();
  config.overlay_dat_dir = data.folder;
  Capture capture;
  EXPECT_FALSE(world_overlay::folder(config).has_value());
  EXPECT_EQ(lines_at(capture, Level::Warn, kWorldOverlay),
            std::vector<std::string>{"no world overlay is kept: " + data.folder.string() +
                                     " holds base data files and is not an overlay folder"});
  EXPECT_EQ(world_overlay::start_world(config), std::nullopt);

  const fs::path mine = data.temp.sub("mine");
  make_overlay(overlay_at(mine), data.store(), ModernDat::Cell, "alpha");
  config.overlay_dat_dir = mine;
  EXPECT_EQ(world_overlay::start_world(config), "alpha");
  EXPECT_EQ(world_overlay::keeper_of(config), Keeper::Player);
  EXPECT_EQ(world_overlay::keeper_of(quiet_config()), Keeper::Client);
}

TEST(Blocklist, ReadsTheFileBesideThePreferences) {
  dattest::TempFolder temp;
  client_config::Config config = quiet_config();
  config.prefs_path = temp.path() / "UserPreferences.ini";
  EXPECT_TRUE(world_overlay::blocklist(config).empty());
  write_text(temp.path() / "overlay-blocklist.txt",
             "# worlds I keep as they are\n\n  alpha  \nbeta:9000\n\t\n#gamma\n");
  EXPECT_EQ(world_overlay::blocklist(config), (std::set<std::string>{"alpha", "beta:9000"}));
}

TEST(LayFolder, LaysTheWorldsOverlayOverTheStore) {
  Data data;
  const fs::path folder = data.temp.sub("overlay");
  make_overlay(overlay_at(folder), data.store(), ModernDat::Portal, "alpha",
               {{0x06000001, pattern(12, 5)}}, {{0x06000002, 0, 7}});
  Capture capture;
  auto laid = world_overlay::lay_folder(data.store(), overlay_at(folder), {}, Keeper::Client);
  EXPECT_FALSE(laid.refusal.has_value());
  EXPECT_EQ(world_overlay::laid_world(laid.store), "alpha");
  EXPECT_EQ(*laid.store.read_portal(DataId{0x06000001}), pattern(12, 5));
  EXPECT_EQ(laid.store.read_portal(DataId{0x06000002}).error().kind, dat::DatError::Kind::NotFound);
  EXPECT_EQ(lines_at(capture, Level::Info, kWorldOverlay),
            std::vector<std::string>{"the world's overlay for \"alpha\" is read from " +
                                     folder.string()});
}

TEST(LayFolder, NoFolderOrAnEmptyOneLeavesTheStoreAsItIs) {
  Data data;
  Capture capture;
  auto none = world_overlay::lay_folder(data.store(), std::nullopt, {}, Keeper::Client);
  EXPECT_FALSE(none.refusal.has_value());
  EXPECT_FALSE(none.store.has_overlay());
  auto empty = world_overlay::lay_folder(data.store(), overlay_at(data.temp.sub("empty")), {},
                                         Keeper::Client);
  EXPECT_FALSE(empty.refusal.has_value());
  EXPECT_FALSE(empty.store.has_overlay());
  EXPECT_TRUE(lines_at(capture, Level::Warn, kWorldOverlay).empty());
  EXPECT_TRUE(lines_at(capture, Level::Info, kWorldOverlay).empty());
}

TEST(LayFolder, AnOverlayThatNamesNoWorldOrABlockedOneIsNotRead) {
  Data data;
  const fs::path nameless = data.temp.sub("nameless");
  write_container(nameless / "overlay_portal.dat", dattest::Era::Modern, 1024,
                  {{0x06000001, pattern(5, 5)}}, std::nullopt);
  Capture capture;
  auto unread = world_overlay::lay_folder(data.store(), overlay_at(nameless), {}, Keeper::Client);
  ASSERT_TRUE(unread.refusal.has_value());
  EXPECT_EQ(*unread.refusal, Refusal::of(Refusal::Kind::Unreadable));
  EXPECT_EQ(unread.refusal->message(),
            "This world's data was refused: its folder could not be read.");
  EXPECT_FALSE(unread.store.has_overlay());

  const fs::path blocked = data.temp.sub("blocked");
  make_overlay(overlay_at(blocked), data.store(), ModernDat::Portal, "alpha");
  auto refused =
      world_overlay::lay_folder(data.store(), overlay_at(blocked), {"alpha"}, Keeper::Client);
  ASSERT_TRUE(refused.refusal.has_value());
  EXPECT_EQ(*refused.refusal, Refusal::blocked("alpha"));
  EXPECT_EQ(refused.refusal->message(),
            "This world's data was refused: \"alpha\" is on your overlay blocklist.");
  EXPECT_FALSE(refused.store.has_overlay());
  EXPECT_EQ(
      lines_at(capture, Level::Warn, kWorldOverlay),
      (std::vector<std::string>{
          "the overlay in " + nameless.string() + " names no world it belongs to; it is not read",
          "the overlay in " + blocked.string() +
              " belongs to the world \"alpha\", which is on the overlay blocklist; it is not "
              "read"}));
}

TEST(LayFolder, AnotherWorldsContainerRefusesTheOverlayWithItsFolder) {
  Data data;
  const fs::path folder = data.temp.sub("mixed");
  make_overlay(overlay_at(folder), data.store(), ModernDat::Portal, "alpha");
  make_overlay(overlay_at(folder), data.store(), ModernDat::Cell, "beta");
  Capture capture;
  auto laid = world_overlay::lay_folder(data.store(), overlay_at(folder), {}, Keeper::Client);
  ASSERT_TRUE(laid.refusal.has_value());
  EXPECT_EQ(*laid.refusal, Refusal::other_world(folder, "beta"));
  EXPECT_EQ(laid.refusal->message(),
            "This world's data was refused: its folder holds another world's data (\"beta\").");
  EXPECT_FALSE(laid.store.has_overlay());
  EXPECT_EQ(lines_at(capture, Level::Warn, kWorldOverlay),
            std::vector<std::string>{"the world's overlay is refused and not read: " +
                                     (folder / "overlay_cell.dat").string() +
                                     " holds the overlay of the world \"beta\", not of \"alpha\""});
}

// Two data sets alike but for their portal files: an overlay made over the first is made
// against another portal than the second's, while its cell container fits both.
struct TwoSets {
  dattest::TempFolder temp;
  fs::path first = temp.sub("first");
  fs::path second = temp.sub("second");
  TwoSets() {
    const Records cell = {{0xA9B4FFFF, pattern(30, 3)}};
    write_modern(first, kEndOfRetail, {{0x06000001, pattern(40, 1)}}, cell);
    // Another directory, not only other bytes: the identity is the layout's.
    write_modern(second, kEndOfRetail, {{0x06000001, pattern(41, 2)}}, cell);
  }
  void overlay_over_first(const fs::path& folder, std::string_view key) const {
    const dat::RetailDatStore store = open_modern(first);
    make_overlay(overlay_at(folder), store, ModernDat::Portal, key, {{0x06000001, pattern(9, 9)}});
    make_overlay(overlay_at(folder), store, ModernDat::Cell, key, {{0xA9B4FFFF, pattern(9, 8)}});
  }
};

TEST(LayFolder, MadeAgainstOtherFilesIsThrownAwayUnderTheCacheAndRefusedInTheNamedFolder) {
  TwoSets sets;
  CacheDir cache(sets.temp.path() / "cache");
  client_config::Config cached = connecting("example.org", 9000);
  const fs::path world = sets.temp.path() / "cache" / "overlays" / "example.org-9000" /
                         world_overlay::world_folder_name("example.org:9000");
  sets.overlay_over_first(world, "example.org:9000");
  client_config::Config named = quiet_config();
  named.overlay_dat_dir = sets.temp.sub("mine");
  sets.overlay_over_first(*named.overlay_dat_dir, "alpha");
  const Bytes portal = file_bytes(*named.overlay_dat_dir / "overlay_portal.dat");
  const Bytes cell = file_bytes(*named.overlay_dat_dir / "overlay_cell.dat");

  Capture capture;
  auto thrown = world_overlay::lay_over_noting(open_modern(sets.second), cached);
  EXPECT_FALSE(thrown.refusal.has_value());
  EXPECT_FALSE(thrown.store.has_overlay());
  // All four go, the cell container made against the files in use with them.
  EXPECT_FALSE(fs::exists(world / "overlay_portal.dat"));
  EXPECT_FALSE(fs::exists(world / "overlay_cell.dat"));

  auto refused = world_overlay::lay_over_noting(open_modern(sets.second), named);
  ASSERT_TRUE(refused.refusal.has_value());
  EXPECT_EQ(*refused.refusal, Refusal::of(Refusal::Kind::OtherFiles));
  EXPECT_EQ(refused.refusal->message(),
            "This world's data was refused: it was made for other game files than yours.");
  EXPECT_FALSE(refused.store.has_overlay());
  EXPECT_EQ(file_bytes(*named.overlay_dat_dir / "overlay_portal.dat"), portal);
  EXPECT_EQ(file_bytes(*named.overlay_dat_dir / "overlay_cell.dat"), cell);

  EXPECT_EQ(lines_at(capture, Level::Warn, kWorldOverlay),
            (std::vector<std::string>{
                "the world's overlay in " + world.string() +
                    " was made against another client_portal.dat than the one in use; it is "
                    "thrown away and the world patches these files afresh",
                "the world's overlay in " + named.overlay_dat_dir->string() +
                    " was made against another client_portal.dat than the one in use; the folder "
                    "is the player's own, so nothing of it is removed or read"}));
}

TEST(DiscardOtherBases, SaysWhetherItThrewTheFolderAway) {
  TwoSets sets;
  const fs::path folder = sets.temp.sub("overlay");
  sets.overlay_over_first(folder, "alpha");
  const dat::OverlayDir dir = overlay_at(folder);
  EXPECT_EQ(world_overlay::discard_other_bases(
                dir, ostrel::data_sets::base_files_of(open_modern(sets.first)), Keeper::Client),
            BaseCheck::Matches);
  EXPECT_EQ(dir.containers().size(), 2U);
  EXPECT_EQ(world_overlay::discard_other_bases(
                dir, ostrel::data_sets::base_files_of(open_modern(sets.second)), Keeper::Client),
            BaseCheck::ThrownAway);
  EXPECT_TRUE(dir.containers().empty());
}

TEST(Refusal, TheSentencesThePlayerReads) {
  const std::vector<std::pair<Refusal, std::string>> cases = {
      {Refusal::blocked("alpha"),
       "This world's data was refused: \"alpha\" is on your overlay blocklist."},
      {Refusal::other_world("/o", "beta"),
       "This world's data was refused: its folder holds another world's data (\"beta\")."},
      {Refusal::of(Refusal::Kind::OtherFiles),
       "This world's data was refused: it was made for other game files than yours."},
      {Refusal::of(Refusal::Kind::NoFolder),
       "This world's data was refused: there is no folder to keep it in."},
      {Refusal::of(Refusal::Kind::BadRecord),
       "This world's data was refused: the server sent data that does not match it."},
      {Refusal::of(Refusal::Kind::Unreadable),
       "This world's data was refused: its folder could not be read."},
      {Refusal::of(Refusal::Kind::WorldChanged),
       "This server now hosts another world. Connect again to update its data."},
      {Refusal::not_saved(true), "This world's data update could not be saved: the disk is full."},
      {Refusal::not_saved(false), "This world's data update could not be saved."},
      {Refusal::of(Refusal::Kind::RecordTooLarge),
       "A record in this world's data update is too large."},
      {Refusal::of(Refusal::Kind::UnreadableRecord),
       "A record in this world's data update could not be read."},
  };
  for (const auto& [refusal, text] : cases) {
    EXPECT_EQ(refusal.message(), text);
  }
}

TEST(Refusal, FromTheOverlaysErrors) {
  using dat::OverlayError;
  EXPECT_EQ(Refusal::from_error(
                OverlayError::made_against("/o/overlay_portal.dat", "client_portal.dat", "a", "b")),
            Refusal::of(Refusal::Kind::OtherFiles));
  EXPECT_EQ(Refusal::from_error(OverlayError::other_world("/o/overlay_cell.dat", "beta", "alpha")),
            Refusal::other_world("/o", "beta"));
  EXPECT_EQ(Refusal::from_error(OverlayError::other_world("overlay_cell.dat", "beta", "alpha")),
            Refusal::other_world("overlay_cell.dat", "beta"));
  for (const OverlayError& error :
       {OverlayError::base_folder("/o"), OverlayError::not_overlay("/o/overlay_local.dat"),
        OverlayError::from(dat::DatError::not_found(DataId{1}))}) {
    EXPECT_EQ(Refusal::from_error(error), Refusal::of(Refusal::Kind::Unreadable));
  }
}

}  // namespace
}  // namespace datasets_test
