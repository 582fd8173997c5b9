// Phase 8 of a frame: the landscape loaded at the player's placement, the simulation and the
// object stream stepped, the objects mirrored, the camera and the viewer moved, sound, the
// world-object queue, the position reports, render preferences and streaming, the second
// flush of the model's requests, and the front end's cursor, clipboard and composition.

#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/stored_options.hpp>
#include <ostrel/primitives/log.hpp>

#include <algorithm>
#include <chrono>

namespace ostrel::client_runtime {

namespace log = primitives::log;

namespace {

// The camera's time step is clamped to this, so that a long frame does not throw it.
constexpr double kLongestCameraStep = 0.25;
// A held mouse-look button turns the camera with zero motion this long after it changed.
constexpr double kMouseLookSettle = 0.2;

// The option bits the camera and the render flags read.
constexpr std::uint32_t kTrackTargetBit = 1U << 7;     // word 1
constexpr std::uint32_t kWeatherOffBit = 1U << 16;     // word 1
constexpr std::uint32_t kAlwaysDaylightBit = 1U << 0;  // word 2
constexpr std::uint32_t kFogOffBit = 1U << 21;         // word 2

std::uint16_t landblock_of(std::uint32_t cell) {
  return static_cast<std::uint16_t>(cell >> 16);
}

client_net::SessionCore* session_of(SessionRoad& road) {
  return road.link ? &road.link->client.session() : nullptr;
}

}  // namespace

double camera_step(double now, double camera_time) {
  return std::clamp(now - camera_time, 0.0, kLongestCameraStep);
}

void App::wait_for_placement(client_config::SceneConfig scene) {
  world.static_scene = scene;
  world.static_view = std::move(scene);
  log::info(log_targets::kApp, "the landscape waits for the server to place the player");
}

bool App::load_pending_scene() {
  if (!world.static_view) {
    return false;
  }
  const std::optional<primitives::ObjectId> player = world.object_stream->world().objects.player;
  if (!player) {
    return true;
  }
  const std::optional<primitives::Position> placed = world.object_stream->placement(*player);
  if (!placed) {
    return true;
  }

  // 1.1. The waiting scene at the player's placement, with the stored options.
  client_config::SceneConfig waiting = *world.static_view;
  waiting.landblock = primitives::LandblockId{landblock_of(placed->cell.value)};
  waiting.start_cell = placed->cell;
  const client_config::SceneConfig scene = with_stored_options(std::move(waiting));
  log::info(log_targets::kApp, "entering the world at landblock 0x{:04X}, cell 0x{:08X}",
            landblock_of(placed->cell.value), placed->cell.value);
  world.static_view.reset();

  // 1.2.
  if (auto loaded = world.world_presentation->load_world(*store, scene, *world.world_state);
      !loaded) {
    log::error(log_targets::kApp, "the landscape would not load: {}", loaded.error().display());
    return false;
  }

  // 1.3.
  if (SceneMutPort* drawn = world.world_presentation->scene_mut(*world.world_state)) {
    drawn->set_environment_override_state(world.environment_override);
  }
  const auto& origin = placed->frame.origin;
  world.world_state->place_character(
      CharacterPlace{placed->cell.value, {origin.x, origin.y, origin.z}});
  report_scene();
  return false;
}

void App::report_scene() {
  const client_platform::Scene* scene = world.world_presentation->scene(*world.world_state);
  if (scene == nullptr) {
    return;
  }
  const client_platform::SceneCensus census = scene->census();
  const std::uint32_t cell = world.world_state->character_place().value_or(CharacterPlace{}).cell;
  log::info(log_targets::kApp,
            "landblock 0x{:04X}, {} blocks, {} terrain surfaces, {} scenery + {} buildings + {} "
            "statics, {} triangles",
            landblock_of(cell), census.blocks, census.terrain_surfaces, census.scenery,
            census.buildings, census.statics, census.triangles);
}

void App::position_use_time() {
  WorldStatePort& state = *world.world_state;
  if (!state.has_world() || !state.has_character()) {
    return;
  }
  client_net::PositionReporter& reporter = session.position_reporter;
  const std::optional<client_net::BodyMotion> body = state.body_motion();
  if (!body) {
    reporter.enabled = false;
    return;
  }
  const bool player_known = world.object_stream->world().objects.player.has_value();
  reporter.enabled = player.movement->report_flag() && player_known && session.link;
  if (!session.link) {
    return;
  }
  const std::uint64_t failures = reporter.send_failures;
  const std::uint64_t positions = reporter.positions_sent;
  const std::uint64_t movements = reporter.movements_sent;
  reporter.use_time(*body, session.link->client.session(),
                    primitives::ServerTime{frame.timer.time.value});
  if (reporter.send_failures > failures) {
    log::warn(log_targets::kApp, "a position event would not encode");
  }
  if (positions == 0 && reporter.positions_sent > 0) {
    log::debug(log_targets::kApp,
               "0xF753 Movement_AutonomousPosition, cell 0x{:08X} (every {} s, plus a cell or "
               "contact-plane change)",
               body->position.cell.value, 1);
  }
  if (movements == 0 && reporter.movements_sent > 0) {
    log::debug(log_targets::kApp, "0xF61C Movement_MoveToState, cell 0x{:08X}",
               body->position.cell.value);
  }
}

void App::stream_world() {
  WorldPresentationPort& presentation = *world.world_presentation;
  if (auto applied = presentation.update_render_preferences(*store, *world.world_state); !applied) {
    frame.frame_events.push(FrameEvent::with_byte(FrameEventKind::RenderUpdateFailed, 0));
    log::warn(log_targets::kApp, "applying a render preference failed: {}",
              applied.error().display());
  } else {
    frame.frame_events.push(FrameEvent::of(FrameEventKind::RenderPreferencesApplied));
  }
  if (auto streamed = presentation.stream_world(*store, *world.world_state); !streamed) {
    frame.frame_events.push(FrameEvent::with_byte(FrameEventKind::RenderUpdateFailed, 1));
    log::warn(log_targets::kApp, "landblock streaming failed: {}", streamed.error().display());
  }
}

void App::interaction_use_time() {
  world.interaction->drawing_use_time(session_of(session), frame.timer.time.value);
}

void App::world_phase(client_platform::Shell& shell) {
  const double now = frame.timer.time.value;
  WorldStatePort& state = *world.world_state;
  WorldPresentationPort& presentation = *world.world_presentation;

  // 1.
  const bool waiting = load_pending_scene();

  // 2. The simulation step.
  if (!waiting) {
    DispatchContext context{selection_geometry(state.character_place()), now,
                            [this](const ObjectNotice& notice) {
                              world.interaction->dispatch_object_notice(notice);
                              world.hud->on_object_notice(notice);
                            }};
    world.interaction->record_now(now);
    world.object_stream->use_time_with_dispatch(session_of(session), now, context);
    world.interaction->record_now(now);
    world.interaction->apply_object_notices(world.object_stream->take_notices());

    // 3.
    sync_objects();

    // 4. The arrival of a teleport whose destination is in.
    if (state.has_world() && state.has_character()) {
      const client_platform::Scene* scene = presentation.scene(state);
      const bool loading_near = scene != nullptr && scene->loading_near_viewer();
      if (!loading_near && !presentation.loading_destination() &&
          session.pending_session_events.empty() && player.teleport->awaiting_arrival()) {
        player.teleport->mark_arrived();
      }
    }
  }

  // 5. Sound.
  if (!waiting && world.audio) {
    world.audio->world_use_time(presentation.scene_mut(state), state, *store, now);
  }

  // 6. The camera's time step and the copies of the keys.
  const double dt = camera_step(now, player.camera_time);
  player.camera_time = now;
  const std::array<bool, 11> camera_keys = player.explore_keys;
  const std::array<std::uint8_t, 9> movement = player.movement_input;
  player.movement_input[movement_input::kJumpAsked] = 0;
  if (state.has_world() && state.has_character() && !waiting) {
    state.refresh_run_rate(*world.hud);
  }
  const std::optional<float> explore_speed = player.teleport->explore_speed();
  if (explore_speed && state.has_world()) {
    state.set_explore_speed(*explore_speed);
  }

  SceneMutPort* scene = waiting ? nullptr : presentation.scene_mut(state);

  // 7. The scene's update and the viewer.
  if (scene != nullptr) {
    scene->mark_refresh();
    std::vector<std::uint32_t> cells = scene->update(camera_keys, movement, now, dt);
    if (!cells.empty()) {
      world.object_stream->publish_physics_cells(std::move(cells));
    }
    scene->update_viewer(camera_keys, now, dt);
    if (explore_speed) {
      state.hold_over_ground();
    }
  }

  // 8. A held mouse look turns with zero motion once it settled.
  if (platform.mouse_look_held && now >= platform.mouse_look_changed_at + kMouseLookSettle) {
    state.mouse_look(0.0F, 0.0F, now);
  }

  // 9. The character's camera-turn request and its pending motion.
  if (!waiting) {
    if (state.apply_camera_turn_request()) {
      frame.frame_events.push(FrameEvent::of(FrameEventKind::CameraTurnApplied));
    }
    if (state.take_pending_motion() && session.link) {
      if (const std::optional<client_net::BodyMotion> body = state.body_motion()) {
        session.position_reporter.send_movement_event(*body, session.link->client.session(),
                                                      primitives::ServerTime{now});
      }
    }
  }

  const client_model::World& model = world.object_stream->world();
  const client_model::Options& options = model.player_system.options;

  // 10. Target tracking.
  if (scene != nullptr) {
    const TargetTracking tracking{(options.options & kTrackTargetBit) != 0,
                                  model.get_attack_target(), model.selected};
    if (world.applied_tracking != tracking) {
      scene->update_target_tracking(tracking);
      world.applied_tracking = tracking;
    }
  }

  // 11. The render flags, applied on the first frame with a scene whatever their values.
  if (scene != nullptr) {
    const std::array<std::uint8_t, 3> flags{
        static_cast<std::uint8_t>((options.options2 & kAlwaysDaylightBit) != 0),
        static_cast<std::uint8_t>((options.options & kWeatherOffBit) != 0),
        static_cast<std::uint8_t>((options.options2 & kFogOffBit) != 0)};
    if (flags != world.applied_render_flags) {
      scene->set_always_daylight(flags[0] != 0);
      scene->set_weather_enabled(flags[1] == 0);
      scene->set_world_fog(flags[2] == 0);
      world.applied_render_flags = flags;
    }
  }

  // 12.
  world_object_queue(shell);

  // 13.
  player_teleport_use_time(shell);
  sync_objects();
  frame.frame_events.push(FrameEvent::of(FrameEventKind::ObjectsResynced));

  // 14.
  if (state.has_world() && state.take_motion_rebaseline() && state.has_character()) {
    if (const std::optional<client_net::BodyMotion> body = state.body_motion()) {
      session.position_reporter.rebaseline_motion(body->raw_motion_state);
    }
  }

  // 15. The control transfer, through the scene (the teleport step may have changed it).
  if (SceneMutPort* drawn = waiting ? nullptr : presentation.scene_mut(state)) {
    ControlTransfer transfer = drawn->control_transfer(*player.movement, model.combat);
    if (transfer.passed) {
      frame.frame_events.push(
          FrameEvent::with_byte(FrameEventKind::ControlTransferred, transfer.source));
      if (shell.has_front_end()) {
        shell.deliver_power_bar_notices(std::move(transfer.power_bar_notices));
      }
    }
    if (transfer.finished) {
      frame.frame_events.push(FrameEvent::of(FrameEventKind::MotionFinished));
    }
  }
  frame.frame_events.push(FrameEvent::of(FrameEventKind::ControlChecked));

  // 16.
  position_use_time();

  // 17.
  object_identity_use_time();

  // 18.
  stream_world();

  // 19. The viewer's cell and the landblock census behind their gate.
  if (const SceneMutPort* viewed = presentation.scene_mut(state)) {
    if (const std::optional<ViewerCell> cell = viewed->viewer_cell()) {
      if (world.last_viewer_log != cell) {
        log::debug(log_targets::kApp, "viewer cell 0x{:08X} ({}), {} interior batch(es)",
                   cell->cell, cell->indoors ? "indoors" : "outdoors", cell->interior_batches);
        world.last_viewer_log = cell;
      }
    } else {
      world.last_viewer_log.reset();
    }
    const std::optional<std::uint16_t> block = viewed->viewer_landblock();
    const client_platform::Scene* read = presentation.scene(state);
    if (block && !viewed->blocks_pending() && read != nullptr) {
      const client_platform::SceneCensus census = read->census();
      if (diagnostics.census_snapshot != census &&
          diagnostics.census_gate.ready(primitives::LocalTime{platform.clock->monotonic_secs()})) {
        log::debug(log_targets::kApp,
                   "landblock 0x{:02X}{:02X}, {} blocks resident, {} terrain surfaces, {} "
                   "scenery + {} buildings + {} statics, {} triangles",
                   *block >> 8, *block & 0xFFU, census.blocks, census.terrain_surfaces,
                   census.scenery, census.buildings, census.statics, census.triangles);
        diagnostics.census_snapshot = census;
      }
    }
  } else {
    world.last_viewer_log.reset();
  }

  // 20.
  interaction_use_time();

  // 21.
  if (world.server_stub.on) {
    const std::vector<client_model::Request> queries = world.object_stream->pending_queries();
    world.server_stub.answer(queries, world.object_stream->world());
  }

  // 22.
  if (shell.has_front_end()) {
    world.interaction->drop_chat_link_pick();
  }

  // 23.
  shell.update_cursor();
  shell.sync_clipboard();
  shell.compose_ui();

  // 24.
  perf_font_use_time();
}

void App::object_identity_use_time() {
  std::optional<ObjectIdentityPrep>& prep = world.identity_prep;
  if (!prep) {
    return;
  }
  if (prep->store != store) {
    // The running build describes a store the runtime no longer holds: its work is dropped.
    prep = store ? ObjectIdentityPrep::start(store, prep->budget, true,
                                             platform.clock->monotonic_secs())
                 : std::nullopt;
    if (!prep) {
      return;
    }
  }
  if (prep->done) {
    return;
  }
  const bool has_world = world.world_state && world.world_state->has_world();
  const auto began = std::chrono::steady_clock::now();
  object_identity::SharedIndex index =
      prep->build.step(identity_step_budget(prep->budget, has_world));
  prep->longest =
      std::max<std::chrono::nanoseconds>(prep->longest, std::chrono::steady_clock::now() - began);
  if (!index) {
    return;
  }
  log::info(log_targets::kApp, "{}",
            identity_summary(prep->build, platform.clock->monotonic_secs() - prep->started,
                             prep->longest));
  prep->done = true;
  world.world_presentation->offer_object_identity(std::move(index));
}

}  // namespace ostrel::client_runtime
