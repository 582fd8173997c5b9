#include "fixtures.hpp"
#include "print.hpp"

#include <ostrel/launch/state.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch {
namespace {

namespace fs = std::filesystem;

CustomWorld custom(std::string slug, std::string host = "h.example", std::uint16_t port = 9000) {
  CustomWorld world;
  world.slug = std::move(slug);
  world.name = world.slug;
  world.host = std::move(host);
  world.port = port;
  return world;
}

DatSet set_at(std::string id, fs::path path, SetKind kind, DatOrigin origin) {
  DatSet set;
  set.id = std::move(id);
  set.path = std::move(path);
  set.kind = kind;
  set.origin = std::move(origin);
  return set;
}

const DatOrigin kShared{DatOrigin::Shared{}};
const DatOrigin kUnassigned{DatOrigin::Unassigned{}};

TEST(LauncherStateOps, HostAndPortTextsOfANewWorld) {
  struct Case {
    std::string_view host;
    std::string_view port;
    std::optional<LaunchError::Kind> refusal;
    std::string_view stored_host;
    std::uint16_t stored_port;
  };
  const Case cases[] = {
      {"  myhost \t", "9000", std::nullopt, "myhost", 9000},
      {"MyHost", "+9000", std::nullopt, "MyHost", 9000},
      {"myhost", " 9000 ", std::nullopt, "myhost", 9000},
      {"myhost", "65535", std::nullopt, "myhost", 65535},
      {"myhost:9000", "9000", LaunchError::Kind::BadHost, "", 0},
      {"two words", "9000", LaunchError::Kind::BadHost, "", 0},
      {"a/b", "9000", LaunchError::Kind::BadHost, "", 0},
      {"", "9000", LaunchError::Kind::NoHost, "", 0},
      {"   ", "9000", LaunchError::Kind::NoHost, "", 0},
      // The host is checked before the port.
      {"", "0", LaunchError::Kind::NoHost, "", 0},
      {"myhost", "0", LaunchError::Kind::BadPort, "", 0},
      {"myhost", "65536", LaunchError::Kind::BadPort, "", 0},
      {"myhost", "-1", LaunchError::Kind::BadPort, "", 0},
      {"myhost", "+", LaunchError::Kind::BadPort, "", 0},
      {"myhost", "9 000", LaunchError::Kind::BadPort, "", 0},
      {"myhost", "", LaunchError::Kind::BadPort, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " / " + std::string(c.port));
    LauncherState state;
    const auto added = state.add_custom_world("World", c.host, c.port, std::nullopt, Emulator::Kce);
    if (c.refusal) {
      ASSERT_FALSE(added);
      EXPECT_EQ(added.error().kind, *c.refusal);
      EXPECT_EQ(state, LauncherState{});
      continue;
    }
    ASSERT_TRUE(added);
    ASSERT_EQ(state.worlds.size(), 1u);
    EXPECT_EQ(state.worlds[0].host, c.stored_host);
    EXPECT_EQ(state.worlds[0].port, c.stored_port);
  }
  EXPECT_EQ(sentence(LaunchError::Kind::NoHost), "Enter the world's host name or address.");
  EXPECT_EQ(sentence(LaunchError::Kind::BadHost),
            "The host cannot contain spaces, a colon or a slash.");
  EXPECT_EQ(sentence(LaunchError::Kind::BadPort), "The port must be a number from 1 to 65535.");
}

TEST(LauncherStateOps, FreeSlugCountsPastEveryNumberHandedOut) {
  LauncherState empty;
  EXPECT_EQ(empty.free_slug(), "custom-1");
  EXPECT_EQ(empty.last_custom, 1u);

  LauncherState state;
  state.worlds = {custom("custom-3"), custom("custom-x"), custom("custom-+7"), custom("listed")};
  state.last_custom = 5;
  EXPECT_EQ(state.free_slug(), "custom-8");
  EXPECT_EQ(state.last_custom, 8u);
  // Numbers are never handed out again, also after their world is gone.
  state.worlds.clear();
  EXPECT_EQ(state.free_slug(), "custom-9");
}

TEST(LauncherStateOps, FreeSlugAtTheTopTakesTheLowestNumberNoWorldUses) {
  LauncherState state;
  // A listed world can bring the top number with it.
  state.worlds = {custom("custom-4294967295"), custom("custom-1"), custom("custom-3")};
  EXPECT_EQ(state.free_slug(), "custom-2");
  EXPECT_EQ(state.last_custom, 4294967295u);
  state.worlds.push_back(custom("custom-2"));
  EXPECT_EQ(state.free_slug(), "custom-4");

  LauncherState spent;
  spent.last_custom = 4294967295u;
  spent.worlds = {custom("custom-1")};
  const std::string slug = spent.free_slug();
  EXPECT_EQ(slug, "custom-2");
  EXPECT_EQ(spent.world(slug), nullptr);
}

TEST(LauncherStateOps, AddingTheSameAddressAgainRenamesTheWorld) {
  LauncherState state;
  const auto first =
      state.add_custom_world(" First ", "Play.Example", "9000", " pk ", Emulator::Gdle);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "custom-1");
  EXPECT_EQ(state.worlds[0].name, "First");
  EXPECT_EQ(state.worlds[0].ruleset, "pk");
  state.worlds[0].wire = "later";
  state.worlds[0].status_url = "https://play.example/status";

  const auto second = state.add_custom_world("Second", "play.EXAMPLE", "9000", "  ", Emulator::Kce);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  ASSERT_EQ(state.worlds.size(), 1u);
  const CustomWorld& world = state.worlds[0];
  EXPECT_EQ(world.name, "Second");
  EXPECT_FALSE(world.ruleset);
  EXPECT_EQ(world.emulator, Emulator::Kce);
  EXPECT_EQ(world.host, "Play.Example");
  EXPECT_EQ(world.wire, "later");
  EXPECT_EQ(world.status_url, "https://play.example/status");
  EXPECT_EQ(state.last_custom, 1u);

  // Another port is another world; an empty name is the host.
  const auto third =
      state.add_custom_world(" ", "play.example", "9001", std::nullopt, Emulator::Kce);
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, "custom-2");
  EXPECT_EQ(state.worlds[1].name, "play.example");
}

TEST(LauncherStateOps, ListedWorldIsCopiedWithItsSlugWhenFree) {
  World listed = World::make("frost", "Frost");
  listed.endpoint = Endpoint{" frost.example ", 9050};
  listed.ruleset = "pve";
  listed.emulator = Emulator::Merovy;
  listed.status_url = "https://frost.example/s";
  listed.wire = "later";
  listed.description = "not copied";

  LauncherState state;
  const auto slug = state.add_listed_world(listed);
  ASSERT_TRUE(slug);
  EXPECT_EQ(*slug, "frost");
  const CustomWorld& world = state.worlds.at(0);
  EXPECT_EQ(world, (CustomWorld{"frost", "Frost", "frost.example", 9050, std::string("pve"),
                                Emulator::Merovy, std::string("https://frost.example/s"), false,
                                std::string("later")}));
  EXPECT_EQ(state.last_custom, 0u);

  // The same address again changes nothing.
  World again = listed;
  again.slug = "other";
  again.endpoint->host = "FROST.example";
  EXPECT_EQ(state.add_listed_world(again), "frost");
  EXPECT_EQ(state.worlds.size(), 1u);

  // A slug in use, or none, takes a generated one.
  World taken = World::make("frost", "Frost Two");
  taken.endpoint = Endpoint{"frost2.example", 9050};
  EXPECT_EQ(state.add_listed_world(taken), "custom-1");
  World unnamed = World::make("", "Nameless");
  unnamed.endpoint = Endpoint{"n.example", 9050};
  EXPECT_EQ(state.add_listed_world(unnamed), "custom-2");

  World nowhere = World::make("nowhere", "Nowhere");
  EXPECT_EQ(state.add_listed_world(nowhere).error().kind, LaunchError::Kind::NoHost);
  nowhere.endpoint = Endpoint{"n.example", 0};
  EXPECT_EQ(state.add_listed_world(nowhere).error().kind, LaunchError::Kind::BadPort);
  nowhere.endpoint = Endpoint{"n example", 1};
  EXPECT_EQ(state.add_listed_world(nowhere).error().kind, LaunchError::Kind::BadHost);
  EXPECT_EQ(state.worlds.size(), 3u);
}

TEST(LauncherStateOps, EditsForgetTheProtocolFormOnlyForANewAddress) {
  struct Case {
    std::string_view name;
    std::string_view host;
    std::string_view port;
    bool keeps_wire;
    std::string_view stored_name;
  };
  const Case cases[] = {
      {"Renamed", "h.example", "9000", true, "Renamed"},
      {"Renamed", "H.EXAMPLE", "9000", true, "Renamed"},
      {"", "h.example", "9000", true, "h.example"},
      {"Moved", "other.example", "9000", false, "Moved"},
      {"Moved", "h.example", "9001", false, "Moved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + std::string(c.port));
    LauncherState state;
    CustomWorld world = custom("custom-1");
    world.wire = "1999";
    world.ruleset = "pk";
    world.imported = true;
    state.worlds.push_back(world);
    ASSERT_EQ(state.edit_custom_world("custom-1", c.name, c.host, c.port), true);
    const CustomWorld& edited = state.worlds[0];
    EXPECT_EQ(edited.wire.has_value(), c.keeps_wire);
    EXPECT_EQ(edited.name, c.stored_name);
    EXPECT_EQ(edited.host, c.host);
    EXPECT_EQ(edited.ruleset, "pk");
    EXPECT_TRUE(edited.imported);
  }
  LauncherState state;
  state.worlds.push_back(custom("custom-1"));
  EXPECT_EQ(state.edit_custom_world("custom-9", "X", "h", "1"), false);
  EXPECT_EQ(state.edit_custom_world("custom-1", "X", "h:1", "1").error().kind,
            LaunchError::Kind::BadHost);
  EXPECT_EQ(state.edit_custom_world("custom-1", "X", "h", "0").error().kind,
            LaunchError::Kind::BadPort);
  EXPECT_EQ(state.worlds[0], custom("custom-1"));
}

TEST(LauncherStateOps, RemovalTakesTheWorldsAccountsAndPreferences) {
  LauncherState state;
  state.worlds = {custom("custom-1"), custom("custom-2", "b.example")};
  state.accounts = {Account{"custom-1", "a", std::nullopt, true, false},
                    Account{"custom-2", "b", std::nullopt, false, false},
                    Account{"custom-1", "c", std::nullopt, false, false}};
  state.world_prefs["custom-1"].era = "eor";
  state.world_prefs["custom-2"].era = "launch";
  state.last_world = "custom-1";
  state.dat_sets.push_back(
      set_at("mine", "/d", SetKind::Modern, DatOrigin{DatOrigin::World{"custom-1"}}));

  state.remove_custom_world("custom-1");
  ASSERT_EQ(state.worlds.size(), 1u);
  EXPECT_EQ(state.worlds[0].slug, "custom-2");
  ASSERT_EQ(state.accounts.size(), 1u);
  EXPECT_EQ(state.accounts[0].username, "b");
  EXPECT_FALSE(state.world_prefs.contains("custom-1"));
  EXPECT_TRUE(state.world_prefs.contains("custom-2"));
  EXPECT_FALSE(state.last_world);
  EXPECT_EQ(state.dat_sets.size(), 1u);

  state.last_world = "custom-2";
  state.remove_custom_world("custom-3");
  EXPECT_EQ(state.last_world, "custom-2");
}

TEST(LauncherStateOps, MovesSwapNeighboursAndStopAtTheEnds) {
  LauncherState state;
  state.worlds = {custom("a"), custom("b"), custom("c")};
  const auto order = [&] {
    std::string out;
    for (const CustomWorld& world : state.worlds) {
      out += world.slug;
    }
    return out;
  };
  using D = LauncherState::Direction;
  EXPECT_FALSE(state.move_world("a", D::Up));
  EXPECT_FALSE(state.move_world("c", D::Down));
  EXPECT_FALSE(state.move_world("x", D::Up));
  EXPECT_EQ(order(), "abc");
  EXPECT_TRUE(state.move_world("c", D::Up));
  EXPECT_EQ(order(), "acb");
  EXPECT_TRUE(state.move_world("a", D::Down));
  EXPECT_EQ(order(), "cab");
}

TEST(LauncherStateOps, AccountUpsertMatchesTheNameInAnyCase) {
  LauncherState state;
  state.upsert_account(Account{"w", "Zed", std::string("main"), false, true});
  state.upsert_account(Account{"other", "zed", std::nullopt, false, false});
  // The same world and name in other letters: replaced, label kept.
  state.upsert_account(Account{"w", "ZED", std::nullopt, true, false});
  ASSERT_EQ(state.accounts.size(), 2u);
  EXPECT_EQ(state.accounts[0], (Account{"w", "ZED", std::string("main"), true, false}));
  ASSERT_NE(state.account("w", "zEd"), nullptr);
  EXPECT_EQ(state.account("w", "zEd")->username, "ZED");
  EXPECT_EQ(state.account("W", "zed"), nullptr);
  state.upsert_account(Account{"w", "zed", std::string("alt"), true, false});
  EXPECT_EQ(state.accounts[0].label, "alt");
  // Only ASCII letters fold.
  state.upsert_account(Account{"w", "ÉVE", std::nullopt, false, false});
  state.upsert_account(Account{"w", "éve", std::nullopt, false, false});
  EXPECT_EQ(state.accounts.size(), 4u);
}

TEST(LauncherStateOps, LaunchesErasAndWiresAreRemembered) {
  LauncherState state;
  state.worlds.push_back(custom("mine"));
  state.remember_launch("listed", "Zed", 1234);
  EXPECT_EQ(state.world_prefs.at("listed").account, "Zed");
  EXPECT_EQ(state.world_prefs.at("listed").last_played, 1234u);
  EXPECT_EQ(state.last_world, "listed");

  EXPECT_FALSE(state.remembered_era("mine"));
  EXPECT_TRUE(state.remember_era("mine", "infiltration"));
  EXPECT_FALSE(state.remember_era("mine", "infiltration"));
  EXPECT_TRUE(state.remember_era("mine", "eor"));
  EXPECT_EQ(state.remembered_era("mine"), "eor");
  EXPECT_EQ(state.world_prefs.at("listed").account, "Zed");

  EXPECT_TRUE(state.remember_wire("mine", "1999"));
  EXPECT_FALSE(state.remember_wire("mine", "1999"));
  EXPECT_TRUE(state.remember_wire("mine", "later"));
  EXPECT_EQ(state.world("mine")->wire, "later");
  // Listed worlds carry no protocol form of their own.
  EXPECT_FALSE(state.remember_wire("listed", "1999"));
}

TEST(LauncherStateOps, SharedSetsAreAdoptedByFolder) {
  LauncherState state;
  state.dat_sets = {
      set_at("old", "/games/eor/", SetKind::Modern, kShared),
      set_at("second", "/games/second", SetKind::Modern, kShared),
      set_at("feb", "/games/eor", SetKind::Classic, kShared),
      set_at("mine", "/games/mine", SetKind::Modern, DatOrigin{DatOrigin::World{"w"}}),
  };
  EXPECT_EQ(state.shared_set()->id, "old");
  EXPECT_EQ(state.default_set(SetKind::Classic)->id, "feb");
  EXPECT_EQ(state.default_set(SetKind::Original), nullptr);

  // The same folder written with a trailing and a doubled separator is the same folder.
  state.adopt_default_set(set_at("new", "/games//./eor", SetKind::Modern, kUnassigned));
  ASSERT_EQ(state.dat_sets.size(), 4u);
  EXPECT_EQ(state.dat_sets[0].id, "second");
  EXPECT_EQ(state.dat_sets[0].origin, kUnassigned);
  EXPECT_EQ(state.dat_sets[1].id, "feb");
  EXPECT_EQ(state.dat_sets[1].origin, kShared);
  EXPECT_EQ(state.dat_sets[2].origin, (DatOrigin{DatOrigin::World{"w"}}));
  EXPECT_EQ(state.dat_sets[3].id, "new");
  EXPECT_EQ(state.dat_sets[3].origin, kShared);
  EXPECT_EQ(state.shared_set()->id, "new");
}

TEST(LauncherStateOps, CustomWorldBecomesAWorldWithTheBuiltInKnowledge) {
  CustomWorld mine = custom("custom-1", "mine.example", 9000);
  mine.ruleset = "pk";
  mine.emulator = Emulator::Gdle;
  mine.status_url = "http://elsewhere.example/status";
  mine.wire = "later";
  const World world = mine.to_world(launchtest::test_settings());
  EXPECT_EQ(world.slug, "custom-1");
  EXPECT_EQ(world.endpoint, (Endpoint{"mine.example", 9000}));
  EXPECT_EQ(world.ruleset, "pk");
  EXPECT_EQ(world.emulator, Emulator::Gdle);
  EXPECT_FALSE(world.status_url);
  EXPECT_EQ(world.wire, "later");
  EXPECT_FALSE(world.era);

  mine.status_url = "https://mine.example/status";
  EXPECT_EQ(mine.to_world(launchtest::test_settings()).status_url, "https://mine.example/status");

  // At the 1999 world's address the world is that world.
  const World old =
      custom("custom-2", "OLD.world.test", 9110).to_world(launchtest::test_settings());
  EXPECT_EQ(old.wire, "1999");
  EXPECT_EQ(old.emulator, Emulator::Gdle);
  EXPECT_EQ(old.era, "launch");
}

}  // namespace
}  // namespace ostrel::launch
