// The login handling of delivered session events: the disconnected screen's text, the
// character list, the world's facts, the link's status logged once per change, the stay in
// the world and the log-off, the data exchange's events and the automatic entry of a
// scripted run.

#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/login_conversions.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/opcodes.hpp>

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <variant>

namespace ostrel::client_runtime {

namespace log = primitives::log;
namespace ev = client_net::event;
namespace disconnect = client_contract::disconnect;
using client_net::SessionEvent;
using client_net::SessionState;
using client_platform::Shell;

namespace {

constexpr std::array<std::string_view, 25> kCharacterErrorKeys{
    "",
    "ID_CHAR_ERROR_LOGON",
    "",
    "ID_CHAR_ERROR_ACCOUNT_LOGON",
    "ID_CHAR_ERROR_SERVER_CRASH",
    "ID_CHAR_ERROR_LOGOFF",
    "ID_CHAR_ERROR_DELETE",
    "",
    "ID_CHAR_ERROR_SERVER_CRASH",
    "ID_CHAR_ERROR_ACCOUNT_INVALID",
    "ID_CHAR_ERROR_ACCOUNT_DOESNT_EXIST",
    "ID_CHAR_ERROR_ENTER_GAME_GENERIC",
    "ID_CHAR_ERROR_ENTER_GAME_STRESS_ACCOUNT",
    "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_IN_WORLD",
    "ID_CHAR_ERROR_ENTER_GAME_PLAYER_ACCOUNT_MISSING",
    "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_NOT_OWNED",
    "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_IN_WORLD_SERVER",
    "ID_CHAR_ERROR_ENTER_GAME_OLD_CHARACTER",
    "ID_CHAR_ERROR_ENTER_GAME_CORRUPT_CHARACTER",
    "ID_CHAR_ERROR_ENTER_GAME_START_SERVER_DOWN",
    "ID_CHAR_ERROR_ENTER_GAME_COULDNT_PLACE_CHARACTER",
    "ID_CHAR_ERROR_LOGON_SERVER_FULL",
    "",
    "ID_CHAR_ERROR_ENTER_GAME_CHARACTER_LOCKED",
    "ID_CHAR_ERROR_SUBSCRIPTION_EXPIRED",
};

bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

// The number a population listener hears, if any.
std::optional<std::uint32_t> population_of(const protocol::LoginWorldInfo& info) {
  // The counts are signed on the wire's side of the handling.
  const auto now = static_cast<std::int32_t>(info.connections);
  const auto most = static_cast<std::int32_t>(info.max_connections);
  if (now < 0) {
    return std::nullopt;
  }
  if ((most > 0 && now <= most) || (most <= 0 && now != 0)) {
    return static_cast<std::uint32_t>(now);
  }
  return std::nullopt;
}

std::string debug_form(std::string_view text) {
  return primitives::to_form(std::string(text));
}

std::optional<std::string_view> character_error_key(std::uint32_t code) {
  if (code >= kCharacterErrorKeys.size() || kCharacterErrorKeys[code].empty()) {
    return std::nullopt;
  }
  return kCharacterErrorKeys[code];
}

// The disconnected screen's text and notice that an event gives, if any.
std::optional<std::pair<std::string, client_contract::DisconnectNotice>> disconnect_text_of(
    const SessionEvent& event, const client_platform::Clock& clock) {
  using Result = std::pair<std::string, client_contract::DisconnectNotice>;
  if (const auto* error = std::get_if<ev::CharacterError>(&event)) {
    if (auto key = character_error_key(error->code)) {
      return Result{std::string(*key), disconnect::CharacterError{error->code}};
    }
    return std::nullopt;
  }
  if (const auto* changed = std::get_if<ev::StateChanged>(&event)) {
    if (changed->state.kind == SessionState::Kind::Disconnected &&
        changed->state.reason.kind == client_net::DisconnectReason::Kind::ServerDied) {
      return Result{"ID_NetErr_ConnectionLost", disconnect::ServerDied{}};
    }
    return std::nullopt;
  }
  if (const auto* booted = std::get_if<ev::AccountBooted>(&event)) {
    return Result{client_contract::account_booted_message(booted->reason),
                  disconnect::Booted{booted->reason}};
  }
  if (const auto* banned = std::get_if<ev::AccountBanned>(&event)) {
    const auto now = static_cast<std::int64_t>(clock.unix_secs());
    const std::int64_t minute = now % 60 == 0 ? now : now - now % 60 + 60;
    const auto expiry = static_cast<std::int32_t>(banned->banned.expiry);
    const std::int32_t offset = clock.utc_offset_secs(minute + expiry);
    return Result{
        client_contract::account_banned_message(expiry, banned->banned.reason, now, offset, ""),
        disconnect::Banned{expiry, banned->banned.reason}};
  }
  return std::nullopt;
}

}  // namespace

void App::process_logon_event_queue(Shell& shell, std::vector<SessionEvent> events) {
  SessionRoad& road = session;
  client_contract::PregameView& view = road.pregame;
  const bool scripted = config.enter_world;
  const bool ui_running = road.ui_started;
  client_model::World& model = world.object_stream->world();

  // The first pass.
  for (const SessionEvent& event : events) {
    if (auto found = disconnect_text_of(event, *platform.clock)) {
      if (!view.disconnect_text) {
        log::info(log_targets::kApp, "the disconnected screen, showing {}", found->first);
        view.note_disconnect(std::move(found->first), std::move(found->second));
      }
    }
    if (std::holds_alternative<ev::OrderingReset>(event)) {
      reset_world_view();
      world.interaction->on_end_character_session();
      model.magic.busy_count = 0;
      MovementPort& movement = *player.movement;
      movement.clear_all_commands();
      const bool run = (model.combat_options() & 0x400U) != 0;
      movement.set_default_hold_key(run);
      movement.clear_current_hold_key();
      road.hold_key_changed = run;
      client_model::ChatState& chat = model.chat;
      chat.clear_squelch_db();
      chat.talk_focus = client_model::TalkFocus::All;
      chat.menu_enabled = chat.enabled;
      if (chat.is_zurado) {
        chat.menu_enabled.fill(false);
        chat.menu_enabled[1] = true;
        chat.menu_enabled[13] = true;
      }
    } else if (std::holds_alternative<ev::LoggedOff>(event)) {
      reset_world_view();
      if (world.audio) {
        world.audio->end_world();
      }
    } else if (std::holds_alternative<ev::PlayerCreated>(event)) {
      MovementPort& movement = *player.movement;
      const bool run = (model.combat_options() & 0x400U) != 0;
      movement.set_default_hold_key(run);
      movement.mark_hold_key_for_sending();
      if (run != movement.current_hold_key()) {
        road.hold_key_changed = true;
      }
    } else if (const auto* set = std::get_if<ev::CharacterSet>(&event)) {
      if (set->set->use_quentar_chat != 0) {
        model.chat.using_quentar_chat = true;
        world.interaction->startup_quentar_chat_commands();
      }
    }
  }

  if (!road.link) {
    if (view.disconnect_notice &&
        std::holds_alternative<disconnect::OverlayRefused>(*view.disconnect_notice) &&
        (!ui_running || scripted)) {
      road.login_progress = 3;
    }
    return;
  }

  // The link's checks.
  client_link::ClientNetwork& network = road.link->client;
  const client_link::LinkStatus status = network.status();
  if (road.last_link_status != status) {
    road.last_link_status = status;
    log::info(log_targets::kApp, "link {}", primitives::to_form(status));
  }
  if (network.dropped_datagrams() != road.last_rejected_datagrams) {
    road.last_rejected_datagrams = network.dropped_datagrams();
    log::warn(log_targets::kApp, "{} datagram(s) rejected", road.last_rejected_datagrams);
  }
  if (status.kind == client_link::LinkStatus::Kind::Failed) {
    const auto code = static_cast<std::uint8_t>(status.code);
    if (code != road.last_net_error) {
      road.last_net_error = code;
      log::warn(log_targets::kApp, "net error {}", transport::id_string(status.code));
      if (!ui_running || scripted) {
        road.login_progress = 3;
      }
    }
    return;
  }
  const double clock_now = frame.timer.time.value;
  if (scripted && road.login_progress == 1 && config.linger > 0.0 && road.in_world_since &&
      clock_now - *road.in_world_since >= config.linger) {
    // The character's log-off, as the player would ask it.
    log::info(log_targets::kApp, "logging off");
    log_off_character();
    road.login_progress = 2;
  }

  // The second pass.
  for (SessionEvent& event : events) {
    std::visit(
        [&]<class E>(E& e) {
          if constexpr (std::is_same_v<E, ev::CharacterSet>) {
            client_contract::CharacterSet set = character_set_from_login(*e.set);
            std::string names;
            for (const auto& character : set.characters) {
              if (!names.empty()) {
                names += ", ";
              }
              names += character.name;
            }
            log::info(log_targets::kApp, "account {}, {} character(s): {}", debug_form(set.account),
                      set.characters.size(), names);
            world.hud->set_account_has_expansion(set.has_expansion());
            view.receive_character_set(std::move(set));
          } else if constexpr (std::is_same_v<E, ev::WorldInfo>) {
            log::info(log_targets::kApp, "world {}, {}/{} connections",
                      debug_form(e.info.world_name), e.info.connections, e.info.max_connections);
            if (road.population_listener) {
              if (auto count = population_of(e.info)) {
                road.population_listener->connections(*count);
              }
            }
            view.world_name = e.info.world_name;
          } else if constexpr (std::is_same_v<E, ev::CharacterError>) {
            log::warn(log_targets::kApp, "character error {}", e.code);
            if (!ui_running || scripted) {
              road.login_progress = 3;
            }
          } else if constexpr (std::is_same_v<E, ev::CharacterScreenMessage>) {
            log::info(log_targets::kApp, "0xF65A character screen message, {} character(s)",
                      e.text.size());
            view.character_screen_message = e.text;
          } else if constexpr (std::is_same_v<E, ev::CharGenVerification>) {
            log::info(log_targets::kApp, "0xF643 char-gen response {} for {} (0x{:08X})",
                      e.response->response_type, debug_form(e.response->identity.name),
                      e.response->identity.gid.value);
            view.receive_chargen_response(e.response->response_type);
          } else if constexpr (std::is_same_v<E, ev::CharacterDeleted>) {
            log::info(log_targets::kApp, "0xF655 the slot was deleted");
          } else if constexpr (std::is_same_v<E, ev::LoggedOff>) {
            log::info(log_targets::kApp, "logged off");
            if (!ui_running || road.login_progress == 2) {
              road.login_progress = 3;
            }
          } else if constexpr (std::is_same_v<E, ev::ServerReady>) {
            log::info(log_targets::kApp, "0xF7DF server ready");
          } else if constexpr (std::is_same_v<E, ev::PlayerDescription>) {
            log::info(log_targets::kApp, "0x0013 player description -- in world");
          } else if constexpr (std::is_same_v<E, ev::PlayerCreated>) {
            log::debug(log_targets::kApp, "0xF746 player is 0x{:08X}", e.player.value);
          } else if constexpr (std::is_same_v<E, ev::Ddd>) {
            handle_ddd_event(e.event);
          } else if constexpr (std::is_same_v<E, ev::ExtensionsNegotiated>) {
            log::info(log_targets::kApp, "the world has Velmir's extensions {}",
                      primitives::to_form(e.names));
            world.interaction->set_extensions(e.names);
          } else if constexpr (std::is_same_v<E, ev::StateChanged>) {
            if (e.state.kind != SessionState::Kind::Playable) {
              road.in_world_since.reset();
              log::info(log_targets::kApp, "session {}", primitives::to_form(e.state));
            } else {
              road.in_world_since = clock_now;
              if (!scripted) {
                log::info(log_targets::kApp, "session Playable");
              } else if (config.linger <= 0.0) {
                log::info(log_targets::kApp, "logging off");
                network.session().log_off();
                road.login_progress = 2;
              } else {
                log::info(log_targets::kApp, "in world; staying {} s", config.linger);
              }
            }
          } else if constexpr (std::is_same_v<E, ev::Dropped>) {
            log::debug(log_targets::kApp, "dropped {} on {}: {}", protocol::opcode_label(e.opcode),
                       primitives::to_form(e.queue), e.reason.message());
          } else if constexpr (std::is_same_v<E, ev::NotSent>) {
            log::warn(log_targets::kApp, "{} was not sent: {}", protocol::opcode_label(e.opcode),
                      e.error.message());
          }
        },
        event);
  }

  // The after-steps.
  if (finish_ddd_exchange()) {
    return;
  }
  if (!shell.has_front_end() && scripted && road.login_progress == 0 && view.character_set &&
      road.data_exchange_finished) {
    const client_contract::CharacterSet& set = *view.character_set;
    const client_contract::CharacterIdentity* chosen = nullptr;
    for (const auto& character : set.characters) {
      if (config.user.empty() || ascii_equal_ignoring_case(character.name, config.user)) {
        chosen = &character;
        break;
      }
    }
    if (chosen == nullptr) {
      log::info(log_targets::kApp, "the account has no characters");
      road.login_progress = 3;
      return;
    }
    log::info(log_targets::kApp, "entering the world as {}", debug_form(chosen->name));
    view.entering_character = chosen->name;
    network.enter_world(primitives::ObjectId{chosen->id}, set.account);
    road.login_progress = 1;
  }
}

}  // namespace ostrel::client_runtime
