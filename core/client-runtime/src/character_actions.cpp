// What the pre-game screens and the in-game menu ask of the account: entering the world with
// a character, deleting or restoring one, sending a new character and entering with it, and
// logging the character off.

#include <ostrel/client-link/requests.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/login_conversions.hpp>
#include <ostrel/primitives/log.hpp>

#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel::client_runtime {

namespace log = primitives::log;
namespace ca = client_contract::character_action;
namespace cga = client_contract::chargen_action;

namespace {

std::string hex_id(primitives::ObjectId id) {
  return fmt::format("0x{:08X}", id.value);
}

std::string action_form(const client_contract::CharacterAction& action) {
  return std::visit(
      [](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        const char* name = std::is_same_v<T, ca::LogOn>    ? "LogOn"
                           : std::is_same_v<T, ca::Delete> ? "Delete"
                                                           : "Restore";
        return fmt::format("{}({})", name, hex_id(a.character));
      },
      action);
}

std::string action_form(const client_contract::CharGenAction& action) {
  if (const auto* log_on = std::get_if<cga::LogOn>(&action)) {
    return fmt::format("LogOn({})", hex_id(log_on->character));
  }
  const auto& send = std::get<cga::SendCharGenResult>(action);
  return fmt::format("SendCharGenResult({:?})", send.result ? send.result->name : std::string());
}

// The listed character's name; none when the list does not hold the id.
std::optional<std::string> listed_name(const protocol::LoginCharacterSet& set,
                                       primitives::ObjectId id) {
  for (const protocol::CharacterIdentity& character : set.characters) {
    if (character.gid == id) {
      return character.name;
    }
  }
  return std::nullopt;
}

}  // namespace

double log_off_extra_delay(const client_model::World& world) {
  if (!world.objects.player) {
    return 0.0;
  }
  const client_model::Weenie* weenie = world.objects.weenie(*world.objects.player);
  if (weenie == nullptr) {
    return 0.0;
  }
  return (weenie->pwd.bitfield & (0x20U | 0x2000000U)) != 0 ? 20.0 : 0.0;
}

void App::run_character_actions(std::vector<client_contract::CharacterAction> actions) {
  if (!session.link) {
    for (const client_contract::CharacterAction& action : actions) {
      log::warn(log_targets::kApp, "{} with no server to ask", action_form(action));
    }
    return;
  }
  client_link::ClientNetwork& network = session.link->client;
  const std::string account = network.session().account();
  for (const client_contract::CharacterAction& action : actions) {
    if (const auto* log_on = std::get_if<ca::LogOn>(&action)) {
      const std::string name =
          listed_name(network.session().character_set(), log_on->character).value_or("");
      log::info(log_targets::kApp, "entering the world as {:?} ({})", name,
                hex_id(log_on->character));
      session.pregame.entering_character = name;
      network.enter_world(log_on->character, account);
      session.login_progress = 1;
    } else if (const auto* remove = std::get_if<ca::Delete>(&action)) {
      log::info(log_targets::kApp, "deleting {}", hex_id(remove->character));
      (void)network.session().delete_character(remove->character);
    } else if (const auto* restore = std::get_if<ca::Restore>(&action)) {
      log::info(log_targets::kApp, "restoring {}", hex_id(restore->character));
      (void)network.session().restore_character(restore->character);
    }
  }
}

void App::run_chargen_actions(std::vector<client_contract::CharGenAction> actions) {
  if (!session.link) {
    for (const client_contract::CharGenAction& action : actions) {
      log::warn(log_targets::kApp, "{} with no server to ask", action_form(action));
    }
    return;
  }
  client_link::ClientNetwork& network = session.link->client;
  for (const client_contract::CharGenAction& action : actions) {
    if (const auto* send = std::get_if<cga::SendCharGenResult>(&action)) {
      if (!send->result) {
        continue;
      }
      protocol::CharGenResult record = chargen_result_to_wire(*send->result);
      record.checksum_value = static_cast<std::int32_t>(record.checksum());
      log::info(log_targets::kApp,
                "0xF656 creating {:?} -- heritage {}, gender {}, town {}, {} skill entries, "
                "slot {}",
                record.name, record.heritage_group, record.gender, record.start_area,
                record.skill_advancement_classes.size(), record.slot);
      if (auto created = network.session().create_character(std::move(record)); !created) {
        log::warn(log_targets::kApp, "the new character did not leave: {}",
                  created.error().message());
      }
    } else if (const auto* log_on = std::get_if<cga::LogOn>(&action)) {
      const std::string account = network.session().account();
      log::info(log_targets::kApp, "entering the world as the new {}", hex_id(log_on->character));
      if (std::optional<std::string> name =
              listed_name(network.session().character_set(), log_on->character)) {
        session.pregame.entering_character = std::move(name);
      }
      network.enter_world(log_on->character, account);
      session.login_progress = 1;
    }
  }
}

void App::log_off_character() {
  client_model::World& model = world.object_stream->world();
  const double now = frame.timer.time.value;
  const double extra = log_off_extra_delay(model);

  // The player module goes to the server when it changed.
  if (session.link) {
    client_model::RecordingRequests requests;
    if (model.player_system.save_to_server(requests, false)) {
      frame.frame_events.push(FrameEvent::of(FrameEventKind::PlayerModuleSaved));
    }
    for (const client_model::Request& request : requests.take()) {
      (void)client_link::send_request(session.link->client.session(), request);
    }
  }

  player.teleport->request_log_off(now + 3.0 + extra);
  session.logging_off = true;

  if (session.link) {
    log::info(log_targets::kApp, "the epilogue UI requested character logoff");
    session.link->client.session().log_off();
  }

  // The keyboard movement stops, and the stop goes out at once.
  if (player.movement->disable() && world.world_state->has_world() &&
      world.world_state->has_character()) {
    world.world_state->flush_command_input();
    if (std::optional<client_net::BodyMotion> motion = world.world_state->body_motion();
        motion && session.link) {
      (void)session.position_reporter.send_movement_event(*motion, session.link->client.session(),
                                                          primitives::ServerTime{now});
    }
  }
}

}  // namespace ostrel::client_runtime
