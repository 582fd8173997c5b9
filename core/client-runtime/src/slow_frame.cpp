// The slow-frame check: the frame that just ended, with where the player stood and how fast
// they moved, goes into the slow-frame log; when the log asks for a report, the report file is
// written with the pairs that describe the client and the player is told where it went.

#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

#include <cmath>
#include <limits>
#include <tuple>

namespace ostrel::client_runtime {

namespace log = primitives::log;

namespace {

constexpr double kBlock = 192.0;
// Slow frames of a world's first seconds are not reported.
constexpr double kWorldGraceSecs = 3.0;
// The speeds compare with a frame at most this much older.
constexpr double kSpeedWindowSecs = 0.25;

GlobalPoint global_of(const HitchSample& sample) {
  return {sample.landblock[0] * kBlock + sample.local[0],
          sample.landblock[1] * kBlock + sample.local[1], sample.z};
}

}  // namespace

GlobalPoint global_point(std::uint32_t cell, const std::array<float, 3>& local) {
  return global_point(static_cast<std::int32_t>(cell >> 24),
                      static_cast<std::int32_t>((cell >> 16) & 0xFF), local);
}

GlobalPoint global_point(std::int32_t block_x, std::int32_t block_y,
                         const std::array<float, 3>& local) {
  return {block_x * kBlock + local[0], block_y * kBlock + local[1], local[2]};
}

std::int32_t landblock_of(double global) {
  const double block = std::floor(global / kBlock);
  constexpr auto kLow = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr auto kHigh = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  if (!(block >= kLow && block <= kHigh)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(block);
}

void place_sample(HitchSample& sample, const GlobalPoint& point) {
  sample.landblock = {landblock_of(point.x), landblock_of(point.y)};
  sample.local = {static_cast<float>(point.x - sample.landblock[0] * kBlock),
                  static_cast<float>(point.y - sample.landblock[1] * kBlock)};
  sample.z = point.z;
}

std::pair<float, float> sample_speeds(std::span<const HitchSample> recent,
                                      const HitchSample& sample) {
  const HitchSample* earlier = nullptr;
  for (auto it = recent.rbegin(); it != recent.rend(); ++it) {
    if (it->start < sample.start - kSpeedWindowSecs) {
      break;
    }
    if (it->kind != PlaceKind::None) {
      earlier = &*it;
    }
  }
  if (earlier == nullptr || !(sample.start > earlier->start)) {
    return {0.0F, 0.0F};
  }
  const double elapsed = sample.start - earlier->start;
  const GlobalPoint from = global_of(*earlier);
  const GlobalPoint to = global_of(sample);
  const double across = std::hypot(to.x - from.x, to.y - from.y);
  return {static_cast<float>(across / elapsed),
          static_cast<float>(static_cast<double>(to.z - from.z) / elapsed)};
}

void App::slow_frame_check() {
  DiagnosticsPort& records = *diagnostics.records;
  const double t = platform.clock->monotonic_secs() - frame.start_instant;
  const WorldStatePort& state = *world.world_state;
  const bool has_world = state.has_world();
  if (has_world && !diagnostics.world_was_present) {
    records.set_hitch_grace(t + kWorldGraceSecs);
  }
  diagnostics.world_was_present = has_world;
  if (!diagnostics.frame_start.had_previous) {
    return;
  }

  const float frame_time = diagnostics.frame_start.frame_time;
  HitchSample sample;
  sample.start = t - static_cast<double>(frame_time);
  sample.frame_time_ms = frame_time * 1000.0F;
  for (std::size_t i = 0; i < sample.phase_ms.size(); ++i) {
    sample.phase_ms[i] = frame.last_phase_times[i] * 1000.0F;
  }
  sample.costs = platform.presentation->frame_costs();

  std::optional<GlobalPoint> point;
  if (has_world) {
    if (state.has_character()) {
      if (const std::optional<CharacterPlace> place = state.character_place()) {
        point = global_point(place->cell, place->origin);
      }
    } else if (const std::optional<ViewerPlace> viewer = state.viewer_place()) {
      point = global_point(viewer->block_x, viewer->block_y, viewer->local);
    }
  }
  if (point) {
    const std::optional<float> explore = player.teleport->explore_speed();
    sample.kind = explore ? PlaceKind::Explore : PlaceKind::World;
    sample.explore_speed = explore.value_or(0.0F);
    place_sample(sample, *point);
    std::tie(sample.horizontal_speed, sample.vertical_speed) =
        sample_speeds(records.hitch_frames(), sample);
  }

  if (const std::optional<HitchRequest> request = records.hitch_record(sample)) {
    write_hitch_report(*request);
  }
}

void App::write_hitch_report(const HitchRequest& request) {
  DiagnosticsPort& records = *diagnostics.records;
  const bool has_world = world.world_state->has_world();
  const bool exploring = player.teleport->explore_speed().has_value();
  const client_platform::RenderContext context = platform.presentation->render_context(has_world);

  std::string mode;
  if (exploring) {
    mode = fmt::format("explore over the {} files",
                       config.era.value_or(primitives::EraId::Eor).display_name());
  } else {
    mode = has_world ? "in a world" : "the screens before a world";
  }
  TextPairs pairs{
      {"client", fmt::format("Ostrel 0.4.1 ({})", diagnostics.build_label)},
      {"mode", mode},
      {"gpu", context.gpu},
      {"driver", context.driver},
      {"present mode", context.present_mode},
      {"enhanced lighting", context.enhanced_lighting ? "true" : "false"},
      {"land radius", fmt::format("{}", config.land_radius)},
      {"threshold ms", fmt::format("{}", diagnostics.slow_frame_threshold_ms)},
  };
  if (has_world) {
    pairs.emplace_back("report", records.visual_report_line());
  }
  const std::string text = records.hitch_report(request, pairs);

  const auto unix_seconds = static_cast<std::int64_t>(platform.clock->unix_secs());
  const std::string name = records.hitch_file_name(request.kind, unix_seconds,
                                                   platform.clock->utc_offset_secs(unix_seconds));
  const std::filesystem::path folder = records.hitch_folder(config.prefs_path.parent_path());
  const auto written = records.hitch_write(folder, name, text);
  std::string told;
  if (written) {
    log::info(log_targets::kDiagnostics, "hitch report saved: {}", written->string());
    const std::string file = written->has_filename() ? written->filename().string() : name;
    told = fmt::format("The last 30 seconds of frames were saved to {}.", file);
  } else {
    log::warn(log_targets::kDiagnostics, "hitch report not saved to {}: {}", folder.string(),
              written.error());
    told = fmt::format("The frame timings could not be saved: {}.", written.error());
  }

  if (request.kind == 0) {
    return;
  }
  if (exploring) {
    player.teleport->note_copied(told, frame.timer.time.value);
  } else if (has_world) {
    world.object_stream->world().scroll.add_feedback_to_scroll(told, 0, 0,
                                                               client_contract::Feedback{});
  }
}

}  // namespace ostrel::client_runtime
