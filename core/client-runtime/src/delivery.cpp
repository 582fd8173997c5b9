// The single road by which the session's events reach the rest of the client: every event,
// one at a time and in a fixed order, to the object stream, the interaction layer, the HUD,
// the teleport state and the login handling. Events that an event releases (messages that
// waited for the object it created) are delivered before the rest of the batch; the session's
// settle path does that releasing, over this runtime, through a work list rather than a
// recursion. Delivery is held back after the player appears and budgeted while the
// renderer paces a teleport; what is held back waits in the App, in order, for the next call.

#include <ostrel/client-net/phases.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/codecs.hpp>

#include <utility>
#include <variant>

namespace ostrel::client_runtime {

namespace log = primitives::log;
using client_contract::TeleportAnimState;
using client_net::CreatedObject;
using client_net::SessionEvent;
using client_platform::Shell;
using primitives::ObjectId;

namespace {

constexpr double kPlayerHold = 2.0;
constexpr double kTunnelHold = 0.3;
constexpr std::uint64_t kHoldFrames = 3;
constexpr double kTeleportBudgetMs = 6.0;
constexpr std::uint32_t kPlayerTeleportOpcode = 0xF751;
constexpr std::uint32_t kWeenieError0402 = 0x402;

bool in_tunnel(TeleportAnimState state) {
  return state == TeleportAnimState::TunnelFadeIn || state == TeleportAnimState::Tunnel ||
         state == TeleportAnimState::TunnelContinue || state == TeleportAnimState::TunnelFadeOut;
}

// An environment message, read whole or with at most three zero bytes after it.
std::optional<protocol::AdminEnvirons> environs_of(const SessionEvent& event) {
  const auto* message = std::get_if<client_net::event::UiMessage>(&event);
  if (message == nullptr || message->opcode != protocol::AdminEnvirons::OPCODE) {
    return std::nullopt;
  }
  auto read = protocol::read_body_padded<protocol::AdminEnvirons>(message->body);
  if (!read) {
    return std::nullopt;
  }
  return *read;
}

bool opens_sync(const SessionEvent& event) {
  if (std::holds_alternative<client_net::event::PlayerCreated>(event)) {
    return true;
  }
  const auto* message = std::get_if<client_net::event::WorldObjectMessage>(&event);
  return message != nullptr && message->opcode == kPlayerTeleportOpcode;
}

// The App's side of the session contract during one delivery: each event it is handed is
// delivered at once, or kept back, with every later one, once a hold or the budget stops
// delivery.
class DeliveryRuntime final : public client_net::SessionRuntime {
 public:
  DeliveryRuntime(App& app, Shell& shell, double now, client_net::SessionCore* session)
      : app_(app), shell_(shell), now_(now), session_(session) {}

  void apply(std::vector<SessionEvent> events) override {
    for (SessionEvent& event : events) {
      if (stopped_ || !may_deliver()) {
        stopped_ = true;
        kept_back_.push_back(std::move(event));
        continue;
      }
      deliver(std::move(event));
    }
  }

  std::vector<CreatedObject> take_created() override { return std::exchange(created_, {}); }
  std::vector<ObjectId> take_retired() override { return std::exchange(retired_, {}); }

  std::deque<SessionEvent> take_kept_back() { return std::exchange(kept_back_, {}); }

 private:
  // The hold after the player appeared, then the teleport budget.
  bool may_deliver() {
    SessionRoad& road = app_.session;
    FrameState& frame = app_.frame;
    const bool fixed_step = frame.fixed_step_event_limit.has_value();
    if (road.delivery_hold) {
      const auto [held_at, since] = *road.delivery_hold;
      const bool early = frame.frame_number < held_at + kHoldFrames;
      bool hold = false;
      if (fixed_step) {
        hold = early;
      } else {
        const double elapsed = now_ - since;
        const bool tunnel = !early && in_tunnel(app_.player.teleport->anim().state);
        hold = elapsed < (tunnel ? kTunnelHold : kPlayerHold);
      }
      if (hold) {
        return false;
      }
      road.delivery_hold.reset();
    }
    if (app_.player.teleport->anim().world_drawn) {
      if (fixed_step) {
        if (frame.fixed_step_events >= *frame.fixed_step_event_limit) {
          return false;
        }
        ++frame.fixed_step_events;
      } else if (app_.platform.presentation->paces_teleport()) {
        if (!frame.teleport_delivery_start) {
          frame.teleport_delivery_start = now_;
        }
        if ((now_ - *frame.teleport_delivery_start) * 1000.0 >= kTeleportBudgetMs) {
          return false;
        }
      }
    }
    return true;
  }

  SelectionGeometry geometry() const {
    const WorldStatePort& state = *app_.world.world_state;
    return selection_geometry(state.has_world() ? state.character_place() : std::nullopt);
  }

  // Answers whether the environment message was used up here.
  bool take_environs(const SessionEvent& event) {
    const std::optional<protocol::AdminEnvirons> environs = environs_of(event);
    if (!environs) {
      return false;
    }
    const std::int32_t option = environs->environ_option;
    if (option >= 0) {
      const std::uint8_t answer =
          app_.world.environment_override->apply_option(static_cast<std::uint32_t>(option));
      if (answer != 2) {
        app_.session.environment_flag = answer;
        if (client_platform::SceneMut* scene = app_.platform.presentation->scene_mut()) {
          scene->sync_environment_override_flags();
        }
        return true;
      }
    }
    if (!environs->is_sound_cue()) {
      return false;
    }
    std::uint32_t sound = 0;
    if (option >= 101 && option <= 114) {
      sound = static_cast<std::uint32_t>(option) + 17;
    } else if (option >= 117 && option <= 123) {
      sound = static_cast<std::uint32_t>(option) + 15;
    } else {
      return true;
    }
    const client_model::World& world = app_.world.object_stream->world();
    const bool player_present =
        world.objects.player && world.objects.physics(*world.objects.player) != nullptr;
    if (player_present && app_.session.ui_started && app_.world.audio && app_.world.sound_table) {
      app_.world.audio->play_ui_sound(*app_.world.sound_table, sound);
    }
    return true;
  }

  void deliver(SessionEvent event) {
    App& app = app_;
    ObjectStreamPort& stream = *app.world.object_stream;
    InteractionPort& interaction = *app.world.interaction;
    HudPort& hud = *app.world.hud;
    TeleportPort& teleport = *app.player.teleport;
    const WorldStatePort& state = *app.world.world_state;
    const bool with_character = state.has_world() && state.has_character();

    ++app.session.session_events_delivered;
    const bool knew_player = teleport.player_id().has_value();
    const std::uint64_t positions_before = stream.received_positions();

    interaction.prepare_ui_dispatch(with_character, app.platform.presentation->size());
    DispatchContext context{geometry(), now_, [&](const ObjectNotice& notice) {
                              interaction.dispatch_object_notice(notice);
                              hud.on_object_notice(notice);
                            }};
    stream.set_clock(now_);
    std::vector<CreatedObject> created = stream.apply_event_with_dispatch(event, context);
    stream.drain_pending_requests(session_);
    for (ObjectId retired : stream.retire_session_instances(session_)) {
      retired_.push_back(retired);
    }
    stream.set_clock(app.frame.timer.time.value);
    interaction.apply_object_notices(stream.take_notices());

    const bool consumed = take_environs(event);
    std::vector<SessionEvent> one;
    one.push_back(std::move(event));
    const std::span<const SessionEvent> list =
        consumed ? std::span<const SessionEvent>{} : std::span<const SessionEvent>{one};

    // The HUD's chat lines go to the plugin hook's list only while a hook is installed.
    std::vector<std::string> chat = app.apply_hud_events(list, now_);
    hand_to_hook(list, consumed ? nullptr : &one.front(), std::move(chat));

    stream.set_clock(now_);
    interaction.apply_events_at_boundary(
        list, geometry(), [&](const ObjectNotice& notice) { hud.on_object_notice(notice); });
    interaction.dispatch_ui_selection_notices(with_character, now_);
    teleport.apply_events(list);

    if (stream.received_positions() > positions_before && teleport.player_id()) {
      teleport.clear_arrival();
    }
    if (!knew_player && teleport.player_id()) {
      teleport.set_portal_distance(with_character ? state.portal_at() : std::nullopt);
      if (app.frame.fixed_step_event_limit || app.platform.presentation->paces_teleport()) {
        app.session.delivery_hold = std::pair{app.frame.frame_number, now_};
      }
    }
    app.player_teleport_use_time(shell_);
    if (opens_sync(one.front())) {
      app.sync_objects();
    }
    app.process_logon_event_queue(shell_, std::move(one));

    if (session_ != nullptr) {
      for (const CreatedObject& object : created) {
        created_.push_back(stream.presence(object.id, object.instance));
      }
    }
  }

  // The hook's part of one event: the 0x402 count, the hook's chat lines, outcomes and wire
  // messages, and the answer to the server's plugin audit.
  void hand_to_hook(std::span<const SessionEvent> list, const SessionEvent* unconsumed,
                    std::vector<std::string> chat) {
    HookSide& hooks = app_.hooks;
    client_platform::FrameHook* hook = hooks.hook.get();
    std::vector<client_platform::frame_hook::Outcome> outcomes = client_platform::outcomes_of(list);
    for (const auto& outcome : outcomes) {
      const auto* error =
          std::get_if<client_platform::frame_hook::Outcome::WeenieError>(&outcome.form);
      if (error != nullptr && error->code == kWeenieError0402) {
        ++app_.session.weenie_error_0402_count;
      }
    }
    if (hook != nullptr) {
      for (std::string& line : chat) {
        client_contract::ChatMessage message;
        message.body = std::move(line);
        hooks.chat_lines.push_back(std::move(message));
      }
      hooks.outcomes.insert(hooks.outcomes.end(), std::make_move_iterator(outcomes.begin()),
                            std::make_move_iterator(outcomes.end()));
      if (unconsumed != nullptr && hook->wants_messages()) {
        if (auto message = client_platform::WireMessage::from_received(*unconsumed)) {
          hooks.wire_messages.push_back(std::move(*message));
        }
      }
    }
    if (unconsumed == nullptr) {
      return;
    }
    const std::optional<client_platform::AuditReply> reply =
        client_platform::audit_reply(*unconsumed, hook);
    if (!reply || session_ == nullptr) {
      return;
    }
    const auto sent =
        std::visit([this](const auto& response) { return session_->send_action(response); },
                   reply->response());
    if (!sent) {
      log::warn(log_targets::kApp, "the plugin audit answer could not be sent: {}",
                sent.error().message());
    }
  }

  App& app_;
  Shell& shell_;
  double now_;
  client_net::SessionCore* session_;
  bool stopped_ = false;
  std::deque<SessionEvent> kept_back_;
  std::vector<CreatedObject> created_;
  std::vector<ObjectId> retired_;
};

}  // namespace

SelectionGeometry selection_geometry(std::optional<CharacterPlace> place) {
  const bool outdoors = place && (place->cell & 0xFFFFU) < 0x100U;
  return {place, outdoors ? 75.0F : 25.0F};
}

void App::deliver_session_events(Shell& shell, double now) {
  deliver_session_events_over(shell, now, session.link ? &session.link->client.session() : nullptr);
}

void App::deliver_session_events_over(Shell& shell, double now,
                                      client_net::SessionCore* session_core) {
  std::deque<SessionEvent> waiting = std::exchange(session.pending_session_events, {});
  world.object_stream->set_player_control(player.movement->control_state() != 2);
  DeliveryRuntime runtime(*this, shell, now, session_core);
  if (session_core != nullptr) {
    session_core->set_order_clock(primitives::ServerTime{now});
    std::vector<SessionEvent> first(std::make_move_iterator(waiting.begin()),
                                    std::make_move_iterator(waiting.end()));
    client_net::settle_objects(*session_core, runtime, std::move(first));
  } else {
    std::vector<SessionEvent> all(std::make_move_iterator(waiting.begin()),
                                  std::make_move_iterator(waiting.end()));
    runtime.apply(std::move(all));
  }
  std::deque<SessionEvent> kept = runtime.take_kept_back();
  // Deliveries started from inside this one put nothing back here, since they are the same
  // work list; anything a login step queued meanwhile stays behind what was kept.
  for (SessionEvent& event : session.pending_session_events) {
    kept.push_back(std::move(event));
  }
  session.pending_session_events = std::move(kept);
}

std::vector<std::string> App::apply_hud_events(std::span<const SessionEvent> events, double now) {
  return world.hud->apply_events(events, now);
}

void App::player_teleport_use_time(Shell& /*shell*/) {
  player.teleport->player_teleport_use_time(frame.timer.time.value);
}

}  // namespace ostrel::client_runtime
