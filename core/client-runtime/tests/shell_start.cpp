#include "app_fixture.hpp"
#include "temp_folder.hpp"

#include <ostrel/client-contract/fidelity.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <fstream>

namespace ostrel::client_runtime {
namespace {

namespace cc = client_contract;
using testing::count_of;
using testing::RecordingShell;
using testing::Seams;
using testing::test_config;

// An audio that answers the seed it drew and the device rate the test gives it.
class FakeAudio final : public AudioPort {
 public:
  FakeAudio(std::uint32_t seed, std::optional<std::uint32_t> rate) : seed_(seed), rate_(rate) {}
  void set_focus(bool) override {}
  std::optional<std::uint32_t> sample_rate() const override { return rate_; }
  std::uint32_t own_seed() const override { return seed_; }

 private:
  std::uint32_t seed_;
  std::optional<std::uint32_t> rate_;
};

struct StartedShell {
  Seams seams;
  std::vector<AudioStart> audio_starts;
  std::optional<std::uint32_t> sample_rate;

  std::unique_ptr<App> bring_up(client_config::Config config) {
    PortMakers makers = recording_port_makers(seams.journal);
    makers.audio = [this](const AudioStart& start) {
      audio_starts.push_back(start);
      return std::make_unique<FakeAudio>(start.seed ^ 0x5A5AU, sample_rate);
    };
    auto app = App::bring_up_with_store(std::move(config), nullptr, seams.host(),
                                        std::move(seams.presentation_owned), makers);
    if (!app) {
      ADD_FAILURE() << app.error().display();
      return nullptr;
    }
    return std::move(*app);
  }
};

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> lines_at(const primitives::log::Capture& capture,
                                  primitives::log::Target target) {
  return capture.texts(target);
}

bool has_line_starting(const std::vector<std::string>& lines, std::string_view start) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.starts_with(start); });
}

TEST(ShellStart, AHeadlessRunIsSilentWithSeedOneWhateverTheSoundSwitch) {
  StartedShell started;
  started.sample_rate = 48000;
  client_config::Config config = test_config();
  config.sound = true;
  config.ui = false;
  auto app = started.bring_up(config);
  ASSERT_TRUE(app);
  RecordingShell shell(started.seams.journal);
  primitives::log::Capture capture;
  ASSERT_TRUE(app->start_shell(shell));
  ASSERT_EQ(started.audio_starts.size(), 1U);
  EXPECT_EQ(started.audio_starts[0].seed, 1U);
  EXPECT_FALSE(started.audio_starts[0].sound);
  EXPECT_EQ(app->world.audio_seed, (std::pair<std::uint32_t, std::uint32_t>{1U, 1U ^ 0x5A5AU}));
  EXPECT_TRUE(app->world.audio);
  EXPECT_EQ(lines_at(capture, log_targets::kApp).front(), "audio device at 48000 Hz");
  EXPECT_EQ(count_of(started.seams.journal, "shell.start_input"), 1U);
}

TEST(ShellStart, TheAudioSeedIsTheClocksUnixSecondsOrOne) {
  class UnixClock final : public client_platform::Clock {
   public:
    explicit UnixClock(std::optional<std::chrono::nanoseconds> unix) : unix_(unix) {}
    double monotonic_secs() const override { return 0.0; }
    std::uint32_t tick_ms() const override { return 0; }
    std::optional<std::chrono::nanoseconds> unix_time() const override { return unix_; }
    std::optional<double> fixed_step() const override { return std::nullopt; }

   private:
    std::optional<std::chrono::nanoseconds> unix_;
  };
  EXPECT_EQ(ran2_seed(UnixClock(std::chrono::milliseconds(1'700'000'123'999))), 1'700'000'123U);
  EXPECT_EQ(ran2_seed(UnixClock(std::nullopt)), 1U);
}

TEST(ShellStart, WithoutTheUiNoPreferencesAreRegisteredOrLoaded) {
  dattest::TempFolder folder;
  const auto prefs = folder.path() / "UserPreferences.ini";
  write_file(prefs, "[Fidelity]\nShadows=False\n");
  StartedShell started;
  client_config::Config config = test_config();
  config.ui = false;
  config.prefs_path = prefs;
  auto app = started.bring_up(config);
  ASSERT_TRUE(app);
  RecordingShell shell(started.seams.journal);
  primitives::log::Capture capture;
  ASSERT_TRUE(app->start_shell(shell));
  EXPECT_FALSE(app->frame.preferences_started);
  EXPECT_EQ(count_of(started.seams.journal, "shell.bring_up_ui"), 0U);
  EXPECT_EQ(count_of(started.seams.journal, "shell.set_ui_started"), 0U);
  const auto lines = lines_at(capture, log_targets::kApp);
  EXPECT_FALSE(has_line_starting(lines, "user preferences:"));
  EXPECT_FALSE(has_line_starting(lines, "no UserPreferences.ini"));
  // The audio and the game tables still come: the store without a taboo record says so.
  EXPECT_TRUE(app->world.audio);
  EXPECT_TRUE(has_line_starting(lines, "TabooTable: "));
}

TEST(ShellStart, TheUiStartsAfterThePreferencesWithTheCharacterMapsOff) {
  StartedShell started;
  auto app = started.bring_up(test_config());
  ASSERT_TRUE(app);
  RecordingShell shell(started.seams.journal);
  shell.character_session = true;
  started.seams.journal->clear();
  ASSERT_TRUE(app->start_shell(shell));
  EXPECT_TRUE(app->frame.preferences_started);
  const auto& journal = *started.seams.journal;
  const auto at = [&](std::string_view call) {
    return std::find(journal.begin(), journal.end(), call) - journal.begin();
  };
  ASSERT_LT(at("shell.bring_up_ui"), static_cast<std::ptrdiff_t>(journal.size()));
  EXPECT_LT(at("shell.start_input"), at("shell.set_ui_started"));
  EXPECT_LT(at("shell.set_ui_started"), at("shell.set_character_session_input_maps false"));
  EXPECT_LT(at("shell.set_character_session_input_maps false"), at("shell.bring_up_ui"));
}

TEST(ShellStart, TheWorldProfileLineCarriesTheSignedBurdenBonus) {
  for (const std::int32_t bonus : {5, -3, 0}) {
    StartedShell started;
    client_config::Config config = test_config();
    config.ui = false;
    config.world_rules.profile = "hardcore";
    config.world_rules.burden_strength_bonus = bonus;
    config.world_rules.run_scale = 1.5F;
    config.world_rules.jump_scale = 0.75F;
    auto app = started.bring_up(config);
    ASSERT_TRUE(app);
    RecordingShell shell(started.seams.journal);
    primitives::log::Capture capture;
    ASSERT_TRUE(app->start_shell(shell));
    const std::string sign = bonus < 0 ? "-" : "+";
    const std::string expected = "playing by the world profile hardcore: burden Strength " + sign +
                                 std::to_string(bonus < 0 ? -bonus : bonus) +
                                 ", run scale 1.5, jump scale 0.75";
    const auto lines = lines_at(capture, log_targets::kApp);
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << bonus;
  }
}

// The preferences start over a window, a presentation and a preferences file the test sets.
struct PreferencesRun {
  dattest::TempFolder folder;
  std::filesystem::path prefs = folder.path() / "UserPreferences.ini";
  Seams seams;
  std::unique_ptr<App> app;
  std::unique_ptr<primitives::log::Capture> capture;

  void start(std::optional<cc::Adapter> adapter = std::nullopt) {
    client_config::Config config = test_config();
    config.prefs_path = prefs;
    seams.presentation->adapter = std::move(adapter);
    app = seams.bring_up(config);
    ASSERT_TRUE(app);
    cc::store::init();
    capture = std::make_unique<primitives::log::Capture>();
    app->start_preferences();
  }
  std::vector<std::string> lines(primitives::log::Target target) const {
    return capture->texts(target);
  }
  const cc::PresetValues& changes() const {
    return app->world.interaction->tables().preference_changes;
  }
};

TEST(StartPreferences, AWindowWithoutModesGetsTheSixteenStandardOnes) {
  PreferencesRun run;
  run.start();
  const auto resolutions = cc::display_choices("Display.Resolution").size();
  const auto rates = cc::display_choices("Display.RefreshRate").size();
  // Sixteen sizes, all different.
  EXPECT_GE(resolutions, 16U);
  const std::string expected = "-- 0 adapter mode(s), " + std::to_string(resolutions) +
                               " resolution(s), " + std::to_string(rates) +
                               " refresh rate(s) (standard table: no adapter modes reported)";
  EXPECT_EQ(run.lines(log_targets::kDisplay), std::vector<std::string>{expected});
  const auto modes = standard_display_modes();
  ASSERT_EQ(modes.size(), 16U);
  EXPECT_EQ(modes.front().width, 800U);
  EXPECT_EQ(modes.back().height, 2160U);
  EXPECT_TRUE(std::all_of(modes.begin(), modes.end(), [](const cc::DisplayMode& mode) {
    return mode.refresh_hz == 0 && mode.bit_depth == 32;
  }));
}

TEST(StartPreferences, TheWindowsOwnModesAreCountedWithoutTheSuffix) {
  PreferencesRun run;
  run.seams.window->modes = {{1024, 768, 60, 32}, {1920, 1080, 60, 32}, {1920, 1080, 144, 32}};
  run.start();
  const auto lines = run.lines(log_targets::kDisplay);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines[0].starts_with("-- 3 adapter mode(s), ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" refresh rate(s)")) << lines[0];
}

TEST(StartPreferences, TheThreeOutcomesOfThePreferencesFile) {
  const cc::Adapter adapter{"Apple M1", 0x106B, cc::AdapterKind::IntegratedGpu};
  {
    PreferencesRun missing;
    missing.start(adapter);
    EXPECT_TRUE(has_line_starting(missing.lines(log_targets::kApp),
                                  "no UserPreferences.ini; registered defaults stand"));
    // A player without a file has chosen nothing: the card's preset is chosen.
    EXPECT_FALSE(missing.changes().empty());
  }
  {
    PreferencesRun unreadable;
    // UTF-16 with its byte-order mark.
    write_file(unreadable.prefs, std::string("\xFF\xFE[\0D\0]\0", 8));
    unreadable.start(adapter);
    const std::string start = "could not read " + unreadable.prefs.string() + ": ";
    const auto lines = unreadable.lines(log_targets::kApp);
    ASSERT_TRUE(has_line_starting(lines, start));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.ends_with("; registered defaults stand");
    }));
    // It may hold the player's choice: nothing is chosen over it.
    EXPECT_TRUE(unreadable.changes().empty());
  }
  {
    PreferencesRun readable;
    write_file(readable.prefs, "[Display]\r\nResolution=1024x768\r\n[Other]\r\nMine=1\r\n");
    readable.start(adapter);
    const auto lines = readable.lines(log_targets::kApp);
    EXPECT_TRUE(has_line_starting(lines, "user preferences: ")) << fmt::format("{}", lines.size());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with("user preferences: ") && line.ends_with(" for other owners");
    }));
    // Only a resolution: the quality is still the machine's to choose.
    EXPECT_FALSE(readable.changes().empty());
  }
}

TEST(StartPreferences, AQualityKeyInAnyCaseOrWithBlanksKeepsThePlayersChoice) {
  const cc::Adapter adapter{"Apple M1", 0x106B, cc::AdapterKind::IntegratedGpu};
  for (const char* line : {"Fidelity.Shadows=False", "fidelity.SHADOWS=False",
                           "  Fidelity.RenderScale \t=80", "FIDELITY.DYNAMICRESOLUTION=60"}) {
    PreferencesRun run;
    write_file(run.prefs, std::string(line) + "\n");
    run.start(adapter);
    EXPECT_TRUE(run.changes().empty()) << line;
    EXPECT_FALSE(has_line_starting(run.lines(log_targets::kApp), "quality preset ")) << line;
  }
}

TEST(StartPreferences, TheCardsPresetIsSetAndHandedToTheInteractionLayer) {
  const cc::Adapter adapter{"NVIDIA GeForce RTX 3080", 0x10DE, cc::AdapterKind::DiscreteGpu};
  PreferencesRun run;
  run.start(adapter);
  const cc::Preset expected = cc::auto_quality::suggest(adapter);
  const cc::PresetValues values = cc::auto_quality::values_choosing(expected, adapter);
  ASSERT_EQ(run.changes().size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(run.changes()[i].first, values[i].first);
    EXPECT_EQ(cc::inq_value(values[i].first), values[i].second) << values[i].first;
  }
  const std::string line =
      "quality preset " + std::string(cc::label(expected)) + " chosen for NVIDIA GeForce RTX 3080";
  const auto lines = run.lines(log_targets::kApp);
  EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
}

TEST(StartPreferences, WithoutAnAdapterNothingIsChosen) {
  PreferencesRun run;
  run.start();
  EXPECT_TRUE(run.changes().empty());
}

TEST(ShellStart, ThePreferencesFileIsWrittenBackWithItsOtherLinesAndLineEnds) {
  dattest::TempFolder folder;
  const auto prefs = folder.path() / "UserPreferences.ini";
  const std::string original =
      "; kept\r\n[Plugin]\r\nOwn=yes\r\n[Display]\r\nResolution=1024x768\r\n";
  write_file(prefs, original);
  Seams seams;
  client_config::Config config = test_config();
  config.prefs_path = prefs;
  auto app = seams.bring_up(config);
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  ASSERT_TRUE(app->start_shell(shell));
  App::shutdown(std::move(app), shell);
  std::ifstream in(prefs, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(written.starts_with("; kept\r\n[Plugin]\r\nOwn=yes\r\n")) << written;
  EXPECT_NE(written.find("Resolution=1024x768\r\n"), std::string::npos) << written;
  // Every line still ends in a carriage return and a line feed.
  for (std::size_t at = written.find('\n'); at != std::string::npos;
       at = written.find('\n', at + 1)) {
    ASSERT_GT(at, 0U);
    EXPECT_EQ(written[at - 1], '\r') << at;
  }
}

}  // namespace
}  // namespace ostrel::client_runtime
