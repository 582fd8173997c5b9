#include "app_fixture.hpp"

#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace ostrel::client_runtime {
namespace {

using namespace std::chrono_literals;
using client_platform::PresentResult;
using testing::RecordingShell;
using testing::Seams;
namespace fs = std::filesystem;

// A folder of its own for one test, removed afterwards.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name)
      : path_(fs::temp_directory_path() /
              fmt::format("ostrel-frame-diagnostics-{}-{}", name, ::getpid())) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  return files;
}

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::size_t count_lines_starting(const std::string& text, std::string_view start) {
  std::size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    count += line.starts_with(start) ? 1 : 0;
  }
  return count;
}

HeadlessDiagnostics& records_of(App& app) {
  return dynamic_cast<HeadlessDiagnostics&>(*app.diagnostics.records);
}

RecordingWorldState& world_state_of(App& app) {
  return dynamic_cast<RecordingWorldState&>(*app.world.world_state);
}

const std::vector<client_model::FinalString>& chat_of(App& app) {
  return app.world.object_stream->world().scroll.pending;
}

// Runs frames, each `step` long, without drawing unless asked.
void run_frames(App& app, Seams& seams, int frames, std::chrono::nanoseconds step,
                bool draw = false) {
  RecordingShell shell(seams.journal);
  for (int i = 0; i < frames; ++i) {
    ASSERT_TRUE(app.frame_with_drawing(shell, draw));
    seams.time.advance(step);
  }
}

TEST(FrameRing, TheFirstFrameRecordsNoSampleAndTheRingKeepsItsLast240) {
  FrameRing ring;
  PhaseTimes times{};
  times[3] = 0.002F;
  EXPECT_EQ(ring.frame_started(primitives::LocalTime{10.0}, times), FrameStart{});
  EXPECT_TRUE(ring.samples().empty());
  const FrameStart second = ring.frame_started(primitives::LocalTime{10.25}, times);
  EXPECT_TRUE(second.had_previous);
  EXPECT_FLOAT_EQ(second.frame_time, 0.25F);
  ASSERT_EQ(ring.samples().size(), 1U);
  EXPECT_EQ(ring.samples()[0].phase_times, times);

  for (int i = 0; i < 300; ++i) {
    times[0] = static_cast<float>(i);
    ring.frame_started(primitives::LocalTime{11.0 + i}, times);
  }
  ASSERT_EQ(ring.samples().size(), FrameRing::kSamples);
  EXPECT_EQ(ring.samples().back().phase_times[0], 299.0F);
  EXPECT_EQ(ring.samples().front().phase_times[0], 299.0F - 239.0F);
}

TEST(FrameStatistics, EachFrameAddsThePreviousOneFromTheSecondFrameOn) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  run_frames(*app, seams, 1, 20ms);
  EXPECT_FALSE(app->diagnostics.frame_start.had_previous);
  EXPECT_TRUE(records_of(*app).ring().samples().empty());
  run_frames(*app, seams, 2, 20ms);
  EXPECT_TRUE(app->diagnostics.frame_start.had_previous);
  EXPECT_NEAR(app->diagnostics.frame_start.frame_time, 0.020, 1e-6);
  EXPECT_EQ(records_of(*app).ring().samples().size(), 2U);
}

TEST(PerfCapture, ACaptureOfNFramesIsWrittenIntoThePreferencesFolderAfterNSamples) {
  const TempFolder temp("prefs");
  Seams seams;
  seams.time.epoch = std::chrono::seconds(1'700'000'000);
  client_config::Config config = testing::test_config();
  config.prefs_path = temp.path() / "settings" / "user.json";
  auto app = seams.bring_up(std::move(config));
  ASSERT_TRUE(app);
  primitives::log::Capture capture;
  records_of(*app).start_capture(3, std::nullopt, 0);

  // The first frame of the run only notes the capture's start; three recorded frames follow.
  run_frames(*app, seams, 3, 10ms);
  EXPECT_TRUE(app->diagnostics.records->capturing());
  EXPECT_EQ(records_of(*app).captured().size(), 2U);
  EXPECT_FALSE(fs::exists(temp.path() / "settings"));
  run_frames(*app, seams, 1, 10ms);
  EXPECT_FALSE(app->diagnostics.records->capturing());

  const std::vector<fs::path> files = files_in(temp.path() / "settings");
  ASSERT_EQ(files.size(), 1U);
  const auto unix_seconds = static_cast<std::int64_t>(app->platform.clock->unix_secs());
  EXPECT_EQ(files[0].filename().string(),
            app->diagnostics.records->capture_file_name(
                unix_seconds, app->platform.clock->utc_offset_secs(unix_seconds)));
  const std::string text = read_text(files[0]);
  EXPECT_EQ(count_lines_starting(text, "frame "), 3U);
  EXPECT_EQ(count_lines_starting(text, "gpu: "), 1U);
  EXPECT_EQ(count_lines_starting(text, "present mode: "), 1U);

  ASSERT_EQ(chat_of(*app).size(), 1U);
  const client_model::FinalString& line = chat_of(*app).back();
  EXPECT_EQ(line.chat_type, 0U);
  EXPECT_EQ(line.window, 0U);
  EXPECT_TRUE(line.body.starts_with("Performance capture saved: " + files[0].string()))
      << line.body;
  const std::vector<std::string> logged = capture.texts(log_targets::kDiagnostics);
  ASSERT_EQ(logged.size(), 1U);
  EXPECT_TRUE(logged[0].starts_with("performance capture saved: " + files[0].string() + " ("))
      << logged[0];

  // The capture is gone: later frames write nothing more.
  run_frames(*app, seams, 3, 10ms);
  EXPECT_EQ(files_in(temp.path() / "settings").size(), 1U);
  EXPECT_EQ(chat_of(*app).size(), 1U);
}

TEST(PerfCapture, APreferencesPathWithoutAFolderWritesIntoTheCurrentFolder) {
  const TempFolder temp("current");
  const fs::path before = fs::current_path();
  fs::current_path(temp.path());
  {
    Seams seams;
    client_config::Config config = testing::test_config();
    config.prefs_path = "user.json";
    auto app = seams.bring_up(std::move(config));
    ASSERT_TRUE(app);
    run_frames(*app, seams, 1, 10ms);
    records_of(*app).start_capture(1, "named.txt", 7);
    run_frames(*app, seams, 2, 10ms);
    EXPECT_TRUE(fs::exists(temp.path() / "named.txt"));
    ASSERT_EQ(chat_of(*app).size(), 1U);
    // The capture's tag goes with its line.
    EXPECT_EQ(chat_of(*app).back().window, 7U);
    EXPECT_EQ(chat_of(*app).back().chat_type, 0U);
  }
  fs::current_path(before);
}

TEST(PerfCapture, AFileThatCannotBeWrittenGivesThePlayerTheFailureAndLogsNothing) {
  const TempFolder temp("blocked");
  // A file stands where the preferences folder would be made.
  std::ofstream(temp.path() / "blocked") << "x";
  Seams seams;
  client_config::Config config = testing::test_config();
  config.prefs_path = temp.path() / "blocked" / "inner" / "user.json";
  auto app = seams.bring_up(std::move(config));
  ASSERT_TRUE(app);
  primitives::log::Capture capture;
  run_frames(*app, seams, 1, 10ms);
  records_of(*app).start_capture(1, std::nullopt, 0);
  run_frames(*app, seams, 2, 10ms);
  EXPECT_FALSE(app->diagnostics.records->capturing());
  ASSERT_EQ(chat_of(*app).size(), 1U);
  EXPECT_EQ(chat_of(*app).back().chat_type, 26U);
  EXPECT_TRUE(chat_of(*app).back().body.starts_with("The performance capture could not be saved: "))
      << chat_of(*app).back().body;
  EXPECT_TRUE(capture.texts(log_targets::kDiagnostics).empty());
}

// A presentation that refuses the overlay until told otherwise, and writes down what it got.
class OverlayPresentation final : public client_platform::Presentation {
 public:
  PresentResult prepare_graphics_device() override { return {}; }
  PresentResult start_frame() override { return {}; }
  PresentResult set_game_viewport(std::optional<client_platform::ViewportRect>) override {
    return {};
  }
  PresentResult draw_scene() override { return {}; }
  PresentResult end_frame() override { return {}; }
  bool window_hidden() const override { return false; }
  PresentResult wait_idle() override { return {}; }
  client_platform::Size size() const override { return {800, 600}; }
  PresentResult resize(std::uint32_t, std::uint32_t) override { return {}; }
  void set_presentation_sync(bool, bool) override {}
  PresentResult capture_png(const std::filesystem::path&) override { return {}; }
  std::optional<client_contract::Adapter> graphics_adapter() const override { return std::nullopt; }
  std::optional<std::uint32_t> render_scale_in_use() const override { return 75; }
  std::vector<client_contract::UiRequest> apply_device_preference_requests(
      std::vector<client_contract::UiRequest> requests) override {
    return requests;
  }
  PresentResult load_first_pixel_scene() override { return {}; }
  bool paces_teleport() const override { return false; }
  bool loading_destination() const override { return false; }
  PresentResult open_art_pack(const std::filesystem::path&) override { return {}; }
  PresentResult open_base_pack(const std::filesystem::path&) override { return {}; }
  const client_platform::Scene* scene() const override { return nullptr; }
  client_platform::SceneMut* scene_mut() override { return nullptr; }

  PresentResult overlay_upload(std::uint64_t key, std::uint32_t kind,
                               const client_platform::OverlaySheet& sheet) override {
    uploads.push_back({key, kind, sheet.width});
    if (refuse_upload) {
      return std::unexpected(client_platform::PresentError{"no room for the sheet"});
    }
    return {};
  }
  PresentResult draw_overlay(const std::vector<client_platform::OverlayItem>& items) override {
    drawn.push_back(items);
    return {};
  }

  struct Upload {
    std::uint64_t key;
    std::uint32_t kind;
    std::uint32_t width;
  };
  std::vector<Upload> uploads;
  std::vector<std::vector<client_platform::OverlayItem>> drawn;
  bool refuse_upload = true;
};

TEST(PerfPanel, AFailingFontUploadIsTriedEachFrameAndThePanelWaitsForIt) {
  client_contract::store::init();
  Seams seams;
  auto presentation = std::make_unique<OverlayPresentation>();
  OverlayPresentation& overlay = *presentation;
  auto made =
      App::bring_up_with_store(testing::test_config(), nullptr, seams.host(),
                               std::move(presentation), recording_port_makers(seams.journal));
  ASSERT_TRUE(made);
  App& app = **made;
  app.frame.phase_time = &seams.time;
  app.diagnostics.build_id = "build 77";
  primitives::log::Capture capture;

  // Switched off: nothing is uploaded.
  ASSERT_TRUE(client_contract::set_value("Debug.PerformancePanel",
                                         client_contract::PrefValue::of_bool(false)));
  run_frames(app, seams, 2, 10ms, true);
  EXPECT_TRUE(overlay.uploads.empty());

  ASSERT_TRUE(client_contract::set_value("Debug.PerformancePanel",
                                         client_contract::PrefValue::of_bool(true)));
  run_frames(app, seams, 2, 10ms, true);
  EXPECT_EQ(overlay.uploads.size(), 2U);
  EXPECT_TRUE(overlay.drawn.empty());
  EXPECT_EQ(capture.texts(log_targets::kDiagnostics),
            (std::vector<std::string>{"the performance panel's font: no room for the sheet",
                                      "the performance panel's font: no room for the sheet"}));
  ASSERT_FALSE(overlay.uploads.empty());
  // The letters PERFFONT, most significant byte first, as an overlay of kind 2.
  std::uint64_t key = 0;
  for (const char letter : std::string_view("PERFFONT")) {
    key = (key << 8) | static_cast<std::uint8_t>(letter);
  }
  EXPECT_EQ(overlay.uploads[0].key, key);
  EXPECT_EQ(overlay.uploads[0].kind, 2U);

  overlay.refuse_upload = false;
  run_frames(app, seams, 3, 10ms, true);
  EXPECT_EQ(overlay.uploads.size(), 3U);
  EXPECT_TRUE(app.diagnostics.perf_font_uploaded);
  ASSERT_EQ(overlay.drawn.size(), 3U);
  // The panel's lines: the summary, the render scale and the build id.
  EXPECT_EQ(overlay.drawn.back().size(), 3U);

  // Switched off again: the panel goes, the font stays uploaded.
  ASSERT_TRUE(client_contract::set_value("Debug.PerformancePanel",
                                         client_contract::PrefValue::of_bool(false)));
  run_frames(app, seams, 2, 10ms, true);
  EXPECT_EQ(overlay.uploads.size(), 3U);
  EXPECT_EQ(overlay.drawn.size(), 3U);
  EXPECT_TRUE(app.diagnostics.perf_font_uploaded);
}

TEST(SlowFrame, TheGlobalPositionAndTheLandblockOfACellPoint) {
  const GlobalPoint point = global_point(0xA9B40012, {12.5F, 100.0F, 7.0F});
  EXPECT_DOUBLE_EQ(point.x, 169 * 192 + 12.5);
  EXPECT_DOUBLE_EQ(point.y, 180 * 192 + 100.0);
  EXPECT_DOUBLE_EQ(point.x, 32460.5);
  EXPECT_DOUBLE_EQ(point.y, 34660.0);
  HitchSample sample;
  place_sample(sample, point);
  EXPECT_EQ(sample.landblock, (std::array<std::int32_t, 2>{169, 180}));
  EXPECT_EQ(sample.local, (std::array<float, 2>{12.5F, 100.0F}));
  EXPECT_EQ(sample.z, 7.0F);

  // A viewer's landblock may be negative; the floor keeps the local part in [0, 192).
  HitchSample west;
  place_sample(west, global_point(-1, 2, {191.0F, 0.5F, 0.0F}));
  EXPECT_EQ(west.landblock, (std::array<std::int32_t, 2>{-1, 2}));
  EXPECT_EQ(west.local, (std::array<float, 2>{191.0F, 0.5F}));

  constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(landblock_of(std::nan("")), kLowest);
  EXPECT_EQ(landblock_of(1e300), kLowest);
  EXPECT_EQ(landblock_of(-1e300), kLowest);
  EXPECT_EQ(landblock_of(-0.5), -1);
  EXPECT_EQ(landblock_of(383.9), 1);
}

TEST(SlowFrame, SpeedsCompareWithTheOldestPositionedFrameWithinAQuarterSecond) {
  auto at = [](double start, double x, double y, float z, PlaceKind kind = PlaceKind::World) {
    HitchSample sample;
    sample.start = start;
    sample.kind = kind;
    place_sample(sample, GlobalPoint{x, y, z});
    return sample;
  };
  const HitchSample now = at(10.0, 1003.0, 504.0, 2.0F);

  // 3 east and 4 north in 0.1 s: 50 units a second; 1 up in 0.1 s: 10.
  const std::vector<HitchSample> close{at(9.9, 1000.0, 500.0, 1.0F)};
  const auto [across, up] = sample_speeds(close, now);
  EXPECT_NEAR(across, 50.0F, 1e-3);
  EXPECT_NEAR(up, 10.0F, 1e-3);

  // The only positioned frame started 0.3 s before: no speed.
  EXPECT_EQ(sample_speeds(std::vector<HitchSample>{at(9.7, 1000.0, 500.0, 1.0F)}, now),
            (std::pair{0.0F, 0.0F}));
  // The oldest positioned frame in the window counts; one without a position does not, and
  // the walk stops at the first frame older than the window.
  const std::vector<HitchSample> mixed{at(9.5, 0.0, 0.0, 0.0F), at(9.8, 1000.0, 500.0, 2.0F),
                                       at(9.75, 0.0, 0.0, 0.0F, PlaceKind::None),
                                       at(9.9, 1002.0, 504.0, 2.0F)};
  const auto [mixed_across, mixed_up] = sample_speeds(mixed, now);
  EXPECT_NEAR(mixed_across, 5.0F / 0.2F, 1e-3);
  EXPECT_NEAR(mixed_up, 0.0F, 1e-3);
  // No earlier frame, or one that started at the same time: no speed.
  EXPECT_EQ(sample_speeds({}, now), (std::pair{0.0F, 0.0F}));
  EXPECT_EQ(sample_speeds(std::vector<HitchSample>{at(10.0, 0.0, 0.0, 0.0F)}, now),
            (std::pair{0.0F, 0.0F}));
}

// A slow-frame log that asks for a report of the given kind at every frame.
class ReportingDiagnostics final : public HeadlessDiagnostics {
 public:
  explicit ReportingDiagnostics(std::uint32_t kind) : kind_(kind) {}
  std::optional<HitchRequest> hitch_record(const HitchSample& sample) override {
    HeadlessDiagnostics::hitch_record(sample);
    return HitchRequest{kind_};
  }
  std::string hitch_report(const HitchRequest& request, const TextPairs& pairs) override {
    reported_pairs.push_back(pairs);
    return HeadlessDiagnostics::hitch_report(request, pairs);
  }
  std::vector<TextPairs> reported_pairs;

 private:
  std::uint32_t kind_;
};

struct ReportRun {
  Seams seams;
  TempFolder temp;
  ReportingDiagnostics* records = nullptr;
  std::unique_ptr<App> app;

  ReportRun(std::uint32_t kind, bool world) : temp(fmt::format("hitch{}{}", kind, world)) {
    PortMakers makers = recording_port_makers(seams.journal);
    makers.diagnostics = [this, kind] {
      auto made = std::make_unique<ReportingDiagnostics>(kind);
      records = made.get();
      return made;
    };
    client_config::Config config = testing::test_config();
    config.prefs_path = temp.path() / "user.json";
    config.land_radius = 9;
    auto made = App::bring_up_with_store(std::move(config), nullptr, seams.host(),
                                         std::move(seams.presentation_owned), makers);
    if (!made) {
      ADD_FAILURE() << made.error().display();
      return;
    }
    app = std::move(*made);
    app->frame.phase_time = &seams.time;
    app->diagnostics.build_label = "test build";
    RecordingWorldState& state = world_state_of(*app);
    state.world = world;
    state.character = world;
    state.place = CharacterPlace{0xA9B40012, {12.5F, 100.0F, 4.0F}};
  }
};

TEST(SlowFrame, TheSampleOfACharacterInTheWorldAndTheGraceWhenTheWorldAppears) {
  ReportRun run(0, true);
  ASSERT_TRUE(run.app);
  run.seams.time.advance(5s);
  run_frames(*run.app, run.seams, 1, 100ms);
  // The first frame records nothing, and the world that exists in it starts the grace.
  EXPECT_TRUE(run.records->hitch_frames().empty());
  EXPECT_NEAR(run.records->hitch_grace, 5.0 - run.app->frame.start_instant + 3.0, 1e-9);
  world_state_of(*run.app).place = CharacterPlace{0xA9B40012, {15.5F, 104.0F, 4.0F}};
  run_frames(*run.app, run.seams, 1, 100ms);
  world_state_of(*run.app).place = CharacterPlace{0xA9B40012, {18.5F, 108.0F, 4.0F}};
  run_frames(*run.app, run.seams, 1, 100ms);

  const std::span<const HitchSample> frames = run.records->hitch_frames();
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(frames[0].kind, PlaceKind::World);
  EXPECT_EQ(frames[0].landblock, (std::array<std::int32_t, 2>{169, 180}));
  EXPECT_EQ(frames[0].local, (std::array<float, 2>{15.5F, 104.0F}));
  EXPECT_NEAR(frames[0].frame_time_ms, 100.0F, 1e-3);
  EXPECT_EQ(frames[0].horizontal_speed, 0.0F);
  EXPECT_NEAR(frames[1].horizontal_speed, 50.0F, 1e-2);
  EXPECT_NEAR(frames[1].start - frames[0].start, 0.1, 1e-9);
}

TEST(SlowFrame, ASlowFrameInTheWorldIsWrittenAndLoggedWithoutAChatLine) {
  primitives::log::Capture capture;
  ReportRun run(0, true);
  ASSERT_TRUE(run.app);
  run_frames(*run.app, run.seams, 2, 10ms);
  const std::vector<fs::path> files = files_in(run.temp.path() / "logs" / "hitches");
  ASSERT_EQ(files.size(), 1U);
  EXPECT_EQ(capture.texts(log_targets::kDiagnostics),
            std::vector<std::string>{"hitch report saved: " + files[0].string()});
  EXPECT_TRUE(chat_of(*run.app).empty());

  ASSERT_EQ(run.records->reported_pairs.size(), 1U);
  const TextPairs& pairs = run.records->reported_pairs[0];
  std::vector<std::string> names;
  for (const auto& pair : pairs) {
    names.push_back(pair.first);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"client", "mode", "gpu", "driver", "present mode",
                                             "enhanced lighting", "land radius", "threshold ms",
                                             "report"}));
  EXPECT_EQ(pairs[0].second, "Ostrel 0.4.1 (test build)");
  EXPECT_EQ(pairs[1].second, "in a world");
  EXPECT_EQ(pairs[6].second, "9");
  EXPECT_EQ(pairs[7].second, "100");
}

TEST(SlowFrame, ARequestedReportTellsThePlayerInTheWorldOnly) {
  {
    ReportRun run(1, true);
    ASSERT_TRUE(run.app);
    run_frames(*run.app, run.seams, 2, 10ms);
    const std::vector<fs::path> files = files_in(run.temp.path() / "logs" / "hitches");
    ASSERT_EQ(files.size(), 1U);
    ASSERT_EQ(chat_of(*run.app).size(), 1U);
    EXPECT_EQ(chat_of(*run.app)[0].body,
              "The last 30 seconds of frames were saved to " + files[0].filename().string() + ".");
    EXPECT_EQ(chat_of(*run.app)[0].chat_type, 0U);
  }
  {
    // Before a world: no "report" pair, and nobody to tell.
    ReportRun run(1, false);
    ASSERT_TRUE(run.app);
    run_frames(*run.app, run.seams, 2, 10ms);
    EXPECT_TRUE(chat_of(*run.app).empty());
    ASSERT_EQ(run.records->reported_pairs.size(), 1U);
    const TextPairs& pairs = run.records->reported_pairs[0];
    EXPECT_EQ(pairs.size(), 8U);
    EXPECT_EQ(pairs[1].second, "the screens before a world");
  }
  {
    // In explore mode the explore view shows it, and the mode names the data files' era.
    ReportRun run(2, true);
    ASSERT_TRUE(run.app);
    auto& teleport = dynamic_cast<RecordingTeleport&>(*run.app->player.teleport);
    teleport.explore = 40.0F;
    run.app->config.era = primitives::EraId::Infiltration;
    run_frames(*run.app, run.seams, 2, 10ms);
    EXPECT_TRUE(chat_of(*run.app).empty());
    ASSERT_EQ(teleport.copied.size(), 1U);
    EXPECT_TRUE(teleport.copied[0].starts_with("The last 30 seconds of frames were saved to "));
    EXPECT_EQ(run.records->reported_pairs[0][1].second, "explore over the February 2005 files");
    EXPECT_EQ(run.records->hitch_frames().back().kind, PlaceKind::Explore);
    EXPECT_EQ(run.records->hitch_frames().back().explore_speed, 40.0F);
  }
}

TEST(ScriptedInputs, PicturesAreTakenAtTheStartOfTheFrameAfterTheirs) {
  primitives::log::Capture capture;
  Seams seams;
  client_config::Config config = testing::test_config();
  config.capture_at = {{1, "one.png"}, {0, "zero.png"}};
  auto app = seams.bring_up(std::move(config));
  ASSERT_TRUE(app);
  RecordingShell shell(seams.journal);
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(capture.texts(log_targets::kDiagnostics),
            std::vector<std::string>{"--capture-at 0: capture_png refused"});
  // Frame 1's picture is taken before anything of frame 2 runs.
  seams.journal->clear();
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  ASSERT_FALSE(seams.journal->empty());
  EXPECT_EQ(seams.journal->front(), "presentation.capture_png");
  EXPECT_EQ(capture.texts(log_targets::kDiagnostics),
            (std::vector<std::string>{"--capture-at 0: capture_png refused",
                                      "--capture-at 1: capture_png refused"}));
  ASSERT_TRUE(app->frame_with_drawing(shell, true));
  EXPECT_EQ(capture.texts(log_targets::kDiagnostics).size(), 2U);
}

TEST(ScriptedInputs, ActionsCapturesAndPreferencesOfAFrameAreQueuedInThatFrame) {
  client_contract::store::init();
  primitives::log::Capture capture;
  Seams seams;
  client_config::Config config = testing::test_config();
  config.action_at = {{1, 49}, {3, 0x10000}};
  config.perf_capture_at = {{3, 20}, {3, 5}};
  config.set_at = {{2, "Fidelity.Shadows=2"}, {2, "Fidelity.Weather=0"}, {2, "No.Such=1"}};
  auto app = seams.bring_up(std::move(config));
  ASSERT_TRUE(app);

  run_frames(*app, seams, 1, 10ms, true);
  // The frame's UI phase hands them to the world script.
  EXPECT_TRUE(app->frame.scripted_actions.empty());
  EXPECT_EQ(testing::count_of(seams.journal, "shell.drive_world_script 49"), 1U);
  EXPECT_EQ(capture.texts(log_targets::kDiagnostics),
            std::vector<std::string>{"frame 1: action 0x31"});

  // Frame 2 runs without drawing and still counts.
  run_frames(*app, seams, 1, 10ms, false);
  auto expected_value = [](std::string_view key, std::int32_t value) {
    if (client_contract::is_registered_as(key, client_contract::PrefKind::Bool)) {
      return std::pair{client_contract::PrefValue::of_bool(value != 0),
                       std::string(value != 0 ? "true" : "false")};
    }
    return std::pair{client_contract::PrefValue::of_int(value), fmt::format("{}", value)};
  };
  const auto [shadows, shadows_text] = expected_value("Fidelity.Shadows", 2);
  const auto [weather, weather_text] = expected_value("Fidelity.Weather", 0);
  ASSERT_EQ(app->frame.scripted_preferences.size(), 2U);
  EXPECT_EQ(app->frame.scripted_preferences[0],
            (std::pair<std::string, client_contract::PrefValue>{"Fidelity.Shadows", shadows}));
  EXPECT_EQ(app->frame.scripted_preferences[1],
            (std::pair<std::string, client_contract::PrefValue>{"Fidelity.Weather", weather}));
  EXPECT_EQ(client_contract::inq_value("Fidelity.Shadows"), shadows);
  const std::vector<std::string> logged = capture.texts(log_targets::kDiagnostics);
  ASSERT_EQ(logged.size(), 4U);
  EXPECT_EQ(logged[1], "frame 2: Fidelity.Shadows = " + shadows_text);
  EXPECT_EQ(logged[2], "frame 2: Fidelity.Weather = " + weather_text);
  EXPECT_EQ(logged[3], "--set-at No.Such=1 names no preference this client sets");

  run_frames(*app, seams, 1, 10ms, true);
  EXPECT_EQ(app->frame.perf_capture_requests,
            (std::vector<std::pair<std::uint64_t, std::uint32_t>>{{3, 20}, {3, 5}}));
  EXPECT_EQ(capture.texts(log_targets::kDiagnostics).back(), "frame 3: action 0x10000");
}

}  // namespace
}  // namespace ostrel::client_runtime
