#include <ostrel/client-net/events.hpp>

#include <ostrel/client-net/outbound.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <type_traits>

namespace ostrel::client_net {

using primitives::hex;
using primitives::RecordForm;
using primitives::write_wrapped;

std::string SessionError::message() const {
  using K = Kind;
  switch (kind) {
    case K::Encoding:
    case K::Malformed:
      if (codec) {
        return codec->message();
      }
      return kind == K::Encoding ? "the message could not be encoded"
                                 : "the message could not be decoded";
    case K::NotSent:
      return "not sent";
    case K::LoginQueueIgnoresEverythingButQuentarChat:
      return "the login queue takes nothing but the chat-room service's messages";
    case K::NoHandler:
      return "nothing here handles the message";
    case K::ShortBuffer:
      return "the message is too short to hold its header";
    case K::StaleOrderedStamp:
      return "the event's stamp is older than the ones already delivered";
    case K::PlayerAlreadyCreated:
      return "the player was already created";
    case K::HeldEventEvicted:
      return "a held event was pushed out by newer ones";
    case K::ParkedMessageEvicted:
      return "a parked object message was pushed out by newer ones";
  }
  return "the session refused the message";
}

void write_form(std::string& out, const OutboundMessage& message) {
  RecordForm(out, "OutboundMessage")
      .field("blob", message.blob)
      .field("sequence", message.sequence)
      .field("queue", message.queue)
      .field("game_action", message.game_action)
      .end();
}

void write_form(std::string& out, const SessionError& error) {
  using K = SessionError::Kind;
  switch (error.kind) {
    case K::Encoding:
    case K::Malformed: {
      const std::string_view name = error.kind == K::Encoding ? "Encoding" : "Malformed";
      if (error.codec) {
        write_wrapped(out, name, *error.codec);
      } else {
        out += name;
      }
      return;
    }
    case K::NotSent:
      out += "NotSent";
      return;
    case K::LoginQueueIgnoresEverythingButQuentarChat:
      out += "LoginQueueIgnoresEverythingButQuentarChat";
      return;
    case K::NoHandler:
      out += "NoHandler";
      return;
    case K::ShortBuffer:
      out += "ShortBuffer";
      return;
    case K::StaleOrderedStamp:
      out += "StaleOrderedStamp";
      return;
    case K::PlayerAlreadyCreated:
      out += "PlayerAlreadyCreated";
      return;
    case K::HeldEventEvicted:
      out += "HeldEventEvicted";
      return;
    case K::ParkedMessageEvicted:
      out += "ParkedMessageEvicted";
      return;
  }
}

void write_form(std::string& out, const DisconnectReason& reason) {
  using K = DisconnectReason::Kind;
  switch (reason.kind) {
    case K::ServerDied:
      out += "ServerDied";
      return;
    case K::CharacterError:
      write_wrapped(out, "CharacterError", reason.code);
      return;
    case K::AccountBooted:
      out += "AccountBooted";
      return;
    case K::AccountBanned:
      out += "AccountBanned";
      return;
    case K::LoggedOff:
      out += "LoggedOff";
      return;
    case K::Transport:
      write_wrapped(out, "Transport", reason.code);
      return;
  }
}

void write_form(std::string& out, const SessionState& state) {
  using K = SessionState::Kind;
  switch (state.kind) {
    case K::Connected:
      out += "Connected";
      return;
    case K::CharacterSelect:
      out += "CharacterSelect";
      return;
    case K::Patching:
      out += "Patching";
      return;
    case K::EnteringWorld:
      out += "EnteringWorld";
      return;
    case K::Playable:
      out += "Playable";
      return;
    case K::Disconnected:
      write_wrapped(out, "Disconnected", state.reason);
      return;
  }
}

void write_form(std::string& out, const DddEvent& event) {
  std::visit(
      [&out](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ddd::Interrogation>) {
          write_wrapped(out, "Interrogation", e.message);
        } else if constexpr (std::is_same_v<T, ddd::Begin>) {
          write_wrapped(out, "Begin", e.message);
        } else if constexpr (std::is_same_v<T, ddd::Data>) {
          write_wrapped(out, "Data", *e.message);
        } else if constexpr (std::is_same_v<T, ddd::Error>) {
          write_wrapped(out, "Error", e.message);
        } else if constexpr (std::is_same_v<T, ddd::End>) {
          out += "End";
        } else if constexpr (std::is_same_v<T, ddd::PatchtimePending>) {
          out += "PatchtimePending";
        } else if constexpr (std::is_same_v<T, ddd::OverlayManifest>) {
          write_wrapped(out, "OverlayManifest", *e.message);
        } else {
          write_wrapped(out, "BulkOffer", e.message);
        }
      },
      event);
}

void write_form(std::string& out, const SessionEvent& event) {
  std::visit(
      [&out](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        namespace ev = event;
        if constexpr (std::is_same_v<T, ev::CharacterSet>) {
          write_wrapped(out, "CharacterSet", *e.set);
        } else if constexpr (std::is_same_v<T, ev::WorldInfo>) {
          write_wrapped(out, "WorldInfo", e.info);
        } else if constexpr (std::is_same_v<T, ev::CharacterError>) {
          write_wrapped(out, "CharacterError", e.code);
        } else if constexpr (std::is_same_v<T, ev::CharacterScreenMessage>) {
          write_wrapped(out, "CharacterScreenMessage", e.text);
        } else if constexpr (std::is_same_v<T, ev::AccountBooted>) {
          write_wrapped(out, "AccountBooted", e.reason);
        } else if constexpr (std::is_same_v<T, ev::AccountBanned>) {
          write_wrapped(out, "AccountBanned", e.banned);
        } else if constexpr (std::is_same_v<T, ev::AwaitingSubscriptionExpiration>) {
          write_wrapped(out, "AwaitingSubscriptionExpiration", e.minutes);
        } else if constexpr (std::is_same_v<T, ev::CharGenVerification>) {
          write_wrapped(out, "CharGenVerification", *e.response);
        } else if constexpr (std::is_same_v<T, ev::CharacterDeleted>) {
          out += "CharacterDeleted";
        } else if constexpr (std::is_same_v<T, ev::LoggedOff>) {
          out += "LoggedOff";
        } else if constexpr (std::is_same_v<T, ev::ServerReady>) {
          out += "ServerReady";
        } else if constexpr (std::is_same_v<T, ev::PlayerDescription>) {
          write_wrapped(out, "PlayerDescription", *e.description);
        } else if constexpr (std::is_same_v<T, ev::PlayerCreated>) {
          write_wrapped(out, "PlayerCreated", e.player);
        } else if constexpr (std::is_same_v<T, ev::QuentarChat>) {
          write_wrapped(out, "QuentarChat", e.body);
        } else if constexpr (std::is_same_v<T, ev::Ddd>) {
          write_wrapped(out, "Ddd", e.event);
        } else if constexpr (std::is_same_v<T, ev::ExtensionsNegotiated>) {
          write_wrapped(out, "ExtensionsNegotiated", e.names);
        } else if constexpr (std::is_same_v<T, ev::UiMessage>) {
          RecordForm(out, "UiMessage")
              .raw_field("opcode", hex(e.opcode, 4))
              .field("body", e.body)
              .end();
        } else if constexpr (std::is_same_v<T, ev::WorldObjectMessage>) {
          RecordForm(out, "WorldObjectMessage")
              .raw_field("opcode", hex(e.opcode, 4))
              .field("body", e.body)
              .end();
        } else if constexpr (std::is_same_v<T, ev::OrderingReset>) {
          out += "OrderingReset";
        } else if constexpr (std::is_same_v<T, ev::StateChanged>) {
          write_wrapped(out, "StateChanged", e.state);
        } else if constexpr (std::is_same_v<T, ev::Dropped>) {
          RecordForm(out, "Dropped")
              .field("reason", e.reason)
              .raw_field("opcode", hex(e.opcode, 4))
              .field("queue", e.queue)
              .end();
        } else {
          RecordForm(out, "NotSent")
              .raw_field("opcode", hex(e.opcode, 4))
              .field("error", e.error)
              .end();
        }
      },
      event);
}

}  // namespace ostrel::client_net
