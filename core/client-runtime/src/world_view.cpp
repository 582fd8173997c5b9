// What the renderer shows of the App's world: the objects mirrored into it with their census,
// the drawn world torn down, and world positions placed on the window.

#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/frame.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/space.hpp>

#include <algorithm>
#include <bit>

namespace ostrel::client_runtime {

namespace log = primitives::log;

namespace {

constexpr float kLandblockUnits = 192.0F;
// A point nearer than this in front of the viewer is not placed.
constexpr float kNearestDepth = 0.5F;
// The census counts compared by bit length: moved and motions.
constexpr std::size_t kMovedCount = 9;
constexpr std::size_t kMotionsCount = 10;

using primitives::Vec3;

// The rotation's matrix columns: the viewer's right, forward and up axes.
struct Axes {
  Vec3 right;
  Vec3 forward;
  Vec3 up;
};

Axes viewer_axes(const primitives::Quat& rotation) {
  const std::array<float, 9> m = primitives::l2g(rotation);
  return {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
}

}  // namespace

std::uint64_t bit_length(std::uint64_t value) {
  return static_cast<std::uint64_t>(std::bit_width(value));
}

bool same_census(const std::array<std::uint64_t, 13>& kept,
                 const std::array<std::uint64_t, 13>& now) {
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const bool by_length = i == kMovedCount || i == kMotionsCount;
    if (kept[i] != (by_length ? bit_length(now[i]) : now[i])) {
      return false;
    }
  }
  return true;
}

void App::sync_objects() {
  // 1.
  if (auto synced =
          world.world_presentation->sync_objects(store, *world.object_stream, *world.world_state);
      !synced) {
    log::warn(log_targets::kApp, "object sync failed: {}", synced.error().display());
  }

  // 2.
  if (world.world_state->has_character()) {
    if (const auto player_id = world.object_stream->world().objects.player) {
      world.world_state->adopt_server_id(*player_id);
    }
    world.object_stream->sync_physics_at(*store, *world.world_state, frame.timer.time.value);
  }

  // 3. The census, the moved and motions counts stored by their bit lengths.
  std::array<std::uint64_t, 13> counts{};
  if (const client_platform::Scene* scene = world.world_presentation->scene(*world.world_state)) {
    const client_platform::SceneCensus census = scene->census();
    counts[0] = scene->server_object_count();
    counts[1] = census.animated;
    counts[2] = census.held;
    counts[3] = census.setups;
    counts[4] = census.object_triangles;
  }
  const ObjectStreamPort::Counters counters = world.object_stream->counters();
  std::copy(counters.begin(), counters.end(), counts.begin() + 5);
  auto& kept = diagnostics.object_census_snapshot;
  if (kept && same_census(*kept, counts)) {
    return;
  }
  if (!diagnostics.object_census_gate.ready(
          primitives::LocalTime{platform.clock->monotonic_secs()})) {
    return;
  }
  kept = counts;
  (*kept)[kMovedCount] = bit_length(counts[kMovedCount]);
  (*kept)[kMotionsCount] = bit_length(counts[kMotionsCount]);
  log::debug(
      log_targets::kApp,
      "{} object(s) drawn ({} animated, {} held, {} setups, {} triangles) -- {} created, {} "
      "merged, {} recreated, {} removed, {} moved, {} motions, {} parent events, {} out of a "
      "container",
      counts[0], counts[1], counts[2], counts[3], counts[4], counts[5], counts[6], counts[7],
      counts[8], counts[9], counts[10], counts[11], counts[12]);
}

void App::reset_world_view() {
  // The presentation frees the world, then the objects' physics.
  const std::uint32_t released = world.world_presentation->release_world(*world.world_state);
  world.object_stream->release_physics_world();
  frame.frame_events.push(FrameEvent::with_word(FrameEventKind::WorldTornDown, released));

  // The working scene configuration back to the kept copy: the static scene, if any, is
  // shown again.
  world.static_view = world.static_scene;

  // A held landscape is released so that it loads again.
  if (world.landscape_hold) {
    if (SceneMutPort* scene = world.world_presentation->scene_mut(*world.world_state)) {
      scene->release_held_landscape();
    }
    world.landscape_hold = false;
  }

  // The view's marks start over at now.
  world.view_time_mark = frame.timer.time.value;
  world.view_landblock_mark.reset();
  world.view_loading_mark.reset();

  // The movement keys, steering and orbit stick as at bring-up; mouse look released.
  player.explore_keys.fill(false);
  player.mouse_steering.clear();
  player.orbit_stick = {0.0F, 0.0F};
  mouse_look_button(false);

  // The next census of each kind is logged.
  diagnostics.census_snapshot.reset();
  diagnostics.object_census_snapshot.reset();

  log::debug(log_targets::kApp,
             "(1) -- world torn down, {} texture slot(s) released, landscape re-armed: {}",
             released, world.static_view.has_value());
}

std::optional<ScreenPoint> App::screen_point_depth(const primitives::Position& position,
                                                   float depth_bias) const {
  // 1 and 2.
  if (!world.world_state->has_world() || !world.world_state->has_character()) {
    return std::nullopt;
  }
  const client_platform::Scene* scene = world.world_presentation->scene(*world.world_state);
  if (scene == nullptr) {
    return std::nullopt;
  }
  const client_platform::PickScene& pick = scene->as_pick_scene();
  const primitives::Frame viewer = pick.viewer();

  // 3 and 4.
  const client_platform::Size surface = platform.presentation->size();
  const float fov = pick.fov_y_rad(surface.width, surface.height);
  const client_platform::ViewportRect viewport = world.interaction->game_viewport().value_or(
      client_platform::ViewportRect{0, 0, surface.width, surface.height});

  // 5. The viewer's axes: its rotation applied to +x, +y and +z.
  const auto [right, forward, up] = viewer_axes(viewer.rotation);

  // 6. The point relative to the viewer, across landblocks from the world's origin block.
  const std::uint32_t cell = position.cell.value;
  const auto block_x = static_cast<std::int32_t>(cell >> 24);
  const auto block_y = static_cast<std::int32_t>((cell >> 16) & 0xFFU);
  const auto [origin_x, origin_y] = world.world_state->origin_block();
  const Vec3 rel{(static_cast<float>(block_x - origin_x) * kLandblockUnits) +
                     position.frame.origin.x - viewer.origin.x,
                 (static_cast<float>(block_y - origin_y) * kLandblockUnits) +
                     position.frame.origin.y - viewer.origin.y,
                 position.frame.origin.z - viewer.origin.z};

  // 7.
  const float depth = primitives::dot(forward, rel);
  if (depth < kNearestDepth) {
    return std::nullopt;
  }

  // 8 to 11.
  const float t = primitives::math::tanf(fov * 0.5F);
  const client_platform::ViewParams params = scene->view_params(surface.width, surface.height);
  const float near_plane = params.near_plane;
  const float far_plane = params.far_plane;
  const float sx = primitives::dot(right, rel);
  const float sy = -primitives::dot(up, rel);
  const float half_x = (static_cast<float>(viewport.width) - 1.0F) * 0.5F;
  const float half_y = (static_cast<float>(viewport.height) - 1.0F) * 0.5F;
  const float focal = half_y / t;
  const float screen_x = half_x + (sx * focal / depth);
  const float screen_y = half_y + (sy * focal / depth);

  // 12.
  const float d = std::clamp(far_plane / (far_plane - near_plane) *
                                 (1.0F - (near_plane / std::max(depth - depth_bias, near_plane))),
                             0.0F, 1.0F);

  // 13.
  if (screen_x < 0.0F || screen_x >= static_cast<float>(viewport.width) || screen_y < 0.0F ||
      screen_y >= static_cast<float>(viewport.height)) {
    return std::nullopt;
  }
  return ScreenPoint{static_cast<float>(viewport.x) + screen_x,
                     static_cast<float>(viewport.y) + screen_y, d};
}

}  // namespace ostrel::client_runtime
