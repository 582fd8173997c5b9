#pragma once

// Where the network link of one world stands, and the link status the UI shows: whether
// the client is connected, how long ago the last heartbeat was, and the packet loss. The
// shown status is a per-thread value of the main thread; nothing locks it.

#include <cstdint>
#include <optional>
#include <string>

#include <ostrel/primitives/time.hpp>
#include <ostrel/transport/handshake.hpp>

namespace ostrel::client_link {

using primitives::LocalTime;
using transport::NetErrorCode;

// Idle → LoginAuthenticating → LoginConnecting → Connected; Failed (with why) from the first
// three, Disconnected from Connected. Failed and Disconnected are final for the link.
struct LinkStatus {
  enum class Kind : std::uint8_t {
    Idle,
    LoginAuthenticating,
    LoginConnecting,
    Connected,
    Disconnected,
    Failed,  // with `code`
  };

  Kind kind = Kind::Idle;
  NetErrorCode code = NetErrorCode::None;

  static constexpr LinkStatus of(Kind kind) { return {kind, NetErrorCode::None}; }
  static constexpr LinkStatus failed(NetErrorCode code) { return {Kind::Failed, code}; }

  bool is(Kind other) const { return kind == other; }
  // Failed or Disconnected: nothing brings the link back.
  bool is_final() const { return kind == Kind::Failed || kind == Kind::Disconnected; }

  friend constexpr bool operator==(LinkStatus a, LinkStatus b) {
    return a.kind == b.kind && (a.kind != Kind::Failed || a.code == b.code);
  }
};

// The variant name, and "Failed(ClientTimedOutServer)".
void write_form(std::string& out, LinkStatus status);

namespace link_status_holder {

// The calling thread's shown status goes to not connected.
void disconnected();
// Connected from `now`, with no packet loss counted yet (a loss of 1.0 until the first
// report).
void on_connected(LocalTime now);
void on_heartbeat(LocalTime now);
void on_packet_loss(double value);

// Nothing while not connected; else the seconds since the last heartbeat, never below 0.
std::optional<double> connection_status(LocalTime now);
bool connected();
float packet_loss();

}  // namespace link_status_holder

}  // namespace ostrel::client_link
