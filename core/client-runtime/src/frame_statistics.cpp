// The frame measures itself: at the start of each frame the previous one goes into the
// statistics and into a running performance capture, which is written when complete and told
// to the player; the performance panel's font is uploaded once in the world phase and the
// panel drawn in the present phase.

#include <ostrel/client-contract/options_store.hpp>
#include <ostrel/client-model/commands/report_commands.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

namespace ostrel::client_runtime {

namespace log = primitives::log;

namespace {

// The chat types of the capture's line.
constexpr std::uint32_t kSavedChatType = 0;
constexpr std::uint32_t kFailedChatType = 26;
// The panel's font is an overlay of this kind.
constexpr std::uint32_t kFontOverlayKind = 2;

}  // namespace

void App::frame_statistics() {
  diagnostics.frame_start = diagnostics.records->frame_started(
      primitives::LocalTime{platform.clock->monotonic_secs()}, frame.last_phase_times);
}

void App::perf_capture_use_time() {
  DiagnosticsPort& records = *diagnostics.records;
  if (!records.capturing()) {
    return;
  }
  std::optional<CaptureFrame> recorded;
  if (diagnostics.frame_start.had_previous) {
    recorded = CaptureFrame{diagnostics.frame_start.frame_time, frame.last_phase_times,
                            platform.presentation->frame_costs()};
  }
  if (!records.capture_frame(frame.timer.reading, std::move(recorded))) {
    return;
  }
  const client_platform::RenderContext context =
      platform.presentation->render_context(world.world_state->has_world());
  const TextPairs pairs{
      {"gpu", context.gpu}, {"driver", context.driver}, {"present mode", context.present_mode}};
  std::optional<FinishedCapture> finished = records.finish_capture(pairs);
  if (!finished) {
    return;
  }
  std::string name;
  if (finished->name) {
    name = *finished->name;
  } else {
    const auto unix_seconds = static_cast<std::int64_t>(platform.clock->unix_secs());
    name = records.capture_file_name(unix_seconds, platform.clock->utc_offset_secs(unix_seconds));
  }
  // The preferences file's folder; without one the current folder.
  const std::filesystem::path folder = config.prefs_path.parent_path();
  const auto written = write_report_file(folder, name, finished->text);
  std::string text;
  std::uint32_t chat_type = kSavedChatType;
  if (written) {
    log::info(log_targets::kDiagnostics, "performance capture saved: {} ({})", written->string(),
              finished->sentence);
    text = client_model::report::capture_saved(written->string(), finished->sentence);
  } else {
    text = client_model::report::capture_failed(written.error());
    chat_type = kFailedChatType;
  }
  world.object_stream->world().scroll.add_feedback_to_scroll(text, chat_type, finished->tag,
                                                             client_contract::Feedback{});
}

void App::perf_font_use_time() {
  diagnostics.panel_shown = client_contract::performance::shown();
  if (!diagnostics.panel_shown || diagnostics.perf_font_uploaded) {
    return;
  }
  const auto uploaded = platform.presentation->overlay_upload(
      HeadlessDiagnostics::kFontKey, kFontOverlayKind, diagnostics.records->font_sheet());
  if (!uploaded) {
    log::warn(log_targets::kDiagnostics, "the performance panel's font: {}",
              uploaded.error().display());
    return;
  }
  diagnostics.perf_font_uploaded = true;
}

void draw_perf_panel(client_platform::Presentation& presentation, const Diagnostics& diagnostics) {
  if (!diagnostics.panel_shown || !diagnostics.perf_font_uploaded) {
    return;
  }
  const DiagnosticsPort& records = *diagnostics.records;
  const std::vector<std::string> lines =
      records.panel_lines(presentation.render_scale_in_use(), diagnostics.build_id);
  const auto drawn = presentation.draw_overlay(records.panel_items(lines, presentation.size()));
  if (!drawn) {
    log::warn(log_targets::kDiagnostics, "the performance panel failed: {}",
              drawn.error().display());
  }
}

}  // namespace ostrel::client_runtime
