#include <ostrel/client-config/preferences.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/shutdown.hpp>
#include <ostrel/primitives/log.hpp>

#include <fmt/format.h>

#include <array>

namespace ostrel::client_runtime {

namespace log = primitives::log;
using client_platform::shutdown::Outcome;

namespace {

constexpr std::array<std::string_view, kCleanupSteps> kStepNames{"DetachUiPreferences",
                                                                 "SaveKeyMap",
                                                                 "Disconnect",
                                                                 "CommunicationSystem",
                                                                 "CleanupNet",
                                                                 "LanguageInfo",
                                                                 "CleanupUi",
                                                                 "CleanupPreferences",
                                                                 "DeleteGlobals",
                                                                 "CleanupDatabase",
                                                                 "SoundManager",
                                                                 "ReleaseClient",
                                                                 "WaitIdle"};

}  // namespace

std::string_view name(Step step) {
  const auto index = static_cast<std::size_t>(step);
  return index < kStepNames.size() ? kStepNames[index] : "Unknown";
}

void write_form(std::string& out, Step step) {
  out += name(step);
}

void write_form(std::string& out, const CleanupLog& log) {
  out += "CleanupLog [";
  for (std::size_t i = 0; i < log.steps.size(); ++i) {
    out += i == 0 ? "" : ", ";
    out += fmt::format("({}, {})", name(log.steps[i].first),
                       client_platform::shutdown::name(log.steps[i].second));
  }
  out += "]";
}

CleanupLog App::shutdown(std::unique_ptr<App> app, client_platform::Shell& shell) {
  CleanupLog cleanup;
  App& a = *app;

  // 1. The kept appraisals, served a last time and written out.
  a.world.interaction->service_kept_appraisals(true);

  // 2. What the position reporter did over the frames whose world phase ran.
  const auto& reporter = a.session.position_reporter;
  log::debug(log_targets::kShutdown,
             "position reporter -- {} x 0xF753, {} x 0xF61C, {} gated, {} encode failures, over "
             "{} frame(s)",
             reporter.positions_sent, reporter.movements_sent, reporter.positions_skipped,
             reporter.send_failures, a.frame.frame_events.count(FrameEventKind::ControlChecked));

  // 3, 4.
  cleanup.push(Step::DetachUiPreferences, Outcome::NotInThisBuild);
  cleanup.push(Step::SaveKeyMap, shell.save_bindings());

  // 5. The log-off, while the link and its session still exist.
  if (!a.session.link) {
    cleanup.push(Step::Disconnect, Outcome::Nothing);
  } else {
    client_link::NetLink& link = *a.session.link;
    link.client.session().log_off();
    const client_link::LogOffCount count = link.log_off_server();
    if (count.written > 0 || count.built == 0) {
      log::info(log_targets::kShutdown, "0x8000 Disconnect sent to {} connection(s)",
                count.written);
      cleanup.push(Step::Disconnect, Outcome::Ran);
    } else {
      log::warn(log_targets::kShutdown,
                "the Disconnect was built for {} connection(s) and none of them was written to "
                "the socket",
                count.built);
      cleanup.push(Step::Disconnect, Outcome::Nothing);
    }
  }

  // 6, 7. Dropping the link closes its socket.
  cleanup.push(Step::CommunicationSystem, Outcome::NotInThisBuild);
  if (auto link = std::exchange(a.session.link, std::nullopt)) {
    link.reset();
    cleanup.push(Step::CleanupNet, Outcome::Ran);
  } else {
    cleanup.push(Step::CleanupNet, Outcome::Nothing);
  }

  // 8, 9.
  cleanup.push(Step::LanguageInfo, Outcome::NotInThisBuild);
  shell.release_pointer();
  shell.drop_front_end();
  cleanup.push(Step::CleanupUi, Outcome::Ran);

  // 10. The preferences, after the front end is gone and before audio and the renderer.
  const bool saved = client_config::save_user_preferences(
      a.config.prefs_path,
      [&a](client_contract::UserPreferences& document) { a.save_window_size(document); });
  cleanup.push(Step::CleanupPreferences, saved ? Outcome::Ran : Outcome::Nothing);

  // 11, 12. The store goes with the App.
  cleanup.push(Step::DeleteGlobals, Outcome::NotInThisBuild);
  cleanup.push(Step::CleanupDatabase, Outcome::Ran);

  // 13. Audio's output stops as it is dropped.
  if (auto audio = std::move(a.world.audio)) {
    audio.reset();
    cleanup.push(Step::SoundManager, Outcome::Ran);
  } else {
    cleanup.push(Step::SoundManager, Outcome::Nothing);
  }

  // 14, 15. The GPU wait is the last step before the renderer goes.
  cleanup.push(Step::ReleaseClient, Outcome::NotInThisBuild);
  if (auto idle = a.platform.presentation->wait_idle(); !idle) {
    log::warn(log_targets::kShutdown, "wait_idle failed: {}", idle.error().display());
    cleanup.push(Step::WaitIdle, Outcome::Nothing);
  } else {
    cleanup.push(Step::WaitIdle, Outcome::Ran);
  }

  // 16. The presentation and everything else.
  app.reset();
  return cleanup;
}

void App::save_window_size(client_contract::UserPreferences& document) const {
  const client_platform::WindowHost& window = *platform.window;
  if (window.player_sizes_window()) {
    std::optional<client_platform::ScreenPoint> corner;
    if (platform.window_rect) {
      corner = client_platform::ScreenPoint{platform.window_rect->left, platform.window_rect->top};
    } else if (const auto rect = window.window_rect()) {
      corner = client_platform::ScreenPoint{rect->x, rect->y};
    }
    const bool full_screen = window.full_screen_of_its_own();
    std::optional<client_config::Point> position;
    if (corner) {
      const auto kept = window.kept_position(corner->x, corner->y);
      position = client_config::Point{kept.x, kept.y};
    }
    client_config::write_window_place(document, full_screen, position);
  }
  if (platform.player_window_size) {
    client_config::write_window_size(
        document, {platform.player_window_size->width, platform.player_window_size->height},
        starting_size);
  }
}

}  // namespace ostrel::client_runtime
