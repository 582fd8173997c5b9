// One frame of the running client: a few services before the phases, then the fourteen
// phases in their fixed order, each timed and traced under its name and journalled as it
// starts. The work of each phase that this client does so far is here; the phases that bring
// in the session, the UI and the world take theirs from the layers that own it, in the places
// this driver gives them.

#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>

namespace ostrel::client_runtime {

namespace log = primitives::log;
using client_platform::Presentation;
using client_platform::Shell;
using client_platform::Size;

namespace {

void open_phase(FrameSpans& spans, FrameEvents& events, FrameStep step) {
  spans.step(step);
  events.push(FrameEvent::phase_started(step));
}

// The run ends: quit asked and the run state Stopped.
bool stop(Platform& platform, FrameState& frame) {
  platform.pump.state.quit_asked = true;
  frame.run_state = RunState::Stopped;
  return false;
}

// Phase 1: the clock's sample into the game-time timer.
void sample_clock(FrameState& frame, const Platform& platform) {
  frame.timer.update_time(*platform.clock);
}

// Phase 3's check of the connection failure that ends a run without launcher screens; made
// whether or not there is a link.
bool connection_failed(const SessionRoad& session) {
  return session.connect_failure.has_value();
}

// Phases 9 to 12; false when the renderer frame would not start or end.
bool draw_frame(Platform& platform, FrameState& frame, const WorldSide& world,
                const Diagnostics& diagnostics, const client_config::Config& config, Shell& shell,
                FrameSpans& spans) {
  Presentation& presentation = *platform.presentation;
  open_phase(spans, frame.frame_events, FrameStep::PrepareDevice);
  // The frame goes on whatever the answer; a failure is only logged.
  if (auto prepared = presentation.prepare_graphics_device(); !prepared) {
    log::warn(log_targets::kFrame, "preparing the graphics device failed: {}",
              prepared.error().display());
  }

  open_phase(spans, frame.frame_events, FrameStep::BeginFrame);
  if (auto started = presentation.start_frame(); !started) {
    log::error(log_targets::kFrame, "starting a frame failed: {}", started.error().display());
    return false;
  }

  open_phase(spans, frame.frame_events, FrameStep::DrawWorld);
  const bool has_world = world.world_state->has_world();
  if (config.report) {
    diagnostics.records->hold_report(*config.report, has_world, !frame.report_placed);
    if (has_world && world.world_state->has_character()) {
      frame.report_placed = true;
    }
  }
  if (auto viewport = presentation.set_game_viewport(std::nullopt); !viewport) {
    log::warn(log_targets::kFrame, "draw failed: {}", viewport.error().display());
  }
  if (auto drawn = presentation.draw_scene(); !drawn) {
    log::warn(log_targets::kFrame, "draw failed: {}", drawn.error().display());
  }

  open_phase(spans, frame.frame_events, FrameStep::PresentFrame);
  if (auto overlay = shell.draw_ui(presentation); !overlay) {
    log::warn(log_targets::kFrame, "the UI overlay failed: {}", overlay.error().display());
  }
  draw_perf_panel(presentation, diagnostics);
  if (auto ended = presentation.end_frame(); !ended) {
    log::error(log_targets::kFrame, "finishing a frame failed: {}", ended.error().display());
    return false;
  }
  frame.frame_events.push(FrameEvent::of(FrameEventKind::FramePresented));
  return true;
}

// Phase 13's sleep: 17 ms a frame while hidden, none while visible, the background frame
// time while unfocused.
void pace(Platform& platform) {
  const bool hidden = platform.window_minimized || platform.presentation->window_hidden();
  client_platform::pace_frame(*platform.pacer, *platform.window, platform.pump.state.active,
                              hidden);
}

}  // namespace

bool App::frame_with_drawing(Shell& shell, bool draw) {
  FrameSpans spans = FrameSpans::begin(frames_presented() + 1, *frame.phase_time);
  ++frame.frame_number;
  frame.teleport_delivery_start.reset();
  if (frame.fixed_step_event_limit) {
    frame.fixed_step_events = 0;
  }
  FrameEvents& events = frame.frame_events;

  // The services before the phases: the frame statistics with the performance capture, the
  // slow-frame check, the journal's frame closed, then the command line's scripted inputs.
  frame_statistics();
  perf_capture_use_time();
  slow_frame_check();
  events.recycle(events.drain_frame());
  scripted_use_time();

  open_phase(spans, events, FrameStep::UiQueue);
  ui_queue_phase(shell);

  open_phase(spans, events, FrameStep::Clock);
  sample_clock(frame, platform);

  open_phase(spans, events, FrameStep::WindowEvents);
  {
    client_platform::Pump& pump = platform.pump;
    client_platform::WindowHost& window = *platform.window;
    const std::uint32_t tick = platform.clock->tick_ms();
    pump.full_screen_allowed = true;
    window.hold_at_login_size(false);
    const auto pumped =
        window.pump_events(config.size.width, config.size.height, platform.presented_full_screen);
    for (const auto& event : pumped.events) {
      handle_window_event(event, tick);
    }
    shell.window_input(*this, tick);
    if (pumped.close_requested) {
      pump.state.quit_asked = true;
    }
    // A quit ends the frame here, before any presentation change it was asked with.
    if (pump.state.quit_asked) {
      return stop(platform, frame);
    }
    if (pump.state.alt_enter_asked) {
      if (pump.state.active) {
        pump.full_screen_wanted = pump.full_screen_allowed && !pump.full_screen_wanted;
      }
      pump.state.alt_enter_asked = false;
    }
    if (pump.full_screen_wanted != platform.presented_full_screen ||
        Size{config.size.width, config.size.height} != platform.presented_size ||
        config.sync_to_refresh != platform.presented_sync) {
      change_presentation();
    }
  }

  open_phase(spans, events, FrameStep::Network);
  read_network();
  if (connection_failed(session)) {
    return stop(platform, frame);
  }
  if (!connect_failure_use_time()) {
    return false;
  }
  deliver_session_events(shell, frame.timer.time.value);

  open_phase(spans, events, FrameStep::LoginEvents);
  login_events_phase(shell);
  open_phase(spans, events, FrameStep::Packets);
  packets_phase();
  open_phase(spans, events, FrameStep::AssetCache);
  cache_queue(shell);
  open_phase(spans, events, FrameStep::Ui);
  ui_phase(shell);
  open_phase(spans, events, FrameStep::World);
  world_phase(shell);

  if (draw && !draw_frame(platform, frame, world, diagnostics, config, shell, spans)) {
    frame.run_state = RunState::Stopped;
    return false;
  }

  open_phase(spans, events, FrameStep::Pace);
  if (draw) {
    pace(platform);
  }
  frame.last_phase_times = spans.times();

  if (session.login_progress == 3) {
    return stop(platform, frame);
  }
  // A session end asked for while the launcher screens are in use is the session's lifecycle's.
  if (config.frames && frames_presented() >= *config.frames) {
    return stop(platform, frame);
  }
  return true;
}

}  // namespace ostrel::client_runtime
