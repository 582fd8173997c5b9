#include <ostrel/client-config/command_line.hpp>
#include <ostrel/client-config/config.hpp>
#include <ostrel/client-config/preferences.hpp>
#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.hpp"

namespace ostrel::client_config {
namespace {

using configtest::read_bytes;
using configtest::TempFolder;
using configtest::write_bytes;
namespace cc = client_contract;
namespace log = primitives::log;

// Collects the warnings and information lines of the configuration's target.
class Captured {
 public:
  Captured() {
    log::install(
        [this](log::Level level, std::string_view target, std::string_view line) {
          if (target == kConfigTarget.name()) {
            lines_.push_back(std::string(log::level_name(level)) + ": " + std::string(line));
          }
        },
        [](log::Level level, std::string_view) { return level <= log::Level::Info; });
  }
  ~Captured() { log::install(nullptr, nullptr); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

TEST(Preferences, ParseSectionsKeysAndValues) {
  const auto prefs = Preferences::parse(
      "\xEF\xBB\xBF\xEF\xBB\xBF[Display]\r\n"
      "WindowSize = 1024x768\r\n"
      "; a comment=1\n"
      "[Broken\n"
      "Lonely\n"
      "[ Log ]\n"
      "Level= ostrel=debug,ostrel::dat=trace \n"
      "[display]\n"
      "windowsize=1280x720\n");
  EXPECT_EQ(prefs.get("Display.WindowSize"), "1280x720");
  EXPECT_EQ(prefs.get("DISPLAY.WINDOWSIZE"), "1280x720");
  // The line after a section line that does not close stays in the earlier section.
  EXPECT_EQ(prefs.get("Display.Lonely"), "");
  EXPECT_EQ(prefs.get("Display.; a comment"), std::nullopt);
  // The whole rest of the line after the first "=".
  EXPECT_EQ(prefs.get("Log.Level"), " ostrel=debug,ostrel::dat=trace");
  EXPECT_EQ(prefs.size(), 3U);

  const auto before = Preferences::parse("Early=1\n[Camera]\nStiffness=2\n");
  EXPECT_EQ(before.get("Default.Early"), "1");
  EXPECT_EQ(Preferences().get("Default.Early"), std::nullopt);
}

TEST(Preferences, BooleansAndFloats) {
  const auto prefs = Preferences::parse(
      "[A]\nt1=1\nt2= TRUE \nf1=0\nf2=False\nyes=yes\ntwo=2\n"
      "s1=2.5abc\ns2=1e3\ns3=-0.5\ns4=+.25x\ns5=abc\ns6=1.2.3\ns7=-\n");
  struct Case {
    std::string_view key;
    std::optional<bool> boolean;
  };
  for (const Case& c : std::vector<Case>{{"A.t1", true},
                                         {"A.t2", true},
                                         {"A.f1", false},
                                         {"A.f2", false},
                                         {"A.yes", std::nullopt},
                                         {"A.two", std::nullopt},
                                         {"A.missing", std::nullopt}}) {
    EXPECT_EQ(prefs.boolean(c.key), c.boolean) << c.key;
  }
  EXPECT_EQ(prefs.f32("A.s1"), 2.5F);
  EXPECT_EQ(prefs.f32("A.s2"), 1.0F);
  EXPECT_EQ(prefs.f32("A.s3"), -0.5F);
  EXPECT_EQ(prefs.f32("A.s4"), 0.25F);
  EXPECT_EQ(prefs.f32("A.s5"), std::nullopt);
  EXPECT_EQ(prefs.f32("A.s6"), std::nullopt);
  EXPECT_EQ(prefs.f32("A.s7"), std::nullopt);
}

TEST(Preferences, StrtoulOverTheWholeText) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> value;
  };
  const std::vector<Case> cases{
      {"60", 60},
      {" 60 ", 60},
      {"0x3C", 60},
      {"0X+3c", 60},
      {"074", 60},
      {"+60", 60},
      {"-1", 0xFFFFFFFF},
      {"08", std::nullopt},
      {"60hz", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"4294967296", std::nullopt},
      {"4294967295", 4294967295U},
      {"0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strtoul_base0(c.text), c.value) << c.text;
  }
}

TEST(Preferences, ApplyReadsEachKey) {
  cc::store::init();
  struct Case {
    std::string text;
    std::function<void(const Config&)> check;
  };
  const std::vector<Case> cases{
      {"[Display]\nWindowSize= 1920 X 1080 \n",
       [](const Config& c) { EXPECT_EQ(c.window_size, (Size{1920, 1080})); }},
      {"[Display]\nWindowSize=640x480\n", [](const Config& c) { EXPECT_FALSE(c.window_size); }},
      {"[Display]\nWindowSize=16385x700\n", [](const Config& c) { EXPECT_FALSE(c.window_size); }},
      {"[Display]\nWindowSize=+800x600\n",
       [](const Config& c) { EXPECT_EQ(c.window_size, (Size{800, 600})); }},
      {"[Display]\nWindowPosition=-10,20\n",
       [](const Config& c) { EXPECT_EQ(c.window_position, (Point{-10, 20})); }},
      {"[Display]\nWindowPosition=70000,0\n",
       [](const Config& c) { EXPECT_FALSE(c.window_position); }},
      {"[Display]\nResolution=0x07800438\n",
       [](const Config& c) {
         EXPECT_EQ(c.resolution, 0x07800438U);
         EXPECT_EQ(c.size, (Size{1920, 1080}));
       }},
      {"[Display]\nResolution=0x028001E0\n",
       [](const Config& c) {
         EXPECT_EQ(c.resolution, 0x028001E0U);
         EXPECT_EQ(c.size, (Size{800, 600}));
       }},
      {"[Display]\nResolution= 1920x1080 \n",
       [](const Config& c) {
         EXPECT_EQ(c.resolution, 0x07800438U);
         EXPECT_EQ(c.size, (Size{1920, 1080}));
       }},
      {"[Display]\nResolution=wide\n",
       [](const Config& c) { EXPECT_EQ(c.resolution, 0x04000300U); }},
      {"[Display]\nRefreshRate=0x3C\nFullScreen=1\nWindowFullScreen=true\nSyncToRefresh=TRUE\n",
       [](const Config& c) {
         EXPECT_EQ(c.refresh_rate, 60U);
         EXPECT_TRUE(c.full_screen);
         EXPECT_TRUE(c.window_full_screen);
         EXPECT_TRUE(c.sync_to_refresh);
       }},
      {"[Log]\nLevel=\nFile=yes\n",
       [](const Config& c) {
         EXPECT_FALSE(c.log);
         EXPECT_FALSE(c.log_file);
       }},
      {"[Log]\nLevel= info,ostrel::dat=debug \nFile=1\n",
       [](const Config& c) {
         EXPECT_EQ(c.log, "info,ostrel::dat=debug");
         EXPECT_TRUE(c.log_file);
       }},
      {"[Camera]\nStiffness=2.5abc\nAdjustmentSpeed=x\nAlignToSlope=0\n",
       [](const Config& c) {
         EXPECT_EQ(c.camera_stiffness, 2.5F);
         EXPECT_EQ(c.camera_adjustment_speed, 40.0F);
         EXPECT_FALSE(c.camera_align_to_slope);
       }},
      {"[Input]\nMouseLookSensitivity=0.5\nMouseLookSmoothingAmount=0.25\n"
       "InvertMouseLookYAxis=1\nUseMouseTurning=true\n",
       [](const Config& c) {
         EXPECT_EQ(c.mouse_look_sensitivity, 0.5F);
         EXPECT_EQ(c.mouse_look_smoothing, 0.25F);
         EXPECT_TRUE(c.invert_mouse_look_y);
         EXPECT_TRUE(c.use_mouse_turning);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Config config;
    config.apply_preferences(Preferences::parse(c.text));
    c.check(config);
  }
}

TEST(Preferences, LandscapeDistanceGoesThroughItsChoices) {
  const auto choices = cc::enum_choices("Render.LandscapeDrawDistance");
  ASSERT_TRUE(choices);
  ASSERT_FALSE(choices->labels.empty());
  const auto last = choices->labels.size() - 1;
  const auto value = choices->resolve(choices->labels[last]);
  Config config;
  config.apply_preferences(
      Preferences::parse("[Render]\nLandscapeDrawDistance=" + std::string(choices->labels[last])));
  EXPECT_EQ(config.land_radius, std::min<std::uint32_t>(static_cast<std::uint32_t>(value), 25));
  EXPECT_EQ(config.render.landscape_draw_distance, static_cast<std::uint32_t>(value));
}

class TwoPass : public ::testing::Test {
 protected:
  TempFolder folder;
  std::filesystem::path prefs = folder / "UserPreferences.ini";

  Config build(const std::vector<std::string>& args, bool named = false) {
    auto config = Config::from_args_and_prefs_named_at(args, prefs, named);
    EXPECT_TRUE(config) << config.error().display();
    return config ? *config : Config{};
  }
};

TEST_F(TwoPass, NoArgumentsAndNoFileGiveTheDefaults) {
  const auto config = build({});
  auto expected = Config::defaults();
  expected.prefs_path = prefs;
  expected.render = RenderPreferences::from_preferences(Preferences{});
  EXPECT_EQ(config, expected);
  // A folder without data files: no data folder at all.
  EXPECT_EQ(default_dat_dir_among(std::vector<std::filesystem::path>{folder.path()}),
            std::filesystem::path());
}

TEST_F(TwoPass, CommandLineWinsOverTheFile) {
  write_bytes(prefs, "[Log]\nLevel=trace\nFile=1\n[Display]\nWindowSize=1024x768\n");
  const auto config = build({"--log", "ostrel=info", "--say", "hi", "--plugins", "p.so"});
  EXPECT_EQ(config.log, "ostrel=info");
  EXPECT_TRUE(config.log_file);
  EXPECT_EQ(config.window_size, (Size{1024, 768}));
  // The second pass does not repeat the first pass's entries.
  EXPECT_EQ(config.say, std::vector<std::string>{"hi"});
  EXPECT_EQ(config.plugins, std::vector<std::filesystem::path>{"p.so"});
}

TEST_F(TwoPass, HeadlessReadsOnlyANamedFile) {
  write_bytes(prefs, "[Log]\nLevel=trace\n");
  const auto unnamed = build({"--headless"});
  EXPECT_FALSE(unnamed.log);
  EXPECT_TRUE(unnamed.prefs_path.empty());

  const auto by_switch = build({"--headless", "-prefs", prefs.string()});
  EXPECT_EQ(by_switch.log, "trace");

  const auto by_caller = build({"--headless"}, true);
  EXPECT_EQ(by_caller.log, "trace");
}

TEST_F(TwoPass, FilesOfManyShapes) {
  struct Case {
    std::string name;
    std::string bytes;
    std::function<void(const Config&)> check;
  };
  const std::vector<Case> cases{
      {"mark and CRLF", "\xEF\xBB\xBF[Display]\r\nWindowSize=1024x768\r\nFullScreen=1\r\n",
       [](const Config& c) {
         EXPECT_EQ(c.window_size, (Size{1024, 768}));
         EXPECT_TRUE(c.full_screen);
       }},
      {"Windows-1252", "[Log]\nLevel=caf\xE9\n",
       [](const Config& c) { EXPECT_EQ(c.log, "caf\xC3\xA9"); }},
      {"UTF-16",
       std::string("\xFF\xFE[\0D\0i\0s\0p\0l\0a\0y\0]\0\r\0\n\0F\0u\0l\0l\0S\0c\0r\0e\0e\0n\0=\0"
                   "1\0",
                   46),
       [](const Config& c) { EXPECT_FALSE(c.full_screen); }},
      {"two Display sections", "[Display]\nWindowSize=1024x768\n[Display]\nWindowSize=1280x720\n",
       [](const Config& c) { EXPECT_EQ(c.window_size, (Size{1280, 720})); }},
      {"entries before a section", "WindowSize=1024x768\nFullScreen=1\n[Display]\n",
       [](const Config& c) {
         EXPECT_FALSE(c.window_size);
         EXPECT_FALSE(c.full_screen);
       }},
      {"values that do not read",
       "[Display]\nWindowSize=big\nRefreshRate=fast\nFullScreen=maybe\n[Camera]\nStiffness=soft\n",
       [](const Config& c) {
         EXPECT_FALSE(c.window_size);
         EXPECT_EQ(c.refresh_rate, 0U);
         EXPECT_FALSE(c.full_screen);
         EXPECT_EQ(c.camera_stiffness, 0.45F);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(prefs, c.bytes);
    c.check(build({}));
  }
}

TEST_F(TwoPass, ErrorsNameTheReason) {
  const auto refused = Config::from_args_and_prefs_named_at(
      std::vector<std::string>{"--framez", "--frames", "x"}, prefs, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, "Unrecognized command line argument: --framez");
  EXPECT_EQ(refused.error().display(),
            "You can only run the game from the launcher program. (Unrecognized command line "
            "argument: --framez)");
}

TEST_F(TwoPass, StartCellFromAnEarlierPassIsChecked) {
  // The first pass sets the start cell; the second pass's landblock check still sees it.
  const auto refused = Config::from_args_and_prefs_named_at(
      std::vector<std::string>{"--start-cell", "0xA9B40100", "--landblock", "7D64"}, prefs, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().reason, "--start-cell 0xA9B40100 is not in --landblock 0x7D64");
}

class Saving : public ::testing::Test {
 protected:
  void SetUp() override { cc::store::init(); }
  TempFolder folder;
  std::filesystem::path prefs = folder / "UserPreferences.ini";
};

TEST_F(Saving, KeepsOtherLinesEncodingAndLineEnds) {
  const std::string original =
      "; kept comment\r\n[Other]\r\nName=caf\xE9\r\n[Display]\r\nWindowFullScreen=True\r\n";
  write_bytes(prefs, original);
  ASSERT_TRUE(cc::set_value("Sound.SoundDisabled", cc::PrefValue::of_bool(false)));
  Captured captured;
  ASSERT_TRUE(save_user_preferences(prefs, [](cc::UserPreferences& document) {
    write_window_place(document, false, Point{-10, 20});
  }));
  const auto saved = read_bytes(prefs);
  EXPECT_NE(saved.find("; kept comment\r\n"), std::string::npos);
  EXPECT_NE(saved.find("Name=caf\xE9\r\n"), std::string::npos);
  EXPECT_NE(saved.find("WindowFullScreen=False\r\n"), std::string::npos);
  EXPECT_NE(saved.find("WindowPosition=-10,20\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("WindowFullScreen=True"), std::string::npos);
  // The written file reads back through the document reader with the store's values.
  const auto document = read_user_preferences(prefs);
  ASSERT_TRUE(document && *document);
  EXPECT_TRUE((*document)->cp1252);
  EXPECT_TRUE((*document)->crlf);
  EXPECT_TRUE((*document)->get("Sound.SoundDisabled").has_value());
  ASSERT_FALSE(captured.lines().empty());
  EXPECT_EQ(captured.lines().back().rfind("INFO: saved ", 0), 0U) << captured.lines().back();
  EXPECT_NE(captured.lines().back().find(prefs.string()), std::string::npos);
}

TEST_F(Saving, WindowPlaceWithoutAPosition) {
  Captured captured;
  ASSERT_TRUE(save_user_preferences(prefs, [](cc::UserPreferences& document) {
    write_window_place(document, true, std::nullopt);
  }));
  const auto saved = read_bytes(prefs);
  EXPECT_NE(saved.find("WindowFullScreen=True"), std::string::npos);
  EXPECT_EQ(saved.find("WindowPosition"), std::string::npos);
  // A missing file is made, holding the entries the options store wrote and the window's.
  ASSERT_EQ(captured.lines().size(), 1U);
  const auto& line = captured.lines()[0];
  const std::string head = "INFO: saved ";
  ASSERT_EQ(line.rfind(head, 0), 0U) << line;
  const auto count = std::stoul(line.substr(head.size()));
  EXPECT_GT(count, 0U);
  const auto document = read_user_preferences(prefs);
  ASSERT_TRUE(document && *document);
  EXPECT_EQ((*document)->entries.size(), count + 1);
  EXPECT_EQ((*document)->get("Display.WindowFullScreen"), "True");
}

TEST_F(Saving, WindowSizeOnlyWhenItChangedOrIsKept) {
  struct Case {
    std::string file;
    Size recorded;
    std::optional<std::string> written;
  };
  const Size starting{1024, 768};
  const std::vector<Case> cases{
      {"[Display]\nFullScreen=1\n", starting, std::nullopt},
      {"[Display]\nWindowSize=800x600\n", starting, "1024x768"},
      {"[Display]\nFullScreen=1\n", Size{1280, 720}, "1280x720"},
  };
  for (const auto& c : cases) {
    write_bytes(prefs, c.file);
    ASSERT_TRUE(save_user_preferences(prefs, [&](cc::UserPreferences& document) {
      write_window_size(document, c.recorded, starting);
    }));
    const auto document = read_user_preferences(prefs);
    ASSERT_TRUE(document && *document);
    const auto index = (*document)->find_trimmed("Display.WindowSize");
    ASSERT_EQ(index.has_value(), c.written.has_value()) << c.file;
    if (index) {
      EXPECT_EQ((*document)->entries[*index].second, *c.written);
      // The one entry, rewritten in place.
      const auto same = std::count_if((*document)->entries.begin(), (*document)->entries.end(),
                                      [](const auto& entry) {
                                        return cc::equals_ignoring_ascii_case(
                                            cc::trim_white(entry.first), "Display.WindowSize");
                                      });
      EXPECT_EQ(same, 1);
    }
  }
}

TEST_F(Saving, LeavesAUtf16FileUntouched) {
  const std::string utf16("\xFF\xFE[\0D\0]\0\r\0\n\0", 12);
  write_bytes(prefs, utf16);
  Captured captured;
  EXPECT_FALSE(save_user_preferences(prefs, nullptr));
  EXPECT_EQ(read_bytes(prefs), utf16);
  ASSERT_EQ(captured.lines().size(), 1U);
  EXPECT_EQ(captured.lines()[0].rfind(
                "WARN: not saving user preferences: " + prefs.string() + " could not be read: ", 0),
            0U)
      << captured.lines()[0];
}

TEST_F(Saving, NothingBeforeTheStoreHasEntries) {
  write_bytes(prefs, "[Display]\nFullScreen=1\n");
  // The options store is per thread: a thread that never filled its own has no entries.
  bool saved = true;
  std::size_t entries = 1;
  std::thread other = primitives::thread::start("preferences", [&] {
    entries = cc::len();
    saved = save_user_preferences(prefs, nullptr);
  });
  other.join();
  EXPECT_EQ(entries, 0U);
  EXPECT_FALSE(saved);
  EXPECT_EQ(read_bytes(prefs), "[Display]\nFullScreen=1\n");
  EXPECT_FALSE(save_user_preferences({}, nullptr));
}

TEST_F(Saving, ReadErrorsAreKept) {
  const auto missing = read_user_preferences(folder / "none.ini");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  const auto folder_itself = read_user_preferences(folder.path());
  ASSERT_FALSE(folder_itself);
  EXPECT_EQ(folder_itself.error().kind, ConfigError::Kind::File);
  EXPECT_EQ(folder_itself.error().error, std::errc::is_a_directory);
}

}  // namespace
}  // namespace ostrel::client_config
