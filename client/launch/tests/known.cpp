#include <ostrel/launch/known.hpp>

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::launch {
namespace {

using primitives::EraFeatureOverrides;
using primitives::EraFeatures;

ProductSettings test_settings() {
  return ProductSettings{
      .hub_list_url = "http://127.0.0.1:1/hub",
      .xml_list_url = "http://127.0.0.1:1/list.xml",
      .kc1999_host = "old.world.test",
      .dat_pages = {"https://a.test/", "https://b.test/", "https://c.test/", "https://d.test/"},
  };
}

constexpr std::string_view kRimbeltide = "4db379b0-587a-4775-9b7f-879e0f15ba4b";
constexpr std::string_view kSeedsow = "394c58d0-885d-466b-b17f-d7e0b96fe3e2";

TEST(Known, FindsRowsByTrimmedIdIgnoringCase) {
  ASSERT_NE(known(kRimbeltide), nullptr);
  EXPECT_EQ(known(kRimbeltide)->name, "Rimbeltide");
  const KnownWorld* upper = known("  EEA962C0-CF9F-481E-9736-0EB058ACC1D8 \t");
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->name, "Snowreap");
  EXPECT_EQ(known(std::string(kSeedsow).substr(1)), nullptr);
  EXPECT_EQ(known(std::string(kSeedsow) + "0"), nullptr);
  EXPECT_EQ(known("00000000-0000-0000-0000-000000000000"), nullptr);
  EXPECT_EQ(known(""), nullptr);
}

TEST(Known, TableRowsCarryTheirFamiliesAndFeatureSets) {
  const auto rows = known_worlds();
  ASSERT_EQ(rows.size(), 4u);
  for (const KnownWorld& row : rows) {
    EXPECT_EQ(row.id.size(), 36u);
    EXPECT_EQ(row.world_base, "modern");
    EXPECT_EQ(row.era, primitives::EraId::Infiltration);
    const EraFeatures& f = row.era_features;
    EXPECT_TRUE(f.trade && f.housing && f.apartments && f.allegiance_chat && f.chess);
    EXPECT_FALSE(f.ratings || f.luminance || f.allegiance_name || f.heritage_undead ||
                 f.heritage_zurado_spitter || f.journal);
    const bool classic = row.emulator == Emulator::ClassicKce;
    EXPECT_TRUE(classic || row.emulator == Emulator::Gdle);
    EXPECT_EQ(f.cloaks, classic) << row.name;
    EXPECT_EQ(f.trinkets, classic) << row.name;
    // 34 features are off in both sets; cloaks and trinkets besides in the GDLE one.
    const auto pairs = f.iter();
    const auto on = std::count_if(pairs.begin(), pairs.end(), [](auto p) { return p.second; });
    EXPECT_EQ(on, classic ? 38 : 36) << row.name;
    EXPECT_NE(row.note.find(row.name), std::string_view::npos);
  }
  EXPECT_EQ(rows[0].iterations, (ExpectedIterations{20044, 20011, 20011, 497}));
  EXPECT_EQ(rows[2].iterations, (ExpectedIterations{2072, 4, std::nullopt, std::nullopt}));
  EXPECT_EQ(rows[2].logon_version, "1802");
  EXPECT_EQ(rows[1].world_profile, "classickce-customgh");
}

TEST(Known, ApplyTheKnownRowKeepsTheListedNameAndAddress) {
  const ProductSettings settings = test_settings();
  World world = World::make("seedsow", "Seedsow (listed)");
  world.external_id = " 394C58D0-885d-466b-b17f-d7e0b96fe3e2 ";
  world.endpoint = Endpoint{"play.seedsow.test", 9050};
  world.ruleset = "PvE";
  world.status_url = "https://status.test/";
  world.era = "eor";
  world.emulator = Emulator::Empyrean;
  apply(world, settings);

  EXPECT_EQ(world.name, "Seedsow (listed)");
  EXPECT_EQ(world.slug, "seedsow");
  EXPECT_EQ(world.endpoint, (Endpoint{"play.seedsow.test", 9050}));
  EXPECT_EQ(world.ruleset, "PvE");
  EXPECT_EQ(world.status_url, "https://status.test/");
  EXPECT_EQ(world.emulator, Emulator::Gdle);
  EXPECT_EQ(world.era, "infiltration");
  EXPECT_EQ(world.logon_version, "1802");
  EXPECT_EQ(world.world_base, "modern");
  EXPECT_EQ(world.world_profile, "zivivovidivur");
  EXPECT_EQ(world.expected_iterations, (ExpectedIterations{2072, 4, std::nullopt, std::nullopt}));
  ASSERT_TRUE(world.dats);
  EXPECT_EQ(world.dats->page, "https://c.test/");
  EXPECT_EQ(world.dats->expected, world.expected_iterations);
  ASSERT_TRUE(world.dats->notes);
  EXPECT_TRUE(world.dats->notes->starts_with("Seedsow plays with the ZivivovIdivur"));
  EXPECT_FALSE(world.wire);

  // The features are written out in full, every one named with its value, in feature order.
  ASSERT_TRUE(world.era_features);
  auto parsed = EraFeatureOverrides::parse(*world.era_features);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->unrecognised.empty());
  EXPECT_EQ(parsed->overrides, EraFeatureOverrides::all_of(known(kSeedsow)->era_features));
  EXPECT_TRUE(world.era_features->starts_with("ratings=false,consolidated_weapon_skills=false"));
  EXPECT_NE(world.era_features->find("cloaks=false"), std::string::npos);
}

TEST(Known, ApplyRecognisesThe1999WorldByHostAndPort) {
  const ProductSettings settings = test_settings();
  World listed = World::make("old", "Old");
  listed.endpoint = Endpoint{" OLD.World.TEST ", 9110};
  apply(listed, settings);
  EXPECT_EQ(listed.emulator, Emulator::Gdle);
  EXPECT_EQ(listed.wire, "1999");
  EXPECT_EQ(listed.era, "launch");

  World other_port = World::make("old", "Old");
  other_port.endpoint = Endpoint{"old.world.test", 9111};
  apply(other_port, settings);
  EXPECT_EQ(other_port.emulator, Emulator::Unknown);
  EXPECT_FALSE(other_port.wire);
  EXPECT_FALSE(other_port.era);

  World other_host = World::make("x", "X");
  other_host.endpoint = Endpoint{"old.world.test.example", 9110};
  apply(other_host, settings);
  EXPECT_FALSE(other_host.wire);
}

TEST(Known, The1999ProtocolFormFillsOnlyAMissingEra) {
  const ProductSettings settings = test_settings();
  World plain = World::make("mine", "Mine");
  plain.wire = "1999";
  apply(plain, settings);
  EXPECT_EQ(plain.era, "launch");
  EXPECT_EQ(plain.emulator, Emulator::Unknown);

  World with_era = World::make("mine", "Mine");
  with_era.wire = "1999";
  with_era.era = "eor";
  apply(with_era, settings);
  EXPECT_EQ(with_era.era, "eor");

  World longer = World::make("mine", "Mine");
  longer.wire = "19990";
  apply(longer, settings);
  EXPECT_FALSE(longer.era);
}

TEST(Known, BuiltInWorldIsThe1999World) {
  const ProductSettings settings = test_settings();
  const BuiltInWorld built_in = BuiltInWorld::kc1999(settings);
  const World world = built_in.world(settings);
  EXPECT_EQ(world.slug, "kc1999");
  EXPECT_EQ(world.name, "KC1999");
  EXPECT_EQ(world.endpoint, (Endpoint{"old.world.test", 9110}));
  ASSERT_TRUE(world.description);
  EXPECT_TRUE(world.description->starts_with("The KC1999 project's world"));
  EXPECT_EQ(world.emulator, Emulator::Gdle);
  EXPECT_EQ(world.wire, "1999");
  EXPECT_EQ(world.era, "launch");
  EXPECT_FALSE(world.may_answer_status_ping());
  EXPECT_FALSE(world.external_id || world.dats || world.era_features);
}

TEST(Known, ProgramSettingsNameNoResolvableHost) {
  const ProductSettings program = ProductSettings::program();
  EXPECT_TRUE(program.kc1999_host.ends_with(".invalid"));
  for (const std::string& url :
       {program.hub_list_url, program.xml_list_url, program.dat_pages[0], program.dat_pages[1],
        program.dat_pages[2], program.dat_pages[3]}) {
    const std::size_t host_end = url.find('/', 8);
    EXPECT_TRUE(url.substr(0, host_end).ends_with(".invalid")) << url;
  }
  // The built-in world and the address check in apply read the same host.
  EXPECT_EQ(BuiltInWorld::kc1999(program).world(program).wire, "1999");
}

}  // namespace
}  // namespace ostrel::launch
