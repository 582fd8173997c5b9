#include <ostrel/launch/direct.hpp>
#include <ostrel/launch/world.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch {
namespace {

using primitives::EraFeatureBits;
using primitives::EraFeatures;

TEST(Emulator, ParseFoldsAsciiCaseAndKnowsEverySpelling) {
  struct Case {
    std::string_view text;
    Emulator expected;
  };
  const Case cases[] = {
      {"empyrean", Emulator::Empyrean},
      {"EMPYREAN", Emulator::Empyrean},
      {"kce", Emulator::Kce},
      {"ClassicKCE", Emulator::ClassicKce},
      {"classic kce", Emulator::ClassicKce},
      {"Classic-KCE", Emulator::ClassicKce},
      {"CLASSIC_KCE", Emulator::ClassicKce},
      {"gDl", Emulator::Gdle},
      {"GDLE", Emulator::Gdle},
      {"Merovy", Emulator::Merovy},
      {" gdle", Emulator::Unknown},
      {"", Emulator::Unknown},
      {"other", Emulator::Unknown},
      {"classickce2", Emulator::Unknown},
      {"classic  kce", Emulator::Unknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_emulator(c.text), c.expected) << c.text;
  }
}

TEST(Emulator, LabelsAndFileNamesRoundTrip) {
  const std::pair<Emulator, std::string_view> labels[] = {
      {Emulator::Empyrean, "Empyrean"},     {Emulator::Kce, "KCE"},
      {Emulator::ClassicKce, "ClassicKCE"}, {Emulator::Gdle, "GDLE"},
      {Emulator::Merovy, "Merovy"},         {Emulator::Unknown, "Unknown"},
  };
  for (const auto& [emulator, label] : labels) {
    EXPECT_EQ(emulator_label(emulator), label);
    EXPECT_EQ(read_emulator_name(emulator_name(emulator)), emulator) << label;
    EXPECT_EQ(parse_emulator(emulator_name(emulator)), emulator) << label;
  }
  EXPECT_EQ(emulator_name(Emulator::ClassicKce), "classic_kce");
  EXPECT_EQ(read_emulator_name("other"), Emulator::Unknown);
  // A file names the family exactly; spellings a player may type are not file names.
  EXPECT_EQ(read_emulator_name("GDLE"), std::nullopt);
  EXPECT_EQ(read_emulator_name("classickce"), std::nullopt);
  EXPECT_EQ(read_emulator_name(""), std::nullopt);
}

TEST(World, MakeLeavesEveryOptionalFieldAbsent) {
  const World world = World::make("a-slug", " Name ");
  EXPECT_EQ(world.slug, "a-slug");
  EXPECT_EQ(world.name, " Name ");
  EXPECT_FALSE(world.endpoint || world.era || world.wire || world.dats || world.description);
  EXPECT_FALSE(world.other_game);
  EXPECT_EQ(world.emulator, Emulator::Unknown);
}

TEST(World, CloneIsDeepAndEqual) {
  World world = World::make("s", "n");
  world.endpoint = Endpoint{"host.test", 9000};
  world.dats = WorldDats{"https://page.test/", "notes", {1, std::nullopt, 3, 4}};
  World copy = world.clone();
  EXPECT_EQ(copy, world);
  copy.dats->notes = "changed";
  copy.endpoint->port = 1;
  EXPECT_EQ(world.dats->notes, "notes");
  EXPECT_EQ(world.endpoint->port, 9000);
  EXPECT_NE(copy, world);
}

TEST(World, StatusPingRules) {
  struct Case {
    Emulator emulator;
    std::optional<std::string> wire;
    bool expected;
  };
  const Case cases[] = {
      {Emulator::Merovy, std::nullopt, false},     {Emulator::Kce, std::nullopt, false},
      {Emulator::ClassicKce, std::nullopt, false}, {Emulator::Gdle, std::nullopt, false},
      {Emulator::Unknown, "1999", false},          {Emulator::Empyrean, "1999", false},
      {Emulator::Unknown, "19990", true},          {Emulator::Unknown, std::nullopt, true},
      {Emulator::Empyrean, "modern", true},        {Emulator::Unknown, " 1999", true},
  };
  for (const Case& c : cases) {
    World world = World::make("s", "n");
    world.emulator = c.emulator;
    world.wire = c.wire;
    EXPECT_EQ(world.may_answer_status_ping(), c.expected)
        << emulator_name(c.emulator) << " " << c.wire.value_or("(none)");
  }
}

TEST(World, TakeStatusPingKeepsEraAndFeaturesAlreadyPresent) {
  EraFeatures features = EraFeatures::preset(primitives::EraId::Eor);
  features.housing = false;
  const EraFeatureBits bits = EraFeatureBits::of(features);

  World fresh = World::make("s", "n");
  fresh.pinged_policy_url = "https://old.test/policy";
  fresh.take_status_ping("  infiltration ", bits, "  https://new.test/p  ");
  EXPECT_EQ(fresh.era, "infiltration");
  EXPECT_EQ(fresh.pinged_policy_url, "https://new.test/p");
  ASSERT_TRUE(fresh.era_features);
  auto parsed = primitives::EraFeatureOverrides::parse(*fresh.era_features);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->overrides, primitives::EraFeatureOverrides::all_of(features));

  World set = World::make("s", "n");
  set.era = "eor";
  set.era_features = "housing=true";
  set.pinged_policy_url = "https://old.test/policy";
  set.take_status_ping("launch", bits, " \t ");
  EXPECT_EQ(set.era, "eor");
  EXPECT_EQ(set.era_features, "housing=true");
  EXPECT_EQ(set.pinged_policy_url, std::nullopt);
}

TEST(World, TakeStatusPingWithoutFeaturesOrEraLeavesThemAbsent) {
  World world = World::make("s", "n");
  world.take_status_ping("   ", EraFeatureBits{}, "");
  EXPECT_EQ(world.era, std::nullopt);
  EXPECT_EQ(world.era_features, std::nullopt);
  EXPECT_EQ(world.pinged_policy_url, std::nullopt);
}

TEST(World, PluginPolicyUrl) {
  struct Case {
    std::optional<std::string> pinged;
    std::optional<std::string> listed;
    std::optional<std::string_view> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "  https://list.test/policy \n", "https://list.test/policy"},
      {"https://ping.test/p", "https://list.test/p", "https://ping.test/p"},
      {"HTTPS://ping.test/p", std::nullopt, std::nullopt},
      {"https://ping.test/a b", std::nullopt, std::nullopt},
      {"https://ping.test/a\u00a0b", std::nullopt, std::nullopt},
      {"http://ping.test/p", "https://list.test/p", std::nullopt},
      {"https://", std::nullopt, "https://"},
      {"https:/", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    World world = World::make("s", "n");
    world.pinged_policy_url = c.pinged;
    world.listed_policy_url = c.listed;
    EXPECT_EQ(world.plugin_policy_url(), c.expected) << c.pinged.value_or("(none)");
  }
}

TEST(StatusUrl, AcceptsSecureAddressesAndPlainOnesToThisMachine) {
  struct Case {
    std::string_view url;
    bool expected;
  };
  const Case cases[] = {
      {"https://status.test/world.json", true},
      {"HTTPS://status.test", true},
      {"  https://status.test:8443/x?y#z  ", true},
      {"http://localhost:8080/status", true},
      {"http://LocalHost/status", true},
      {"http://127.0.0.1", true},
      {"http://127.4.5.6:99/s", true},
      {"http://[::1]:8080/s", true},
      {"http://[::1]", true},
      {"http://status.test/s", false},
      {"http://128.0.0.1/s", false},
      {"http://127.0.0/s", false},
      {"http://127.0.0.1.5/s", false},
      {"http://127.0.0.256/s", false},
      {"http://localhost.test/s", false},
      {"http://[::2]:80/s", false},
      {"https://user@status.test/s", false},
      {"http://user@localhost/s", false},
      {"https:///path", false},
      {"https://?q", false},
      {"ftp://status.test/", false},
      {"status.test", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(direct::is_status_url(c.url), c.expected) << c.url;
  }
}

}  // namespace
}  // namespace ostrel::launch
