#pragma once

// What the session hands to the runtime: one SessionEvent per decoded message, state
// change, refusal or unsent request, in the order they happened. Large payloads sit in
// heap allocations of their own so that every event stays small.

#include <ostrel/client-net/session_error.hpp>
#include <ostrel/primitives/boxed.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/data_messages.hpp>
#include <ostrel/protocol/error.hpp>
#include <ostrel/protocol/login_messages.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ostrel::client_net {

using primitives::NetQueue;
using primitives::ObjectId;
// Every time the session and its helpers take is the game time.
using primitives::ServerTime;
using protocol::Bytes;

struct DisconnectReason {
  enum class Kind : std::uint8_t {
    ServerDied,
    CharacterError,  // with the message's error code
    AccountBooted,
    AccountBanned,
    LoggedOff,
    Transport,  // with the link's code
  };

  Kind kind = Kind::ServerDied;
  std::uint32_t code = 0;  // only for CharacterError and Transport

  static constexpr DisconnectReason of(Kind kind, std::uint32_t code = 0) {
    return {kind, (kind == Kind::CharacterError || kind == Kind::Transport) ? code : 0};
  }

  friend constexpr bool operator==(const DisconnectReason& a, const DisconnectReason& b) {
    if (a.kind != b.kind) {
      return false;
    }
    return (a.kind != Kind::CharacterError && a.kind != Kind::Transport) || a.code == b.code;
  }
};

// "ServerDied", "CharacterError(5)".
void write_form(std::string& out, const DisconnectReason& reason);

// Where the connection stands between connecting and playing.
struct SessionState {
  enum class Kind : std::uint8_t {
    Connected,
    CharacterSelect,
    Patching,
    EnteringWorld,
    Playable,
    Disconnected,  // with `reason`
  };

  Kind kind = Kind::Connected;
  DisconnectReason reason;

  static constexpr SessionState of(Kind kind) { return {kind, {}}; }
  static constexpr SessionState disconnected(DisconnectReason reason) {
    return {Kind::Disconnected, reason};
  }

  friend constexpr bool operator==(const SessionState& a, const SessionState& b) {
    return a.kind == b.kind && (a.kind != Kind::Disconnected || a.reason == b.reason);
  }
};

// "Playable", "Disconnected(CharacterError(5))".
void write_form(std::string& out, const SessionState& state);

// The data-download events of the ClientCache queue.
namespace ddd {
struct Interrogation {
  protocol::DddInterrogation message;
  bool operator==(const Interrogation&) const = default;
};
struct Begin {
  protocol::DddBeginDdd message;
  bool operator==(const Begin&) const = default;
};
struct Data {
  primitives::Boxed<protocol::DddData> message;
  bool operator==(const Data&) const = default;
};
struct Error {
  protocol::DddError message;
  bool operator==(const Error&) const = default;
};
struct End {
  bool operator==(const End&) const = default;
};
struct PatchtimePending {
  bool operator==(const PatchtimePending&) const = default;
};
struct OverlayManifest {
  primitives::Boxed<protocol::DddOverlayManifest> message;
  bool operator==(const OverlayManifest&) const = default;
};
struct BulkOffer {
  protocol::DddBulkOffer message;
  bool operator==(const BulkOffer&) const = default;
};
}  // namespace ddd

using DddEvent = std::variant<ddd::Interrogation, ddd::Begin, ddd::Data, ddd::Error, ddd::End,
                              ddd::PatchtimePending, ddd::OverlayManifest, ddd::BulkOffer>;

// "Begin(DddBeginDdd { ... })", "End".
void write_form(std::string& out, const DddEvent& event);

namespace ddd {
// Found by argument lookup, which looks in the namespace of the variant's alternatives.
inline void write_form(std::string& out, const DddEvent& event) {
  client_net::write_form(out, event);
}
}  // namespace ddd

// One kind per struct; SessionEvent is the variant of them all.
namespace event {
struct CharacterSet {
  primitives::Boxed<protocol::LoginCharacterSet> set;
  bool operator==(const CharacterSet&) const = default;
};
struct WorldInfo {
  protocol::LoginWorldInfo info;
  bool operator==(const WorldInfo&) const = default;
};
struct CharacterError {
  std::uint32_t code = 0;
  bool operator==(const CharacterError&) const = default;
};
struct CharacterScreenMessage {
  std::string text;
  bool operator==(const CharacterScreenMessage&) const = default;
};
struct AccountBooted {
  std::optional<std::string> reason;
  bool operator==(const AccountBooted&) const = default;
};
struct AccountBanned {
  protocol::LoginAccountBanned banned;
  bool operator==(const AccountBanned&) const = default;
};
struct AwaitingSubscriptionExpiration {
  std::uint32_t minutes = 0;
  bool operator==(const AwaitingSubscriptionExpiration&) const = default;
};
struct CharGenVerification {
  primitives::Boxed<protocol::CharGenVerificationResponse> response;
  bool operator==(const CharGenVerification&) const = default;
};
struct CharacterDeleted {
  bool operator==(const CharacterDeleted&) const = default;
};
struct LoggedOff {
  bool operator==(const LoggedOff&) const = default;
};
struct ServerReady {
  bool operator==(const ServerReady&) const = default;
};
struct PlayerDescription {
  primitives::Boxed<protocol::LoginPlayerDescription> description;
  bool operator==(const PlayerDescription&) const = default;
};
struct PlayerCreated {
  ObjectId player;
  bool operator==(const PlayerCreated&) const = default;
};
struct QuentarChat {
  Bytes body;
  bool operator==(const QuentarChat&) const = default;
};
struct Ddd {
  DddEvent event;
  bool operator==(const Ddd&) const = default;
};
struct ExtensionsNegotiated {
  std::vector<std::string> names;
  bool operator==(const ExtensionsNegotiated&) const = default;
};
struct UiMessage {
  std::uint32_t opcode = 0;
  Bytes body;
  bool operator==(const UiMessage&) const = default;
};
struct WorldObjectMessage {
  std::uint32_t opcode = 0;
  Bytes body;
  bool operator==(const WorldObjectMessage&) const = default;
};
struct OrderingReset {
  bool operator==(const OrderingReset&) const = default;
};
struct StateChanged {
  SessionState state;
  bool operator==(const StateChanged&) const = default;
};
struct Dropped {
  SessionError reason;
  std::uint32_t opcode = 0;
  NetQueue queue;
  bool operator==(const Dropped&) const = default;
};
// A request the session sends on its own (the login flow's messages) that did not leave:
// the runtime shows it, since nothing else will tell the player.
struct NotSent {
  std::uint32_t opcode = 0;
  SessionError error;
  bool operator==(const NotSent&) const = default;
};
}  // namespace event

using SessionEvent =
    std::variant<event::CharacterSet, event::WorldInfo, event::CharacterError,
                 event::CharacterScreenMessage, event::AccountBooted, event::AccountBanned,
                 event::AwaitingSubscriptionExpiration, event::CharGenVerification,
                 event::CharacterDeleted, event::LoggedOff, event::ServerReady,
                 event::PlayerDescription, event::PlayerCreated, event::QuentarChat, event::Ddd,
                 event::ExtensionsNegotiated, event::UiMessage, event::WorldObjectMessage,
                 event::OrderingReset, event::StateChanged, event::Dropped, event::NotSent>;

// "StateChanged(Playable)", "Dropped { reason: NoHandler, opcode: 0xF7B1, queue: Weenie }".
void write_form(std::string& out, const SessionEvent& event);

namespace event {
inline void write_form(std::string& out, const SessionEvent& e) {
  client_net::write_form(out, e);
}
}  // namespace event

inline SessionEvent dropped(SessionError::Kind kind, std::uint32_t opcode, NetQueue queue) {
  return event::Dropped{SessionError::of(kind), opcode, queue};
}

}  // namespace ostrel::client_net
