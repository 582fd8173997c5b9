#include <ostrel/client-config/command_line.hpp>
#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/rules/world.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::client_config {
namespace {

using Args = std::vector<std::string>;

struct Row {
  Args args;
  // The error the pass answers; empty: none.
  std::string error;
  std::function<void(const Config&)> check = nullptr;
};

Config run(const Row& row, std::string* error) {
  Config config;
  const auto result = parse_args(config, row.args);
  *error = result ? std::string() : result.error();
  return config;
}

void check_rows(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    std::string joined;
    for (const auto& arg : row.args) {
      joined += "[" + arg + "] ";
    }
    SCOPED_TRACE(joined);
    std::string error;
    const auto config = run(row, &error);
    EXPECT_EQ(error, row.error);
    if (row.check) {
      row.check(config);
    }
  }
}

TEST(CommandLine, TablesHoldEveryOptionOnce) {
  EXPECT_EQ(kLongOptions.size(), 62U);
  EXPECT_EQ(kClassicSwitches.size(), 16U);
  for (const auto& row : kLongOptions) {
    EXPECT_EQ(row.letter, 0) << row.name;
    ASSERT_TRUE(resolve("--" + std::string(row.name))) << row.name;
    EXPECT_EQ(resolve("--" + std::string(row.name))->row, &row);
    // Every long option is handled by the evaluator, never answered "unhandled".
    Config config;
    const auto applied = evaluate_rebuild(config, row.name, "");
    if (!applied) {
      EXPECT_EQ(applied.error().find("unhandled switch"), std::string::npos) << applied.error();
    }
  }
  for (const auto& row : kClassicSwitches) {
    // Appended in place: "-" + a string makes g++ 12 at -O3 see an overlapping copy.
    ASSERT_TRUE(resolve(std::string("-").append(row.name))) << row.name;
    Config config;
    const auto applied = evaluate(config, row.name, "");
    if (!applied) {
      EXPECT_EQ(applied.error().find("unhandled switch"), std::string::npos) << applied.error();
    }
  }
  Config config;
  EXPECT_EQ(evaluate_rebuild(config, "bogus", std::nullopt).error(), "unhandled switch bogus");
  EXPECT_EQ(evaluate(config, "bogus", std::nullopt).error(), "unhandled switch bogus");
}

TEST(CommandLine, RecognisesSpellings) {
  struct Case {
    std::string argument;
    std::optional<OptionFamily> family;
    std::string_view name;
  };
  const std::vector<Case> cases{
      {"--headless", OptionFamily::Long, "headless"},
      {"--HEADLESS", OptionFamily::Long, "headless"},
      {"//headless", OptionFamily::Long, "headless"},
      {"-/headless", OptionFamily::Long, "headless"},
      {"-headless", std::nullopt, ""},
      {"headless", std::nullopt, ""},
      {"-a", OptionFamily::Classic, "account"},
      {"/a", OptionFamily::Classic, "account"},
      {"-A", std::nullopt, ""},  // letters match exactly
      {"-ACCOUNT", OptionFamily::Classic, "account"},
      {"/account", OptionFamily::Classic, "account"},
      {"-v", OptionFamily::Classic, "vgpassword"},
      {"/v", OptionFamily::Classic, "vgpassword"},
      {"-VGPASSWORD", OptionFamily::Classic, "vgpassword"},
      {"--prefs", OptionFamily::Long, "prefs"},
      {"-prefs", OptionFamily::Classic, "prefs"},
      {"--a", std::nullopt, ""},
      {"-", std::nullopt, ""},
      {"--", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const auto resolved = resolve(c.argument);
    ASSERT_EQ(resolved.has_value(), c.family.has_value());
    if (resolved) {
      EXPECT_EQ(resolved->family, *c.family);
      EXPECT_EQ(resolved->row->name, c.name);
    }
  }
  EXPECT_TRUE(is_switch("-x"));
  EXPECT_TRUE(is_switch("/x"));
  EXPECT_FALSE(is_switch("x"));
  EXPECT_FALSE(is_switch(""));
  EXPECT_EQ(strip_one("--x"), "-x");
  EXPECT_EQ(strip_one("x"), "x");
  // A one-character text matches a letter first, then a name.
  const std::array<OptionRow, 2> rows{{{"b", 0, ValueKind::None}, {"other", 'b', ValueKind::None}}};
  EXPECT_EQ(find(rows, "b"), &rows[1]);
  EXPECT_EQ(find(rows, "B"), &rows[0]);
  EXPECT_EQ(find(rows, "OTHER"), &rows[1]);
  EXPECT_EQ(find(rows, "c"), nullptr);
}

TEST(CommandLine, SecretSwitchesInEverySpelling) {
  for (const std::string argument :
       {"-v", "/v", "-VGPASSWORD", "/account", "-a", "-zoneticket", "/z", "-glsticketdirect"}) {
    const auto resolved = resolve(argument);
    ASSERT_TRUE(resolved) << argument;
    EXPECT_TRUE(hides_value(*resolved)) << argument;
  }
  for (const std::string argument : {"-h", "-port", "--log", "-glsticket"}) {
    EXPECT_FALSE(hides_value(*resolve(argument))) << argument;
  }
  const Args args{"-a", "name:secret", "-h", "host", "/v", "pw", "--say", "-v", "-z", "ticket"};
  EXPECT_EQ(secret_value_positions(args), (std::vector<std::size_t>{1, 5, 9}));
}

TEST(CommandLine, LongOptionsApplyAndRefuse) {
  const std::vector<Row> rows{
      {{"--headless"}, "", [](const Config& c) { EXPECT_TRUE(c.headless); }},
      {{"--frames", "120"}, "", [](const Config& c) { EXPECT_EQ(c.frames, 120U); }},
      {{"--frames", "+18446744073709551615"},
       "",
       [](const Config& c) { EXPECT_EQ(c.frames, 18446744073709551615ULL); }},
      {{"--frames", "18446744073709551616"}, "bad --frames value \"18446744073709551616\""},
      {{"--frames", "-1"}, "bad --frames value \"-1\""},
      {{"--frames", " 5"}, "bad --frames value \" 5\""},
      {{"--frames", "5\t"}, "bad --frames value \"5\\t\""},
      {{"--capture", "out.png"}, "", [](const Config& c) { EXPECT_EQ(c.capture, "out.png"); }},
      {{"--frame-times", "t.csv"}, "", [](const Config& c) { EXPECT_EQ(c.frame_times, "t.csv"); }},
      {{"--no-console"}, "", [](const Config& c) { EXPECT_FALSE(c.console); }},
      {{"--crash-test"}, "", [](const Config& c) { EXPECT_EQ(c, Config{}); }},
      {{"--dat-dir", "-odd"}, "", [](const Config& c) { EXPECT_EQ(c.dat_dir, "-odd"); }},
      {{"--classic-dat-dir", "/c"},
       "",
       [](const Config& c) { EXPECT_EQ(c.classic_dat_dir, std::filesystem::path("/c")); }},
      {{"--overlay-dat-dir", "/o"},
       "",
       [](const Config& c) { EXPECT_EQ(c.overlay_dat_dir, std::filesystem::path("/o")); }},
      {{"--world-base", " Classic "},
       "",
       [](const Config& c) { EXPECT_EQ(c.world_base, WorldBase::Classic); }},
      {{"--world-base", "MODERN"},
       "",
       [](const Config& c) { EXPECT_EQ(c.world_base, WorldBase::Modern); }},
      {{"--world-base", "old"}, "unknown --world-base \"old\" (modern or classic)"},
      {{"--set-at", " 10 :Fidelity.Shadows=1"},
       "",
       [](const Config& c) {
         ASSERT_EQ(c.set_at.size(), 1U);
         EXPECT_EQ(c.set_at[0].frame, 10U);
         EXPECT_EQ(c.set_at[0].text, "Fidelity.Shadows=1");
       }},
      {{"--set-at", "10:Fidelity.Shadows"},
       "bad --set-at value \"10:Fidelity.Shadows\": expected <frame>:<Section.Name>=<value>"},
      {{"--set-at", "x:a.b=1"},
       "bad --set-at value \"x:a.b=1\": expected <frame>:<Section.Name>=<value>"},
      {{"--capture-at", "5:a:b.png"},
       "",
       [](const Config& c) {
         ASSERT_EQ(c.capture_at.size(), 1U);
         EXPECT_EQ(c.capture_at[0], (std::pair<std::uint64_t, std::string>{5, "a:b.png"}));
       }},
      {{"--capture-at", "5:"}, "bad --capture-at value \"5:\": expected <frame>:<path>"},
      {{"--action-at", " 3 : 7 "},
       "",
       [](const Config& c) {
         ASSERT_EQ(c.action_at.size(), 1U);
         EXPECT_EQ(c.action_at[0].frame, 3U);
         EXPECT_EQ(c.action_at[0].action, 7U);
       }},
      {{"--action-at", "3:NoSuchAction"},
       "bad --action-at value \"3:NoSuchAction\": expected <frame>:<ActionName>"},
      {{"--perf-capture-at", "100 : 30"},
       "",
       [](const Config& c) {
         ASSERT_EQ(c.perf_capture_at.size(), 1U);
         EXPECT_EQ(c.perf_capture_at[0].frame, 100U);
         EXPECT_EQ(c.perf_capture_at[0].frames, 30U);
       }},
      {{"--perf-capture-at", "100:0"},
       "bad --perf-capture-at value \"100:0\": expected <frame>:<frames>"},
      {{"--era", " EoR "},
       "",
       [](const Config& c) { EXPECT_EQ(c.era, primitives::EraId(primitives::EraId::Eor)); }},
      {{"--era", "1999"}, "unknown --era \"1999\""},
      {{"--logon-version", " 1900 "},
       "",
       [](const Config& c) { EXPECT_EQ(c.logon_version, "1900"); }},
      {{"--logon-version", "a b"}, "bad --logon-version \"a b\""},
      {{"--logon-version", std::string(65, 'v')},
       "bad --logon-version \"" + std::string(65, 'v') + "\""},
      {{"--logon-version", std::string(64, 'v')},
       "",
       [](const Config& c) { EXPECT_EQ(c.logon_version, std::string(64, 'v')); }},
      {{"--wire", " 1999 "}, "", [](const Config& c) { EXPECT_TRUE(c.wire_1999); }},
      {{"--wire", "1999", "--wire", "later"},
       "",
       [](const Config& c) { EXPECT_FALSE(c.wire_1999); }},
      {{"--wire", "Later"}, "bad --wire \"Later\""},
      {{"--prefs", "p.ini"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.prefs_path, "p.ini");
         EXPECT_TRUE(c.prefs_named);
       }},
      {{"--landblock", "7D64"},
       "",
       [](const Config& c) { EXPECT_EQ(c.landblock, primitives::LandblockId{0x7D64}); }},
      {{"--landblock", "0x10000"}, "bad --landblock value \"0x10000\""},
      {{"--landblock", "-1"}, "bad --landblock value \"-1\""},
      {{"--start-cell", "0xA9B40100"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.start_cell, primitives::CellId{0xA9B40100});
         EXPECT_EQ(c.landblock, primitives::LandblockId{0xA9B4});
       }},
      {{"--start-cell", "0x0101013F"},
       "",
       [](const Config& c) { EXPECT_EQ(c.landblock, primitives::LandblockId{0x0101}); }},
      {{"--start-cell", "0xA9B40031"},
       "--start-cell wants an interior cell (0xXXXX01xx and up), not \"0xA9B40031\""},
      {{"--start-cell", "cell"}, "bad --start-cell value \"cell\""},
      {{"--landblock", "7D64", "--start-cell", "0xA9B40100"},
       "--start-cell 0xA9B40100 is not in --landblock 0x7D64"},
      {{"--start-cell", "0x7D640100", "--landblock", "7d64"},
       "",
       [](const Config& c) { EXPECT_EQ(c.start_cell, primitives::CellId{0x7D640100}); }},
      {{"--nav-store", "s"}, "", [](const Config& c) { EXPECT_EQ(c.nav_store, "s"); }},
      {{"--nav-published", "p"}, "", [](const Config& c) { EXPECT_EQ(c.nav_published, "p"); }},
      {{"--world-status", "http://127.0.0.1/"},
       "",
       [](const Config& c) { EXPECT_EQ(c.world_status, "http://127.0.0.1/"); }},
      {{"--nav-prep", " a ; ;b;; c "},
       "",
       [](const Config& c) { EXPECT_EQ(c.nav_prep, (std::vector<std::string>{"a", "b", "c"})); }},
      {{"--nav-prep", "a", "--nav-prep", "b"},
       "",
       [](const Config& c) { EXPECT_EQ(c.nav_prep, std::vector<std::string>{"b"}); }},
      {{"--no-cell-statics", "--no-mesh-collision"},
       "",
       [](const Config& c) {
         EXPECT_FALSE(c.cell_statics);
         EXPECT_FALSE(c.mesh_collision);
       }},
      {{"--land-radius", "40"}, "", [](const Config& c) { EXPECT_EQ(c.land_radius, 25U); }},
      {{"--land-radius", "7"}, "", [](const Config& c) { EXPECT_EQ(c.land_radius, 7U); }},
      {{"--land-radius", "4294967296"}, "bad --land-radius value \"4294967296\""},
      {{"--scenery-radius", "99"}, "", [](const Config& c) { EXPECT_EQ(c.scenery_radius, 15U); }},
      {{"--scenery-radius", "x"}, "bad --scenery-radius value \"x\""},
      {{"--stream-budget-ms", "0"}, "", [](const Config& c) { EXPECT_EQ(c.stream_budget_ms, 0U); }},
      {{"--stream-budget-ms", "4294967295"},
       "",
       [](const Config& c) { EXPECT_EQ(c.stream_budget_ms, 4294967295U); }},
      {{"--stream-budget-ms", "1.5"}, "bad --stream-budget-ms value \"1.5\""},
      {{"--object-identity-ms", "+3"},
       "",
       [](const Config& c) { EXPECT_EQ(c.object_identity_ms, 3U); }},
      {{"--object-identity-ms", ""}, "--object-identity-ms requires a value"},
      {{"--hitch-ms", "0"}, "", [](const Config& c) { EXPECT_EQ(c.hitch_ms, 0.0F); }},
      {{"--hitch-ms", "2.5e1"}, "", [](const Config& c) { EXPECT_EQ(c.hitch_ms, 25.0F); }},
      {{"--hitch-ms", "-1"}, "bad --hitch-ms value \"-1\""},
      {{"--hitch-ms", "inf"}, "bad --hitch-ms value \"inf\""},
      {{"--hitch-ms", "nan"}, "bad --hitch-ms value \"nan\""},
      {{"--no-world", "--no-character"},
       "",
       [](const Config& c) {
         EXPECT_FALSE(c.world);
         EXPECT_FALSE(c.character);
       }},
      {{"--time-of-day", "0"}, "", [](const Config& c) { EXPECT_EQ(c.time_of_day, 0.0F); }},
      {{"--time-of-day", "0.75"}, "", [](const Config& c) { EXPECT_EQ(c.time_of_day, 0.75F); }},
      {{"--time-of-day", "1"}, "--time-of-day is a fraction of the day in [0, 1), not 1"},
      {{"--time-of-day", "-0.5"}, "--time-of-day is a fraction of the day in [0, 1), not -0.5"},
      {{"--time-of-day", "noon"}, "bad --time-of-day value \"noon\""},
      {{"--size", "1024x768"}, "", [](const Config& c) { EXPECT_EQ(c.size, (Size{1024, 768})); }},
      {{"--size", "1024X768"}, "bad --size value \"1024X768\": WxH"},
      {{"--size", "0x768"}, "bad --size value \"0x768\": WxH"},
      {{"--size", "1024"}, "bad --size value \"1024\": WxH"},
      {{"--connect"}, "", [](const Config& c) { EXPECT_TRUE(c.connect); }},
      {{"--no-connect"}, "", [](const Config& c) { EXPECT_FALSE(c.connect); }},
      {{"--no-connect", "--connect"}, "", [](const Config& c) { EXPECT_TRUE(c.connect); }},
      {{"--enter-world"},
       "",
       [](const Config& c) {
         EXPECT_TRUE(c.enter_world);
         EXPECT_TRUE(c.connect);
       }},
      {{"--enter-world", "--no-connect"}, "--enter-world cannot be used with --no-connect"},
      {{"--real-time", "--simulated-time"}, "--real-time cannot be used with --simulated-time"},
      {{"--simulated-time"}, "", [](const Config& c) { EXPECT_TRUE(c.simulated_time); }},
      {{"--real-time"}, "", [](const Config& c) { EXPECT_TRUE(c.real_time); }},
      {{"--linger", "1e9"}, "", [](const Config& c) { EXPECT_EQ(c.linger, 3600.0); }},
      {{"--linger", "-2"}, "", [](const Config& c) { EXPECT_EQ(c.linger, 0.0); }},
      {{"--linger", "nan"}, "", [](const Config& c) { EXPECT_EQ(c.linger, 0.0); }},
      {{"--linger", "2.5"}, "", [](const Config& c) { EXPECT_EQ(c.linger, 2.5); }},
      {{"--linger", "0x10"}, "bad --linger value \"0x10\""},
      {{"--linger", "soon"}, "bad --linger value \"soon\""},
      {{"--cast", "1234"}, "", [](const Config& c) { EXPECT_EQ(c.cast, 1234U); }},
      {{"--cast", "12a"}, "bad --cast value \"12a\""},
      {{"--say", "hello", "--say", "-dash"},
       "",
       [](const Config& c) { EXPECT_EQ(c.say, (std::vector<std::string>{"hello", "-dash"})); }},
      {{"--use", "0x10", "--use", "closest", "--use", "logout", "--use", "0x+ff"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.use_targets, (std::vector<std::string>{"0x10", "closest", "logout", "0x+ff"}));
       }},
      {{"--use", "0X10"}, "--use takes an object id (0x...), closest or logout, not \"0X10\""},
      {{"--use", "0x100000000"},
       "--use takes an object id (0x...), closest or logout, not \"0x100000000\""},
      {{"--use", "Closest"},
       "--use takes an object id (0x...), closest or logout, not \"Closest\""},
      {{"--no-plugins", "--plugin-dev", "--plugin-policy", "strict"},
       "",
       [](const Config& c) {
         EXPECT_FALSE(c.plugins_enabled);
         EXPECT_TRUE(c.plugin_dev);
         EXPECT_EQ(c.plugin_policy, "strict");
       }},
      {{"--plugins", "a.so", "--plugins", "b.so", "--plugins", "a.so"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.plugins, (std::vector<std::filesystem::path>{"a.so", "b.so"}));
       }},
      {{"--offer-plugins", "a.so", "--offer-plugins", "a.so"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.offer_plugins, std::vector<std::filesystem::path>{"a.so"});
       }},
      {{"--no-ui"}, "", [](const Config& c) { EXPECT_FALSE(c.ui); }},
      {{"--no-ui", "--ui"}, "", [](const Config& c) { EXPECT_TRUE(c.ui); }},
      {{"--front-door", "--no-sound", "--no-bulk-patch"},
       "",
       [](const Config& c) {
         EXPECT_TRUE(c.front_door);
         EXPECT_FALSE(c.sound);
         EXPECT_FALSE(c.bulk_patch);
       }},
      {{"--log", "ostrel=debug", "--log-file", "--log-spans"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.log, "ostrel=debug");
         EXPECT_TRUE(c.log_file);
         EXPECT_TRUE(c.log_spans);
       }},
  };
  check_rows(rows);
}

TEST(CommandLine, ValuesAndErrorsOfThePass) {
  const std::vector<Row> rows{
      // A required value missing at the end, or given as an empty argument.
      {{"--frames"}, "--frames requires a value"},
      {{"--frames", "", "--headless"},
       "--frames requires a value",
       [](const Config& c) {
         EXPECT_FALSE(c.frames);
         EXPECT_TRUE(c.headless);
       }},
      // The first error only; every valid option around it applies.
      {{"--cast", "1", "--framez", "bare", "--frames", "x", "--no-sound"},
       "Unrecognized command line argument: --framez",
       [](const Config& c) {
         EXPECT_EQ(c.cast, 1U);
         EXPECT_FALSE(c.sound);
         EXPECT_FALSE(c.frames);
       }},
      {{"bare", "--headless"},
       "Unrecognized command line argument: bare",
       [](const Config& c) { EXPECT_TRUE(c.headless); }},
      {{"-headless", "--no-ui"},
       "Unrecognized command line argument: -headless",
       [](const Config& c) { EXPECT_FALSE(c.ui); }},
      {{"", "", "--headless"}, "", [](const Config& c) { EXPECT_TRUE(c.headless); }},
      // A refused value leaves its field as it was.
      {{"--land-radius", "9", "--land-radius", "x"},
       "bad --land-radius value \"x\"",
       [](const Config& c) { EXPECT_EQ(c.land_radius, 9U); }},
      // The optional value of --explore.
      {{"--explore", "--headless"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.explore, ExploreRequest{});
         EXPECT_TRUE(c.headless);
         EXPECT_FALSE(c.character);
         EXPECT_FALSE(c.connect);
       }},
      {{"--explore", "", "--headless"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.explore, ExploreRequest{});
         EXPECT_TRUE(c.headless);
       }},
      {{"--explore"}, "", [](const Config& c) { EXPECT_TRUE(c.explore); }},
      {{"--explore", "0xA9B40100 [10 10 10] 1 0 0 0"},
       "--explore: this program reads no place texts",
       [](const Config& c) {
         EXPECT_FALSE(c.explore);
         EXPECT_TRUE(c.connect);
         EXPECT_TRUE(c.character);
       }},
      {{"--nav-proof", "0xA9B40100"}, "--nav-proof: this program reads no navigation proof texts"},
      {{"--report", "velmir report 1 cell=0xA9B40100"},
       "--report: this program reads no report texts"},
  };
  check_rows(rows);
}

TEST(CommandLine, ClassicSwitches) {
  const std::vector<Row> rows{
      {{"-a", "Name:Secret", "-h", "127.0.0.1", "-p", "9000"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.account, "Name:Secret");
         EXPECT_EQ(c.account_key, "name:secret");
         EXPECT_EQ(c.host, "127.0.0.1");
         EXPECT_EQ(c.port, 9000);
       }},
      {{"-port", "0x1CC8"}, "", [](const Config& c) { EXPECT_EQ(c.port, 7368); }},
      {{"-port", "abc"}, "", [](const Config& c) { EXPECT_EQ(c.port, 0); }},
      {{"-port", "  010x"}, "", [](const Config& c) { EXPECT_EQ(c.port, 8); }},
      {{"-outport", "0"}, "Client port must be between 1 and 65535\n"},
      {{"-outport", "65536"}, "Client port must be between 1 and 65535\n"},
      {{"-q", "9001"}, "", [](const Config& c) { EXPECT_EQ(c.outport, 9001); }},
      {{"-debug", "0x10"}, "", [](const Config& c) { EXPECT_EQ(c.retail.debug, 16U); }},
      {{"-debug", "none"}, "bad -debug value \"none\""},
      {{"-language", "English"},
       "",
       [](const Config& c) { EXPECT_EQ(c.retail.language, "English"); }},
      {{"-prefs", "/tmp/p.ini"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.prefs_path, "/tmp/p.ini");
         EXPECT_TRUE(c.prefs_named);
       }},
      {{"-rodat"}, "", [](const Config& c) { EXPECT_TRUE(c.retail.rodat); }},
      {{"-rodat", "off"}, "", [](const Config& c) { EXPECT_FALSE(c.retail.rodat); }},
      {{"-rodat", ""}, "", [](const Config& c) { EXPECT_TRUE(c.retail.rodat); }},
      {{"-rodat", "-usemem"},
       "",
       [](const Config& c) {
         EXPECT_TRUE(c.retail.rodat);
         EXPECT_TRUE(c.retail.usemem);
       }},
      {{"-u", "user", "-r", "new", "-z", "zt", "-glsticketdirect", "gt", "-glsticket", "-v", "pw"},
       "",
       [](const Config& c) {
         EXPECT_EQ(c.user, "user");
         EXPECT_EQ(c.create, "new");
         EXPECT_EQ(c.retail.zone_ticket, "zt");
         EXPECT_EQ(c.gls_ticket_direct, "gt");
         EXPECT_TRUE(c.retail.glsticket);
         EXPECT_EQ(c.vg_password, "pw");
       }},
      {{"-migrationurl"}, "", [](const Config& c) { EXPECT_EQ(c.retail.migration_url, ""); }},
      {{"-migrationurl", "http://127.0.0.1/m"},
       "",
       [](const Config& c) { EXPECT_EQ(c.retail.migration_url, "http://127.0.0.1/m"); }},
  };
  check_rows(rows);
}

TEST(CommandLine, NumberReaders) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> prefix;
    std::optional<std::uint32_t> hex;
    std::optional<std::uint32_t> decimal;
  };
  const std::vector<Case> cases{
      {"0", 0, 0, 0},
      {"42", 42, 0x42, 42},
      {"+42", 42, std::nullopt, 42},
      {"-1", 0xFFFFFFFF, std::nullopt, std::nullopt},
      {"0x1CC8", 7368, 0x1CC8, std::nullopt},
      {"0X1cc8", 7368, 0x1CC8, std::nullopt},
      {"010", 8, 0x10, 10},
      {"09", 0, 9, 9},
      {"0x", 0, std::nullopt, std::nullopt},
      {"0xg", 0, std::nullopt, std::nullopt},
      {"  12ab", 12, std::nullopt, std::nullopt},
      {"abc", std::nullopt, 0xABC, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"4294967295", 4294967295U, std::nullopt, 4294967295U},
      {"4294967296", 0xFFFFFFFF, std::nullopt, std::nullopt},
      {"99999999999999999999", 0xFFFFFFFF, std::nullopt, std::nullopt},
      {"0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF, std::nullopt},
      {"0x100000000", 0xFFFFFFFF, std::nullopt, std::nullopt},
      {"0x00000000FFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF, std::nullopt},
      {"FFFFFFFF", std::nullopt, 0xFFFFFFFF, std::nullopt},
      {"-0x10", 0xFFFFFFF0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(strtoul_prefix(c.text), c.prefix);
    EXPECT_EQ(hex_id(c.text), c.hex);
    EXPECT_EQ(decimal_u32(c.text), c.decimal);
  }
  EXPECT_EQ(decimal_u64("18446744073709551615"), 18446744073709551615ULL);
  EXPECT_EQ(decimal_u64("18446744073709551616"), std::nullopt);

  EXPECT_EQ(parse_f64("1.5"), 1.5);
  EXPECT_EQ(parse_f64("-.5"), -0.5);
  EXPECT_EQ(parse_f64("5."), 5.0);
  EXPECT_EQ(parse_f64("1e3"), 1000.0);
  EXPECT_TRUE(std::isinf(*parse_f64("-Infinity")));
  EXPECT_TRUE(std::isnan(*parse_f64("NaN")));
  for (const auto* bad : {"", " 1", "1 ", "1e", ".", "+", "0x1p3", "1,5", "e5"}) {
    EXPECT_EQ(parse_f64(bad), std::nullopt) << bad;
  }
}

TEST(CommandLine, FlagInArgvSkipsValues) {
  struct Case {
    Args args;
    std::string_view name;
    bool found;
  };
  const std::vector<Case> cases{
      {{"--dat-dir", "--headless"}, "headless", false},
      {{"--headless"}, "headless", true},
      {{"//HEADLESS"}, "headless", true},
      {{"-headless"}, "headless", false},
      {{"--explore", "--headless"}, "headless", true},
      {{"--explore", "place", "--no-console"}, "no-console", true},
      {{"--frames", "", "--crash-test"}, "crash-test", true},
      {{"-a", "--crash-test"}, "crash-test", false},
      {{"bare", "--crash-test"}, "crash-test", true},
      {{}, "headless", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rebuild_flag_in_argv(c.args, c.name), c.found) << c.name;
  }
}

TEST(CommandLine, WorldSwitches) {
  Config config;
  EXPECT_TRUE(config.apply_world_switch("era", "launch"));
  EXPECT_EQ(config.era, primitives::EraId(primitives::EraId::Launch));
  EXPECT_TRUE(config.apply_world_switch("wire", "1999"));
  EXPECT_TRUE(config.wire_1999);
  EXPECT_TRUE(config.apply_world_switch("world-base", "classic"));
  EXPECT_EQ(config.world_base, WorldBase::Classic);
  EXPECT_TRUE(config.apply_world_switch("world-status", "http://127.0.0.1:1/status"));
  EXPECT_EQ(config.world_status, "http://127.0.0.1:1/status");
  EXPECT_TRUE(config.apply_world_switch("logon-version", "1900"));
  EXPECT_EQ(config.logon_version, "1900");
  EXPECT_EQ(config.apply_world_switch("landblock", "7D64").error(),
            "--landblock is not a world switch");
  EXPECT_EQ(config.landblock, primitives::LandblockId{0xA9B4});
  EXPECT_EQ(config.apply_world_switch("era", "later").error(), "unknown --era \"later\"");
  EXPECT_EQ(config.apply_world_switch("wire", std::nullopt).error(), "bad --wire \"\"");

  const auto& profiles = rules::world_profiles();
  ASSERT_FALSE(profiles.empty());
  const auto name = profiles.front().name;
  EXPECT_TRUE(config.apply_world_switch("world-profile", name));
  EXPECT_EQ(config.world_rules, rules::profile_rules(name).value());
  const auto refused = config.apply_world_switch("world-profile", "no such profile");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "bad --world-profile: " + rules::profile_rules("no such profile").error().message());
}

TEST(CommandLine, ASessionCopyStartsFromNoWorldSwitches) {
  Config config;
  ASSERT_TRUE(
      parse_args(config, Args{"--era", "eor", "--wire", "1999", "--world-base", "classic",
                              "--world-status", "s", "--logon-version", "9", "--era-features",
                              std::string(primitives::kEraFeatureNames[0]) + "=true",
                              "--world-profile", std::string(rules::world_profiles().front().name),
                              "--land-radius", "5", "-h", "127.0.0.1"}));
  auto session = config.without_world_switches();
  EXPECT_FALSE(session.era);
  EXPECT_FALSE(session.wire_1999);
  EXPECT_FALSE(session.world_base);
  EXPECT_TRUE(session.era_features.is_empty());
  EXPECT_FALSE(session.world_status);
  EXPECT_EQ(session.logon_version, "1802");
  EXPECT_EQ(session.world_rules, primitives::WorldRules{});
  // Everything else is kept.
  EXPECT_EQ(session.land_radius, 5U);
  EXPECT_EQ(session.host, "127.0.0.1");
  // Applying the same seven switches again gives the whole configuration back.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"era", "eor"},
           {"wire", "1999"},
           {"world-base", "classic"},
           {"world-status", "s"},
           {"logon-version", "9"},
           {"era-features", std::string(primitives::kEraFeatureNames[0]) + "=true"},
           {"world-profile", std::string(rules::world_profiles().front().name)}}) {
    ASSERT_TRUE(session.apply_world_switch(name, value)) << name;
  }
  EXPECT_EQ(session, config);
}

TEST(CommandLine, EraFeatureForms) {
  using primitives::EraFeatureOverrides;
  const auto first = std::string(primitives::kEraFeatureNames[0]);
  const auto second = std::string(primitives::kEraFeatureNames[1]);

  Config named;
  ASSERT_TRUE(evaluate_rebuild(named, "era-features", first + "=false," + second + "=true"));
  EXPECT_EQ(named.era_features.values[0], false);
  EXPECT_EQ(named.era_features.values[1], true);
  EXPECT_EQ(named.era_features.values[2], std::nullopt);

  // Unknown names are passed over with a warning, and the known ones taken.
  namespace log = primitives::log;
  std::vector<std::string> warnings;
  log::install(
      [&warnings](log::Level level, std::string_view target, std::string_view line) {
        if (level == log::Level::Warn && target == kCommandLineTarget.name()) {
          warnings.emplace_back(line);
        }
      },
      [](log::Level level, std::string_view) { return level <= log::Level::Warn; });
  Config unknown;
  ASSERT_TRUE(evaluate_rebuild(unknown, "era-features", "Flying=true," + first + "=true"));
  EXPECT_EQ(unknown.era_features.values[0], true);
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_EQ(warnings[0], "--era-features names systems this client does not know: flying");

  // The packed form of a feature set reads back as that set's overrides.
  primitives::EraFeatures features;
  features.set_at(0, true);
  features.set_at(5, true);
  const auto bits = primitives::EraFeatureBits::of(features);
  Config packed;
  ASSERT_TRUE(evaluate_rebuild(packed, "era-features", bits.text()));
  EXPECT_EQ(packed.era_features, bits.overrides());
  EXPECT_EQ(packed.era_features.values[5], true);
  EXPECT_EQ(packed.era_features.values[4], false);

  // A newer table version is accepted; the features it names past this table are skipped.
  auto newer = bits;
  newer.table_version = 9;
  Config later;
  ASSERT_TRUE(evaluate_rebuild(later, "era-features", newer.text()));
  EXPECT_EQ(later.era_features, newer.overrides());
  ASSERT_EQ(warnings.size(), 2U);
  EXPECT_EQ(warnings[1],
            "--era-features is from a newer table (version 9); the systems this client does not "
            "know are skipped");
  log::install(nullptr, nullptr);

  Config bad;
  bad.era_features.values[3] = true;
  const auto refused = evaluate_rebuild(bad, "era-features", "6:zz");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "bad --era-features: " + primitives::EraFeatureBits::parse("6:zz").error().message());
  EXPECT_EQ(bad.era_features.values[3], true);
  const auto plain = evaluate_rebuild(bad, "era-features", "housing");
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(),
            "bad --era-features: " + EraFeatureOverrides::parse("housing").error().message());
}

TEST(CommandLine, ActionNamesAreExact) {
  const auto& action = client_contract::game_actions()[1];
  Config config;
  ASSERT_TRUE(evaluate_rebuild(config, "action-at", "9:" + std::string(action.name)));
  ASSERT_EQ(config.action_at.size(), 1U);
  EXPECT_EQ(config.action_at[0].action, action.id);
  std::string lowered(action.name);
  for (auto& c : lowered) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (lowered != action.name) {
    EXPECT_FALSE(evaluate_rebuild(config, "action-at", "9:" + lowered));
  }
}

}  // namespace
}  // namespace ostrel::client_config
