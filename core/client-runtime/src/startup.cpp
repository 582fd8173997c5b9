// The shell start: input, audio, the preferences with the quality choice, the shell's user
// interface, the world's facts and the game tables.

#include <ostrel/client-config/preferences.hpp>
#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-contract/value_families.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <chrono>

namespace ostrel::client_runtime {

namespace log = primitives::log;
namespace cc = client_contract;

std::vector<cc::DisplayMode> standard_display_modes() {
  constexpr std::uint32_t kBits = 32;
  constexpr std::pair<std::uint32_t, std::uint32_t> kSizes[] = {
      {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},  {1280, 960},
      {1280, 1024}, {1360, 768},  {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050},
      {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160},
  };
  std::vector<cc::DisplayMode> modes;
  for (const auto& [width, height] : kSizes) {
    modes.push_back({width, height, 0, kBits});
  }
  return modes;
}

std::uint32_t ran2_seed(const client_platform::Clock& clock) {
  const auto since = clock.unix_time();
  if (!since) {
    return 1;
  }
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(*since).count());
}

std::expected<void, StartupError> App::start_shell(client_platform::Shell& shell) {
  // 1. Input.
  shell.start_input(*this);

  // 2. Audio: a headless run is silent and draws the same sounds every time.
  const std::uint32_t seed = config.headless ? 1 : ran2_seed(*platform.clock);
  auto audio =
      port_makers.make_audio(AudioStart{config.prefs_path, seed, config.sound && !config.headless});
  world.audio_seed = std::pair{seed, audio->own_seed()};
  if (const auto rate = audio->sample_rate()) {
    log::info(log_targets::kApp, "audio device at {} Hz", *rate);
  }
  world.audio = std::move(audio);

  // 3. The preferences and the user interface.
  if (config.ui) {
    cc::store::init();
    start_preferences();
    shell.set_ui_started();
    session.ui_started = true;
    if (shell.has_character_session()) {
      shell.set_character_session_input_maps(false);
    }
    shell.bring_up_ui(*this);
  }

  // 4. The world profile the run plays by.
  if (const auto& profile = config.world_rules.profile) {
    log::info(log_targets::kApp,
              "playing by the world profile {}: burden Strength {:+}, run scale {}, jump scale {}",
              *profile, config.world_rules.burden_strength_bonus, config.world_rules.run_scale,
              config.world_rules.jump_scale);
  }

  // 5 and 6.
  apply_world_facts();
  load_store_tables();
  return {};
}

void App::start_preferences() {
  // 1.
  frame.preferences_started = true;

  // 2. The display modes the window offers, or the standard ones.
  const std::vector<cc::DisplayMode> reported = platform.window->display_modes();
  const bool standard = reported.empty();
  const std::vector<cc::DisplayMode> modes = standard ? standard_display_modes() : reported;
  cc::initialize_display_preferences(modes);
  log::debug(log_targets::kDisplay, "-- {} adapter mode(s), {} resolution(s), {} refresh rate(s){}",
             reported.size(), cc::display_choices("Display.Resolution").size(),
             cc::display_choices("Display.RefreshRate").size(),
             standard ? " (standard table: no adapter modes reported)" : "");

  // 3.
  if (const auto scale = platform.window->render_scale()) {
    cc::render_scale::register_preference(*scale);
  }

  // 4. The player's file; whether it names any picture-quality setting.
  bool player_chose_quality = false;
  const auto read = client_config::read_user_preferences(config.prefs_path);
  if (!read) {
    log::warn(log_targets::kApp, "could not read {}: {}; registered defaults stand",
              config.prefs_path.string(), read.error().display());
    // A file that cannot be read may hold the player's choice: it is not overruled.
    player_chose_quality = true;
  } else if (!*read) {
    log::info(log_targets::kApp, "no UserPreferences.ini; registered defaults stand");
  } else {
    const cc::LoadCounts counts = cc::load(**read);
    log::debug(log_targets::kApp, "user preferences: {} applied, {} for other owners",
               counts.applied, counts.not_applied);
    player_chose_quality = cc::auto_quality::file_keeps_settings(**read);
  }

  // 5. The quality for this machine's graphics card.
  const auto adapter = platform.presentation->graphics_adapter();
  if (!adapter) {
    return;
  }
  const auto preset = cc::auto_quality::choose_at_start(*adapter, player_chose_quality);
  if (!preset) {
    return;
  }
  log::info(log_targets::kApp, "quality preset {} chosen for {}", cc::label(*preset),
            adapter->name);
  cc::PresetValues values = cc::auto_quality::values_choosing(*preset, *adapter);
  for (const auto& [key, value] : values) {
    cc::set_value(key, value);
  }
  auto& changes = world.interaction->tables().preference_changes;
  changes.insert(changes.end(), values.begin(), values.end());
}

void App::apply_world_facts() {
  HudEra era;
  era.forced = config.era.has_value();
  era.shown = config.era.value_or(store->container_era() == primitives::ContainerEra::Classic
                                      ? primitives::EraId::Infiltration
                                      : primitives::EraId::Eor);
  era.features = config.era_features;
  era.wire_1999 = config.wire_1999;
  world.hud->show_era(era);
  world.hud->set_world_rules(config.world_rules);
  world.object_stream->world().world_rules = config.world_rules;
  session.pregame.world_rules = config.world_rules;
}

}  // namespace ostrel::client_runtime
