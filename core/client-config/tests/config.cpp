#include <ostrel/client-config/command_line.hpp>
#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/preferences.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/rules/world.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.hpp"

namespace ostrel::client_config {
namespace {

using Args = std::vector<std::string>;

TEST(Config, Defaults) {
  const Config c;
  EXPECT_EQ(c.port, 7304);
  EXPECT_EQ(c.outport, 0);
  EXPECT_EQ(c.retail.debug, 0xFFFFF1F7U);
  EXPECT_TRUE(c.retail.rodat);
  EXPECT_EQ(c.retail.migration_url, "");
  EXPECT_EQ(c.size, (Size{800, 600}));
  EXPECT_EQ(c.resolution, (1024U << 16) | 768U);
  EXPECT_EQ(c.camera_stiffness, 0.45F);
  EXPECT_EQ(c.camera_adjustment_speed, 40.0F);
  EXPECT_TRUE(c.camera_align_to_slope);
  EXPECT_EQ(c.mouse_look_sensitivity, 0.25F);
  EXPECT_EQ(c.logon_version, "1802");
  EXPECT_EQ(c.landblock, primitives::LandblockId{0xA9B4});
  EXPECT_EQ(c.land_radius, 15U);
  EXPECT_EQ(c.scenery_radius, 1U);
  EXPECT_TRUE(c.connect && c.console && c.ui && c.sound && c.world && c.character && c.bulk_patch &&
              c.plugins_enabled && c.cell_statics && c.mesh_collision);
  EXPECT_FALSE(c.headless || c.enter_world || c.front_door || c.wire_1999 || c.log_file);
  EXPECT_EQ(c.world_rules, primitives::WorldRules{});
  EXPECT_TRUE(c.era_features.is_empty());
}

TEST(Config, AccountNameAndWindowTitle) {
  struct Case {
    std::string account;
    std::string password;
    std::string name;
    std::string title;
  };
  const std::vector<Case> cases{
      {"Hero:Secret", "", "hero", "Ostrel | Hero"},
      {"Hero:Secret", "pw", "hero:secret", "Ostrel | Hero:Secret"},
      {"  Hero  ", "", "  hero  ", "Ostrel | Hero"},
      {"", "", "", "Ostrel"},
      {":only-password", "", "", "Ostrel"},
  };
  for (const auto& c : cases) {
    Config config;
    ASSERT_TRUE(evaluate(config, "account", c.account));
    config.vg_password = c.password;
    EXPECT_EQ(config.account_name(), c.name) << c.account;
    EXPECT_EQ(config.window_title_for("Ostrel"), c.title) << c.account;
  }
}

TEST(Config, PortsAndRequiredLogin) {
  struct Case {
    std::int32_t port;
    std::int32_t outport;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> ports;
  };
  const std::vector<Case> cases{
      {7304, 0, std::pair<std::uint16_t, std::uint16_t>{7304, 0}},
      {1, 65535, std::pair<std::uint16_t, std::uint16_t>{1, 65535}},
      {65535, 70000, std::pair<std::uint16_t, std::uint16_t>{65535, 0}},
      {0, 0, std::nullopt},
      {70000, 0, std::nullopt},
      {-1, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    Config config;
    config.port = c.port;
    config.outport = c.outport;
    const auto ports = config.connect_ports();
    if (c.ports) {
      ASSERT_TRUE(ports) << c.port;
      EXPECT_EQ(*ports, *c.ports);
    } else {
      ASSERT_FALSE(ports) << c.port;
      EXPECT_EQ(ports.error(), "Server port must be between 1 and 65535");
    }
  }
  Config config;
  EXPECT_EQ(config.require_account_and_host().error(), "You must specify an account name");
  config.host = "127.0.0.1";
  EXPECT_EQ(config.require_account_and_host().error(), "You must specify an account name");
  config.host.clear();
  config.account_key = "hero";
  EXPECT_EQ(config.require_account_and_host().error(), "You must specify a host name");
  config.host = "127.0.0.1";
  EXPECT_TRUE(config.require_account_and_host());
}

TEST(Config, SceneSettings) {
  Config config;
  ASSERT_TRUE(parse_args(
      config, Args{"--start-cell", "0x7D640105", "--land-radius", "20", "--scenery-radius", "3",
                   "--no-cell-statics", "--time-of-day", "0.5", "--no-character"}));
  config.camera_stiffness = 0.7F;
  config.invert_mouse_look_y = true;
  config.render.field_of_view = 75.0F;
  const auto scene = config.scene_config();
  EXPECT_EQ(scene.landblock, primitives::LandblockId{0x7D64});
  EXPECT_EQ(scene.start_cell, primitives::CellId{0x7D640105});
  EXPECT_FALSE(scene.cell_statics);
  EXPECT_TRUE(scene.mesh_collision);
  EXPECT_EQ(scene.land_radius, 20U);
  EXPECT_EQ(scene.scenery_radius, 3U);
  EXPECT_EQ(scene.render.field_of_view, 75.0F);
  EXPECT_EQ(scene.camera_height, 45.0F);
  EXPECT_FALSE(scene.character);
  EXPECT_EQ(scene.time_of_day, 0.5F);
  EXPECT_EQ(scene.camera, (CameraPreferences{true, 0.7F, 40.0F}));
  EXPECT_EQ(scene.mouse_look, (MouseLookPreferences{0.25F, 0.0F, true, false}));
  EXPECT_TRUE(scene.world_fog && scene.particles && scene.material_translucency &&
              scene.release_interiors && scene.object_state_draw && scene.indoor_viewpoint_gate &&
              scene.lod_object_guard && scene.object_identity_cache);

  struct Budget {
    Args args;
    std::optional<std::chrono::milliseconds> stream;
    std::optional<std::chrono::milliseconds> identity;
  };
  using std::chrono::milliseconds;
  const std::vector<Budget> budgets{
      {{}, std::nullopt, std::nullopt},
      {{"-h", "127.0.0.1"}, milliseconds(4), milliseconds(3)},
      {{"-a", "hero"}, milliseconds(4), milliseconds(3)},
      {{"-a", "hero", "--no-connect"}, std::nullopt, std::nullopt},
      {{"-a", "hero", "--stream-budget-ms", "0", "--object-identity-ms", "9"},
       std::nullopt,
       milliseconds(9)},
      {{"--stream-budget-ms", "7"}, milliseconds(7), std::nullopt},
  };
  for (const auto& b : budgets) {
    Config run;
    ASSERT_TRUE(parse_args(run, b.args));
    const auto budget_scene = run.scene_config();
    EXPECT_EQ(budget_scene.stream_budget, b.stream) << b.args.size();
    EXPECT_EQ(budget_scene.object_identity_budget, b.identity) << b.args.size();
  }
}

TEST(Config, PrintedFormHidesSecrets) {
  Config config;
  ASSERT_TRUE(parse_args(config, Args{"-a", "hero:hunter2", "-v", "swordfish", "-z", "zone-t",
                                      "-glsticketdirect", "gls-t", "-h", "127.0.0.1"}));
  const auto form = primitives::to_form(config);
  for (const auto* secret : {"hunter2", "swordfish", "zone-t", "gls-t"}) {
    EXPECT_EQ(form.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(form.find("\"hero:<hidden>\""), std::string::npos);
  EXPECT_NE(form.find("vg_password: \"<hidden>\""), std::string::npos);
  EXPECT_NE(form.find("host: \"127.0.0.1\""), std::string::npos);
  // An error never carries the password either.
  Config other;
  const auto refused = parse_args(other, Args{"-v", "swordfish", "--frames", "swordfish"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "bad --frames value \"swordfish\"");
}

TEST(Config, CopiesAreWhole) {
  Config config;
  ASSERT_TRUE(parse_args(config, Args{"--say", "a", "--set-at", "1:a.b=c", "--plugins", "p"}));
  config.report = VisualReport{
      primitives::CellId{0xA9B40100}, std::nullopt, std::nullopt, 60.0F, 2, "Shadows=1"};
  const Config copy = config;
  EXPECT_EQ(copy, config);
  EXPECT_EQ(copy.report->settings, "Shadows=1");
  Config changed = copy;
  changed.say.push_back("b");
  EXPECT_NE(changed, config);
}

TEST(Config, TheLaunchersCommandLine) {
  configtest::TempFolder folder;
  const Args args{"-h", "127.0.0.1", "-p",     "9000", "-a", "Hero:Secret",
                  "-v", "pw",        "-rodat", "off",  "-q", "9100"};
  const auto config =
      Config::from_args_and_prefs_named_at(args, folder / "UserPreferences.ini", false);
  ASSERT_TRUE(config) << config.error().display();
  EXPECT_EQ(config->host, "127.0.0.1");
  EXPECT_EQ(config->port, 9000);
  EXPECT_EQ(config->account, "Hero:Secret");
  EXPECT_EQ(config->account_key, "hero:secret");
  EXPECT_EQ(config->vg_password, "pw");
  EXPECT_FALSE(config->retail.rodat);
  EXPECT_EQ(config->connect_ports(), (std::pair<std::uint16_t, std::uint16_t>{9000, 9100}));
  EXPECT_EQ(config->account_name(), "hero:secret");
  EXPECT_TRUE(config->require_account_and_host());
}

// Readers standing in for the layers above that own the place, proof and report texts.
TextReaders test_readers() {
  TextReaders readers;
  readers.explore = [](std::string_view text) -> std::expected<ExploreRequest, std::string> {
    if (text.empty()) {
      return ExploreRequest{};
    }
    if (text == "here") {
      return ExploreRequest{ExplorePlace{primitives::LandblockId{0x1234}, 1, 2, 3, 0, -0.15F}};
    }
    return std::unexpected(std::string("\"") + std::string(text) + "\" is not a place.");
  };
  readers.nav_proof = [](std::string_view text) -> std::expected<ProofSpec, std::string> {
    if (text == "0x01020100,0x01020105,nosmite") {
      return ProofSpec{primitives::CellId{0x01020100}, primitives::CellId{0x01020105}, false, true,
                       false};
    }
    return std::unexpected(std::string("no cell to start in"));
  };
  readers.report = [](std::string_view text) -> std::expected<VisualReport, std::string> {
    // The test's own report lines: "velmir report 1 <cell hex> <landblock hex> <settings>".
    if (text.find("velmir report 1") != 0) {
      return std::unexpected(std::string("not a report line"));
    }
    VisualReport report;
    const auto rest = text.substr(16);
    const auto space = rest.find(' ');
    const auto cell = rest.substr(0, space);
    if (cell != "-") {
      report.cell = primitives::CellId{*hex_id(cell)};
    } else {
      report.landblock = primitives::LandblockId{0x7D64};
    }
    report.field_of_view = 70.0F;
    report.aspect = 2;
    report.game_time = primitives::ServerTime{1234.5};
    if (space != std::string_view::npos) {
      report.settings = std::string(rest.substr(space + 1));
    }
    return report;
  };
  return readers;
}

TEST(Config, SeamReadersAreUsed) {
  const auto readers = test_readers();
  Config config;
  ASSERT_TRUE(parse_args(
      config, Args{"--explore", "here", "--nav-proof", "0x01020100,0x01020105,nosmite"}, readers));
  ASSERT_TRUE(config.explore && config.explore->place);
  EXPECT_EQ(config.explore->place->landblock, primitives::LandblockId{0x1234});
  EXPECT_FALSE(config.connect);
  EXPECT_FALSE(config.character);
  ASSERT_TRUE(config.nav_proof);
  EXPECT_EQ(config.nav_proof->goal, primitives::CellId{0x01020105});
  EXPECT_FALSE(config.nav_proof->smite);

  Config refused;
  const auto error = parse_args(refused, Args{"--explore", "there", "--nav-proof", "x"}, readers);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error(), "--explore: \"there\" is not a place.");
  const auto proof = parse_args(refused, Args{"--nav-proof", "x"}, readers);
  EXPECT_EQ(proof.error(), "--nav-proof: no cell to start in");
}

TEST(Config, ReportFromTextAndFromAFile) {
  const auto readers = test_readers();
  Config config;
  ASSERT_TRUE(parse_args(config,
                         Args{"--set-at", "5:a.b=c", "--report",
                              "velmir report 1 0xA9B40105 Shadows=2, Fidelity.FogDensity = 80 ,"
                              "Lamps=1,Bloom=3,junk"},
                         readers));
  EXPECT_EQ(config.landblock, primitives::LandblockId{0xA9B4});
  EXPECT_EQ(config.start_cell, primitives::CellId{0xA9B40105});
  EXPECT_EQ(config.game_time, primitives::ServerTime{1234.5});
  EXPECT_EQ(config.render.field_of_view, 70.0F);
  EXPECT_EQ(config.render.aspect_ratio, 2U);
  ASSERT_TRUE(config.report);
  // The report's entries come first: the unknown names, then all 25 fidelity keys.
  ASSERT_EQ(config.set_at.size(), 1U + 25U + 1U);
  EXPECT_EQ(config.set_at[0].frame, 1U);
  EXPECT_EQ(config.set_at[0].text, "Fidelity.Bloom=3");
  std::vector<std::string> expected;
  for (const auto key : kFidelityKeys) {
    std::string value = "0";
    if (key == "Fidelity.Shadows") {
      value = "2";
    } else if (key == "Fidelity.FogDensity") {
      value = "80";
    }
    expected.push_back(std::string(key) + "=" + value);
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(config.set_at[1 + i].text, expected[i]);
    EXPECT_EQ(config.set_at[1 + i].frame, 1U);
  }
  EXPECT_EQ(config.set_at.back().frame, 5U);
  EXPECT_EQ(config.set_at.back().text, "a.b=c");

  // From a file: the first line holding the heading; a landblock alone is its cell 1, which
  // is not an interior cell.
  configtest::TempFolder folder;
  configtest::write_bytes(folder / "report.txt",
                          "notes first\r\nvelmir report 1 -\r\nvelmir report 1 0x01010101\r\n");
  Config from_file;
  ASSERT_TRUE(parse_args(from_file, Args{"--report", (folder / "report.txt").string()}, readers));
  EXPECT_EQ(from_file.landblock, primitives::LandblockId{0x7D64});
  EXPECT_FALSE(from_file.start_cell);
  EXPECT_TRUE(from_file.set_at.empty());

  Config refused;
  EXPECT_EQ(parse_args(refused, Args{"--report", "no heading here"}, readers).error(),
            "--report: not a report line");
}

TEST(Config, EveryLongOption) {
  configtest::TempFolder folder;
  const auto prefs = folder / "named.ini";
  configtest::write_bytes(prefs, "[Log]\nLevel=trace\n[Display]\nFullScreen=1\n");
  const Args args{"--headless",
                  "--frames",
                  "300",
                  "--capture",
                  "shot.png",
                  "--frame-times",
                  "times.csv",
                  "--no-console",
                  "--crash-test",
                  "--dat-dir",
                  "/data",
                  "--classic-dat-dir",
                  "/classic",
                  "--overlay-dat-dir",
                  "/overlay",
                  "--world-base",
                  "modern",
                  "--set-at",
                  "2:Render.X=1",
                  "--capture-at",
                  "3:c.png",
                  "--action-at",
                  "4:5",
                  "--perf-capture-at",
                  "6:7",
                  "--era",
                  "infiltration",
                  "--era-features",
                  std::string(primitives::kEraFeatureNames[2]) + "=true",
                  "--logon-version",
                  "1802b",
                  "--world-profile",
                  std::string(rules::world_profiles().front().name),
                  "--wire",
                  "later",
                  "--prefs",
                  prefs.string(),
                  "--landblock",
                  "A9B4",
                  "--start-cell",
                  "0xA9B40102",
                  "--nav-proof",
                  "0x01020100,0x01020105,nosmite",
                  "--nav-store",
                  "store",
                  "--nav-published",
                  "published",
                  "--world-status",
                  "status",
                  "--nav-prep",
                  "x;y",
                  "--no-cell-statics",
                  "--no-mesh-collision",
                  "--land-radius",
                  "12",
                  "--scenery-radius",
                  "4",
                  "--stream-budget-ms",
                  "8",
                  "--hitch-ms",
                  "33.5",
                  "--object-identity-ms",
                  "2",
                  "--no-world",
                  "--no-character",
                  "--time-of-day",
                  "0.25",
                  "--report",
                  "velmir report 1 0xA9B40102",
                  "--explore",
                  "here",
                  "--size",
                  "1280x720",
                  "--connect",
                  "--linger",
                  "12",
                  "--cast",
                  "77",
                  "--say",
                  "hello",
                  "--use",
                  "0x50000001",
                  "--simulated-time",
                  "--no-plugins",
                  "--plugins",
                  "a.so",
                  "--offer-plugins",
                  "b.so",
                  "--plugin-dev",
                  "--plugin-policy",
                  "open",
                  "--ui",
                  "--no-ui",
                  "--front-door",
                  "--no-sound",
                  "--no-bulk-patch",
                  "--log",
                  "debug",
                  "--log-file",
                  "--log-spans",
                  "--enter-world"};
  std::size_t long_options = 0;
  for (const auto& arg : args) {
    if (arg.starts_with("--") && resolve(arg)) {
      ++long_options;
    }
  }
  // Every long option but two that would conflict with the others given.
  EXPECT_EQ(long_options, kLongOptionCount - 2);
  const auto built =
      Config::from_args_and_prefs_named_at(args, folder / "other.ini", false, test_readers());
  ASSERT_TRUE(built) << built.error().display();
  const auto& c = *built;
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.frames, 300U);
  EXPECT_EQ(c.capture, "shot.png");
  EXPECT_EQ(c.frame_times, "times.csv");
  EXPECT_FALSE(c.console);
  EXPECT_EQ(c.dat_dir, "/data");
  EXPECT_EQ(c.classic_dat_dir, std::filesystem::path("/classic"));
  EXPECT_EQ(c.overlay_dat_dir, std::filesystem::path("/overlay"));
  EXPECT_EQ(c.world_base, WorldBase::Modern);
  EXPECT_EQ(c.capture_at.size(), 1U);
  EXPECT_EQ(c.action_at.size(), 1U);
  EXPECT_EQ(c.perf_capture_at.size(), 1U);
  EXPECT_EQ(c.era, primitives::EraId(primitives::EraId::Infiltration));
  EXPECT_EQ(c.era_features.values[2], true);
  EXPECT_EQ(c.logon_version, "1802b");
  EXPECT_EQ(c.world_rules, rules::profile_rules(rules::world_profiles().front().name).value());
  EXPECT_FALSE(c.wire_1999);
  // The named file was read even though the run is headless; the option wins over its level.
  EXPECT_EQ(c.prefs_path, prefs);
  EXPECT_TRUE(c.full_screen);
  EXPECT_EQ(c.log, "debug");
  EXPECT_EQ(c.landblock, primitives::LandblockId{0xA9B4});
  EXPECT_EQ(c.start_cell, primitives::CellId{0xA9B40102});
  ASSERT_TRUE(c.nav_proof);
  EXPECT_EQ(c.nav_store, "store");
  EXPECT_EQ(c.nav_published, "published");
  EXPECT_EQ(c.world_status, "status");
  EXPECT_EQ(c.nav_prep, (std::vector<std::string>{"x", "y"}));
  EXPECT_FALSE(c.cell_statics);
  EXPECT_FALSE(c.mesh_collision);
  EXPECT_EQ(c.land_radius, 12U);
  EXPECT_EQ(c.scenery_radius, 4U);
  EXPECT_EQ(c.stream_budget_ms, 8U);
  EXPECT_EQ(c.hitch_ms, 33.5F);
  EXPECT_EQ(c.object_identity_ms, 2U);
  EXPECT_FALSE(c.world);
  EXPECT_FALSE(c.character);
  EXPECT_EQ(c.time_of_day, 0.25F);
  ASSERT_TRUE(c.report);
  ASSERT_TRUE(c.explore && c.explore->place);
  EXPECT_EQ(c.size, (Size{1280, 720}));
  // --enter-world comes last and connects again after --explore.
  EXPECT_TRUE(c.connect);
  EXPECT_TRUE(c.enter_world);
  EXPECT_EQ(c.linger, 12.0);
  EXPECT_EQ(c.cast, 77U);
  EXPECT_EQ(c.say, std::vector<std::string>{"hello"});
  EXPECT_EQ(c.use_targets, std::vector<std::string>{"0x50000001"});
  EXPECT_TRUE(c.simulated_time);
  EXPECT_FALSE(c.plugins_enabled);
  EXPECT_EQ(c.plugins, std::vector<std::filesystem::path>{"a.so"});
  EXPECT_EQ(c.offer_plugins, std::vector<std::filesystem::path>{"b.so"});
  EXPECT_TRUE(c.plugin_dev);
  EXPECT_EQ(c.plugin_policy, "open");
  EXPECT_FALSE(c.ui);
  EXPECT_TRUE(c.front_door);
  EXPECT_FALSE(c.sound);
  EXPECT_FALSE(c.bulk_patch);
  EXPECT_TRUE(c.log_file);
  EXPECT_TRUE(c.log_spans);
}

}  // namespace
}  // namespace ostrel::client_config
