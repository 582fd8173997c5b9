#include <ostrel/launch/plan.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <gtest/gtest.h>

namespace ostrel::launch {
namespace {

namespace fs = std::filesystem;
using primitives::EraFeatureBits;
using primitives::EraFeatures;
using primitives::EraId;

World addressed(Emulator emulator = Emulator::Kce, std::optional<std::string> wire = {}) {
  World world = World::make("frost", "Frost Giant");
  world.endpoint = Endpoint{"frost.example", 9050};
  world.emulator = emulator;
  world.wire = std::move(wire);
  return world;
}

// The features a packed text sets, read back through the packed form's own reader.
EraFeatures unpack(const std::string& packed) {
  auto bits = EraFeatureBits::parse(packed);
  EXPECT_TRUE(bits) << packed;
  return bits ? bits->overrides().apply(EraFeatures{}) : EraFeatures{};
}

EraFeatures all_on() {
  EraFeatures features;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i) {
    features.set_at(i, true);
  }
  return features;
}

TEST(LaunchPlan, RefusalsComeInTheirOrder) {
  const World nowhere = World::make("x", "X");
  const World world = addressed();
  struct Case {
    const World& world;
    std::string_view account;
    std::optional<fs::path> dat_dir;
    LaunchError::Kind error;
  };
  const Case cases[] = {
      {nowhere, "", std::nullopt, LaunchError::Kind::NoAddress},
      {nowhere, "zed", fs::path("/d"), LaunchError::Kind::NoAddress},
      {world, " \t ", std::nullopt, LaunchError::Kind::NoAccount},
      {world, "", fs::path("/d"), LaunchError::Kind::NoAccount},
      {world, "zed", std::nullopt, LaunchError::Kind::NoDataFiles},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.account));
    const auto planned = plan(LaunchRequest{{}, c.dat_dir, {}, {}, c.world, c.account});
    ASSERT_FALSE(planned);
    EXPECT_EQ(planned.error().kind, c.error);
  }
  EXPECT_EQ(sentence(LaunchError::Kind::NoAddress), "This world has no address.");
  EXPECT_EQ(sentence(LaunchError::Kind::NoDataFiles), "Choose the data files first.");
  EXPECT_EQ(sentence(LaunchError::Kind::NoAccount), "Enter an account name.");
}

TEST(LaunchPlan, FieldsComeFromTheWorldAndTheRequest) {
  World world = addressed();
  world.status_url = "https://frost.example/status";
  world.listed_policy_url = " https://frost.example/policy.toml ";
  const LaunchRequest request{{"/p/one", "/p/two"},
                              fs::path("/games/eor"),
                              fs::path("/games/feb"),
                              fs::path("/tmp/policy.toml"),
                              world,
                              "  Zed  "};
  const auto planned = plan(request);
  ASSERT_TRUE(planned);
  EXPECT_EQ(planned->world_slug, "frost");
  EXPECT_EQ(planned->world_name, "Frost Giant");
  EXPECT_EQ(planned->host, "frost.example");
  EXPECT_EQ(planned->port, 9050);
  EXPECT_EQ(planned->account, "Zed");
  EXPECT_EQ(planned->dat_dir, fs::path("/games/eor"));
  EXPECT_EQ(planned->classic_dat_dir, fs::path("/games/feb"));
  EXPECT_EQ(planned->offered_plugins, (std::vector<fs::path>{"/p/one", "/p/two"}));
  // The world's own policy address wins over the local file.
  EXPECT_EQ(planned->plugin_policy, "https://frost.example/policy.toml");
  EXPECT_EQ(planned->world_status, "https://frost.example/status");
  EXPECT_FALSE(planned->combined_login);

  World plain = addressed();
  plain.status_url = "http://frost.example/status";
  plain.listed_policy_url = "http://frost.example/policy.toml";
  const auto local =
      plan(LaunchRequest{{}, fs::path("/d"), {}, fs::path("/tmp/p.toml"), plain, "a"});
  ASSERT_TRUE(local);
  EXPECT_EQ(local->plugin_policy, "/tmp/p.toml");
  EXPECT_FALSE(local->world_status);
  const auto none = plan(LaunchRequest{{}, fs::path("/d"), {}, {}, plain, "a"});
  EXPECT_FALSE(none->plugin_policy);
}

TEST(LaunchPlan, GdleWorldsOffTheOldLinkJoinAccountAndPassword) {
  struct Case {
    Emulator emulator;
    std::optional<std::string> wire;
    bool combined;
  };
  const Case cases[] = {
      {Emulator::Gdle, std::nullopt, true},     {Emulator::Gdle, "later", true},
      {Emulator::Gdle, "1999", false},          {Emulator::Kce, std::nullopt, false},
      {Emulator::Unknown, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire.value_or("-"));
    const World world = addressed(c.emulator, c.wire);
    const auto planned = plan(LaunchRequest{{}, fs::path("/d"), {}, {}, world, "Zed"});
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->combined_login, c.combined);
    const Login login = planned->login(secret_of("s3cr3t"));
    const std::string line = planned->redacted();
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(primitives::to_form(*planned).find("s3cr3t"), std::string::npos);
    if (c.combined) {
      EXPECT_TRUE(secret_text(login.account) == "Zed:s3cr3t");
      EXPECT_TRUE(login.password.empty());
      EXPECT_NE(line.find(" -a Zed:*** "), std::string::npos) << line;
    } else {
      EXPECT_TRUE(secret_text(login.account) == "Zed");
      EXPECT_TRUE(secret_text(login.password) == "s3cr3t");
      EXPECT_NE(line.find(" -a Zed "), std::string::npos) << line;
    }
  }
}

TEST(LaunchPlan, WorldSwitchesInTheirOrder) {
  World world = addressed(Emulator::Gdle, "1999");
  world.world_base = "classic";
  world.era = "infiltration";
  world.logon_version = "1802";
  world.world_profile = "classickce-infiltration";
  world.era_features = "chess=false";
  const WorldLaunch launch = describe(world);
  EXPECT_EQ(launch.required_kind, SetKind::Classic);
  const auto switches = launch.switches();
  ASSERT_EQ(switches.size(), 6u);
  const std::vector<std::string> names{"world-base",    "era",           "era-features",
                                       "logon-version", "world-profile", "wire"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(switches[i].first, names[i]);
  }
  EXPECT_EQ(switches[0].second, "classic");
  EXPECT_EQ(switches[5].second, "1999");

  World bare = addressed(Emulator::Kce, "later");
  bare.world_base = "";
  bare.era = "";
  bare.era_features = "  ";
  const WorldLaunch empty = describe(bare);
  EXPECT_TRUE(empty.switches().empty());
  EXPECT_EQ(empty.required_kind, SetKind::Modern);
  bare.wire = "1999x";
  EXPECT_FALSE(describe(bare).wire);
}

TEST(LaunchPlan, EraFeaturesAreTheEraDefaultsWithTheOverridesPacked) {
  struct Case {
    std::optional<std::string> era;
    std::string overrides;
    EraFeatures base;
  };
  const Case cases[] = {
      {"launch", "chess=true", EraFeatures::preset(EraId::Launch)},
      {" Infiltration ", "chess=true", EraFeatures::preset(EraId::Infiltration)},
      {"eor", "chess=true", all_on()},
      {"1999", "chess=true", all_on()},
      {std::nullopt, "chess=true", all_on()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.era.value_or("-"));
    World world = addressed();
    world.era = c.era;
    world.era_features = c.overrides;
    const std::optional<std::string> packed = describe(world).era_features;
    ASSERT_TRUE(packed);
    EXPECT_TRUE(packed->starts_with(std::to_string(primitives::kEraFeatureTableVersion) + ":"))
        << *packed;
    EraFeatures expected = c.base;
    expected.chess = true;
    EXPECT_EQ(unpack(*packed), expected);
  }
  World off = addressed();
  off.era_features = "chess=false,luminance=false";
  EraFeatures expected = all_on();
  expected.chess = false;
  expected.luminance = false;
  EXPECT_EQ(unpack(*describe(off).era_features), expected);
}

TEST(LaunchPlan, EraFeaturesThatDoNotReadAreLeftOut) {
  World world = addressed();
  world.era = "eor";
  for (const std::string_view text : {"chess", "chess=maybe", "chess=true;luminance=false"}) {
    SCOPED_TRACE(std::string(text));
    world.era_features = std::string(text);
    const auto planned = plan(LaunchRequest{{}, fs::path("/d"), {}, {}, world, "zed"});
    ASSERT_TRUE(planned);
    EXPECT_FALSE(planned->world.era_features);
    EXPECT_EQ(planned->redacted().find("--era-features"), std::string::npos);
    EXPECT_NE(planned->redacted().find("--era eor"), std::string::npos);
  }
}

TEST(LaunchPlan, ArgumentsAndTheRedactedLine) {
  World world = addressed(Emulator::Gdle);
  world.name = "Frost \"Giant\"";
  world.era = "eor";
  world.status_url = "https://frost.example/s";
  world.listed_policy_url = "https://frost.example/p";
  const LaunchRequest request{{"/plugins/my plugins", ""},
                              fs::path("/games/e o r"),
                              fs::path("/games/feb"),
                              std::nullopt,
                              world,
                              "zed"};
  const auto planned = plan(request);
  ASSERT_TRUE(planned);
  const std::vector<std::string> expected{
      "-a",
      "zed",
      "-h",
      "frost.example",
      "-p",
      "9050",
      "--dat-dir",
      "/games/e o r",
      "--classic-dat-dir",
      "/games/feb",
      "--era",
      "eor",
      "--plugin-policy",
      "https://frost.example/p",
      "--offer-plugins",
      "/plugins/my plugins",
      "--offer-plugins",
      "",
      "--world-status",
      "https://frost.example/s",
  };
  EXPECT_EQ(planned->args(), expected);
  EXPECT_EQ(planned->redacted(),
            "Frost \"Giant\" (frost.example:9050) -a zed:*** -h frost.example -p 9050 "
            "--dat-dir \"/games/e o r\" --classic-dat-dir /games/feb --era eor "
            "--plugin-policy https://frost.example/p --offer-plugins \"/plugins/my plugins\" "
            "--offer-plugins \"\" --world-status https://frost.example/s");
}

TEST(LaunchPlan, Quoting) {
  struct Case {
    std::string_view argument;
    std::string_view quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"back\\slash", "back\\slash"},
      {"new\nline", "new\nline"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quote(c.argument), c.quoted);
  }
}

}  // namespace
}  // namespace ostrel::launch
