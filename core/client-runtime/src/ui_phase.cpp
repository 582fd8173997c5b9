// Phase 7's first part: the era features, dialogs and the UI requests the model and the HUD
// kept, the game phase the pre-game screens show, the front end's frame, and automatic
// travel with the navigation proof. The key actions and steering follow it in the same phase.

#include <ostrel/client-contract/action_names.hpp>
#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/handshake.hpp>

#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel::client_runtime {

namespace log = primitives::log;
namespace gp = client_contract::game_phase;
using client_contract::GamePhase;
using client_contract::PregameView;
using client_contract::UiRequest;
using client_net::SessionState;
using Kind = client_net::SessionState::Kind;

namespace {

std::string phase_text(const GamePhase& phase) {
  std::string out;
  gp::write_form(out, phase);
  return out;
}

// The phase by the session's state, clearing the character flags it says.
GamePhase phase_by_session(SessionState state, const PregameView& view, CharacterFlags& flags) {
  switch (state.kind) {
    case Kind::Connected:
      flags = {};
      return gp::Connecting{};
    case Kind::CharacterSelect:
      flags.logging_off = false;
      if (!view.list_ready) {
        return gp::Connecting{};
      }
      if (!view.offline_seen) {
        return gp::Patching{};
      }
      if (flags.creating) {
        return gp::CharacterCreation{};
      }
      return gp::CharacterSelect{};
    case Kind::Patching:
      flags = {};
      return gp::Patching{};
    case Kind::EnteringWorld:
      flags = {};
      return gp::EnteringWorld{};
    case Kind::Playable:
      flags.creating = false;
      if (flags.logging_off) {
        return gp::LoggingOff{};
      }
      return gp::InWorld{};
    case Kind::Disconnected:
      flags = {};
      return gp::Disconnected{client_contract::disconnect::ServerDied{}};
  }
  return gp::Connecting{};
}

}  // namespace

void work_out_game_phase(const GamePhaseFacts& facts, PregameView& view, CharacterFlags& flags) {
  const bool refused = view.refused();
  const bool link = facts.session.has_value();

  if (link) {
    view.list_ready = facts.character_list_reached;
  } else {
    view.list_ready = !refused && !facts.launcher_screens;
  }
  view.offer_character_list = refused || link;
  view.in_world = link && facts.session->kind == Kind::Playable;
  if (!view.offer_character_list) {
    view.offline_seen = true;
  }

  // The failure text, and a network notice from a disconnect code that names one.
  std::optional<std::string> code_text;
  if (link && facts.disconnect_code && *facts.disconnect_code < transport::kNetErrorCodeCount) {
    code_text = std::string(
        transport::id_string(static_cast<transport::NetErrorCode>(*facts.disconnect_code)));
  }
  if (!refused && code_text) {
    view.failure_text = code_text;
    if (!view.disconnect_notice) {
      view.disconnect_notice = client_contract::disconnect::Net{*code_text};
    }
  }

  GamePhase next = gp::Connecting{};
  if (view.disconnect_notice) {
    next = gp::Disconnected{*view.disconnect_notice};
  } else if (link) {
    next = phase_by_session(*facts.session, view, flags);
  } else if (flags.creating) {
    next = gp::CharacterCreation{};
  } else {
    next = gp::CharacterSelect{};
  }

  const std::string after = phase_text(next);
  if (std::optional<GamePhase> before = view.shown.show(std::move(next))) {
    log::debug(log_targets::kApp, "game phase {} -> {}", phase_text(*before), after);
  }
}

void App::build_host_state() {
  GamePhaseFacts facts;
  facts.launcher_screens = config.front_door;
  if (session.link) {
    const client_link::ClientNetwork& network = session.link->client;
    facts.session = network.session().flow().state;
    facts.character_list_reached = session.pregame.character_set_received;
    const client_link::LinkStatus status = network.status();
    if (status.kind == client_link::LinkStatus::Kind::Failed) {
      facts.disconnect_code = static_cast<std::uint8_t>(status.code);
    }
  }
  CharacterFlags flags{session.creating_character, session.logging_off};
  work_out_game_phase(facts, session.pregame, flags);
  session.creating_character = flags.creating;
  session.logging_off = flags.logging_off;
}

void App::ui_phase(client_platform::Shell& shell) {
  const double now = frame.timer.time.value;
  client_model::World& model = world.object_stream->world();
  HudPort& hud = *world.hud;
  InteractionPort& interaction = *world.interaction;

  // 1. The action queue's frame.
  player.movement->begin_frame();

  // 2. The era features into the interaction layer, the model and the pregame view.
  const primitives::EraFeatures features = hud.era_features();
  interaction.set_era_features(features, hud.era_flag());
  model.set_era_features(features);
  session.pregame.era_features = features;
  session.pregame.world_era = hud.era_byte();

  // 3. The teleport steps' per-frame flags, and the quit the interaction step raised.
  player.teleport->clear_frame_flags();
  if (interaction.take_quit_flag()) {
    platform.pump.state.quit_asked = true;
  }

  // 4. The stack split follows the selection.
  client_model::refresh_stack_split(model);

  // 5. Dialogs.
  if (shell.has_front_end()) {
    world.dialogs->service(now);
  }

  // 6 and 7. The requests the model kept, then those that drop unknown spell favourites; the
  // follow-up requests they give are dropped.
  const UiRequestCallback ignore = [](const UiRequest&) {};
  for (UiRequest& request : world.object_stream->take_kept_ui_requests()) {
    (void)run_request(std::move(request), ignore, now);
  }
  for (UiRequest& request : hud.unknown_spell_favorites()) {
    (void)run_request(std::move(request), ignore, now);
  }

  // 8. The chat target.
  interaction.update_chat_target(hud.auto_target_world(), now);

  // 9. Talk focus.
  std::vector<client_model::TalkFocusNotice> talk =
      std::exchange(model.chat.talk_focus_notices, {});
  const bool airborne = shell.has_front_end() && world.world_state->has_world() &&
                        world.world_state->has_character() &&
                        world.world_state->character_airborne();
  interaction.offer_talk_focus_notices(std::move(talk), airborne);

  // 10. The notice lists for the front end: the interaction layer's five (the power bar's
  // reach the front end through the interaction layer's combat state).
  std::array<std::vector<std::string>, 5> notices = interaction.take_notice_lists();

  // 11. The game phase; scripted navigation preparation waits from the world's entry.
  const bool was_in_world = session.pregame.in_world;
  build_host_state();
  if (session.pregame.in_world && !was_in_world) {
    player.nav_prep_wait_start = platform.clock->monotonic_secs();
  }

  // 12. The patch events into the pregame view.
  session.pregame.patch_events = std::exchange(session.ddd_events, {});

  // 13. The world script, the per-frame UI counter and the chat entry.
  shell.drive_world_script(std::exchange(frame.scripted_actions, {}));
  interaction.clear_ui_counter();
  interaction.note_chat_entry_in_use(hud.chat_entry_focus());

  // 14. The front end's frame, or the input layer's step without a UI.
  if (shell.has_front_end()) {
    const bool character = world.world_state->has_world() && world.world_state->has_character();
    interaction.prepare_ui_dispatch(character, platform.presentation->size());
    interaction.dispatch_ui_selection_notices(character, now);
    shell.ui_frame(*this, primitives::ServerTime{now});
    if (shell.has_input_layer()) {
      shell.hand_on(player.key_actions);
    }
  } else {
    interaction.finish_chat_link_notices();
    if (shell.has_input_layer()) {
      shell.input_use_time(primitives::ServerTime{now});
      shell.hand_on(player.key_actions);
    }
  }
  notices = {};
  // The owed frame duties are the frame hook's, which runs them in its place.

  // 15. The navigation proof starts once its places are known.
  if (!player.travel->proof_running() && config.nav_proof && session.pregame.published_places) {
    player.travel->start_proof(*config.nav_proof, session.pregame.published_places);
  }

  // 16 to 18. The map places, the published navigation and travel.
  travel_use_time();
}

namespace {

client_contract::ActionId action_named(std::string_view name) {
  return client_contract::action_for_enum_name(name).value_or(0);
}

}  // namespace

bool App::travel_full_step_due() const {
  const TravelPort& travel = *player.travel;
  return travel.proof_running() || !config.nav_prep.empty() || travel.has_journey() ||
         travel.has_waiting_requests() || travel.planner_answer_waiting();
}

void App::travel_use_time() {
  // The published navigation (with the map places beside it).
  take_published();

  TravelPort& travel = *player.travel;
  WorldStatePort& state = *world.world_state;
  const bool character = state.has_world() && state.has_character();
  const std::optional<std::string> world_name =
      session.link ? session.link->client.session().world_name() : std::nullopt;

  if (!travel_full_step_due()) {
    if (world_name) {
      travel.note_world(*world_name);
    }
    std::optional<primitives::Position> position;
    if (character && travel.wants_position()) {
      position = state.character_position();
    }
    travel.idle(position);
    travel.show_idle_status();
    frame.frame_events.push(FrameEvent::of(FrameEventKind::TravelStepped));
    return;
  }

  const double now = frame.timer.time.value;
  const double raw_now = platform.clock->monotonic_secs();
  const bool wants_position = travel.wants_position();

  // 1. Position, obstacles, portals and portal space.
  std::optional<primitives::Position> position;
  if (character && wants_position) {
    position = state.character_position();
  }
  // 3. The spell table and the academy landblocks, read once a position is known.
  if (position && !player.spell_table && store) {
    if (auto bytes = store->read(primitives::DataId{kSpellTableRecord})) {
      if (auto table =
              assets::SpellTable::decode_payload(primitives::DataId{kSpellTableRecord}, *bytes)) {
        player.spell_table = std::make_shared<const assets::SpellTable>(std::move(*table));
      }
    }
  }
  if (position && !player.academy_blocks && store) {
    player.academy_blocks = travel.academy_blocks(*store);
  }
  // 4. The world's facts, with the hand-backs.
  NavWorldFacts facts = state.nav_facts(player.academy_blocks, character);

  // 5. Navigation preparation.
  std::vector<std::string> preparation;
  if (!travel.proof_running()) {
    if (!config.nav_prep.empty() && wants_position && raw_now - player.nav_prep_wait_start > 5.0) {
      preparation = std::exchange(config.nav_prep, {});
    }
  } else {
    NavProofStep step{raw_now, world_name, facts, session.pregame.published_places};
    for (ProofCommand& command : travel.proof_use_time(std::move(step))) {
      if (std::holds_alternative<proof_command::Stop>(command)) {
        break;
      }
      if (auto* line = std::get_if<proof_command::Line>(&command)) {
        preparation.push_back(std::move(line->text));
      } else {
        log::debug(log_targets::kApp, "the navigation proof cleared its timeout");
      }
    }
  }

  // 6 and 7. Obstacles and locked doors.
  if (facts.obstacles) {
    travel.set_obstacles(*facts.obstacles, position);
  }
  for (primitives::ObjectId door : state.take_locked_doors()) {
    travel.door_answered_locked(door);
  }

  // 8. The step.
  MovementPort& movement = *player.movement;
  const bool steering = movement.player_movement() || movement.movement_press_queued();
  TravelStep step;
  step.now = now;
  step.raw_now = raw_now;
  step.spell_table = player.spell_table;
  step.features = session.pregame.era_features;
  step.world = world_name;
  step.facts = std::move(facts);
  step.position = position;
  step.portal_space_off = !player.teleport->in_portal_space();
  step.steering = steering;
  step.prompt_answered = world.interaction->travel_prompt_answered();
  step.dead = character && state.character_dead();
  step.travel_answer = world.interaction->take_travel_answer();
  std::vector<TravelCommand> commands = travel.use_time(std::move(step));

  // 9. The movement presses and the status.
  player.travel_movement_presses = movement.movement_presses();
  travel.show_view_status();

  // 10. Preparation lines as typed chat.
  std::vector<UiRequest> queued;
  for (std::string& line : preparation) {
    log::info(log_targets::kApp, "--nav-prep: {}", line);
    queued.emplace_back(client_contract::ui_request::ChatLine{std::move(line), 0});
  }

  // 11. The travel commands.
  static const client_contract::ActionId forward = action_named("MovementForward");
  static const client_contract::ActionId turn_left = action_named("MovementTurnLeft");
  static const client_contract::ActionId turn_right = action_named("MovementTurnRight");
  client_model::World& model = world.object_stream->world();
  for (TravelCommand& command : commands) {
    std::visit(
        [&](auto& c) {
          using T = std::decay_t<decltype(c)>;
          namespace tc = travel_command;
          namespace ur = client_contract::ui_request;
          namespace ii = client_contract::inventory_intent;
          if constexpr (std::is_same_v<T, tc::Run>) {
            movement.steer(forward, c.on, c.on ? 1.0F : 0.0F);
          } else if constexpr (std::is_same_v<T, tc::Turn>) {
            movement.steer(turn_left, false, 0.0F);
            movement.steer(turn_right, false, 0.0F);
            if (c.way == tc::TurnWay::Left) {
              movement.steer(turn_left, true, 1.0F);
            } else if (c.way == tc::TurnWay::Right) {
              movement.steer(turn_right, true, 1.0F);
            }
          } else if constexpr (std::is_same_v<T, tc::FaceHeading>) {
            if (character && !world.static_view) {
              state.face_heading(c.heading);
            }
          } else if constexpr (std::is_same_v<T, tc::UseObject>) {
            queued.emplace_back(ur::Use{c.object});
          } else if constexpr (std::is_same_v<T, tc::WieldItem>) {
            queued.emplace_back(ur::Inventory{ii::Wield{c.item}});
          } else if constexpr (std::is_same_v<T, tc::ToggleCombatMode>) {
            queued.emplace_back(ur::ToggleCombatMode{});
          } else if constexpr (std::is_same_v<T, tc::CastSpell>) {
            if (!model.magic.spell_table) {
              model.magic.spell_table = player.spell_table;
            }
            queued.emplace_back(ur::CastSpell{c.spell});
          } else if constexpr (std::is_same_v<T, tc::SayOnBehalf>) {
            queued.emplace_back(ur::ChatLineOnBehalf{std::move(c.text), c.window});
          } else if constexpr (std::is_same_v<T, tc::GiveItem>) {
            queued.emplace_back(ur::Inventory{ii::Give{c.item, c.target, 1}});
          } else if constexpr (std::is_same_v<T, tc::Ask>) {
            world.interaction->ask_travel(std::move(c.question));
          }
        },
        command);
  }
  if (!queued.empty()) {
    world.interaction->queue(std::move(queued));
  }
  frame.frame_events.push(FrameEvent::of(FrameEventKind::TravelStepped));
}

}  // namespace ostrel::client_runtime
