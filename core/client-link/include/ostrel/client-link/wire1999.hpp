#pragma once

// The seam to the 1999 form of the protocol. A world of that form is reached through a
// link that speaks the old packets and translates its messages both ways into the later
// forms the session knows; the network link drives it through the interfaces below and
// knows nothing of the old packets beyond their header. `Wire1999` is what an
// implementation of the 1999 link supplies; this build has none (`built_in` gives none).
//
// Threads: an implementation is used from the main thread only, like the rest of the link.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-link/error.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/transport/packet.hpp>
#include <ostrel/transport/secret.hpp>

namespace ostrel::client_link::kc1999 {

using primitives::IncomingMessage;
using primitives::LocalTime;
using primitives::NetQueue;
using transport::Bytes;

// The 1999 login credential: the account and the password joined by a colon, lower-cased.
// It holds the password, so it lives in wiped storage and never prints.
struct Credential {
  transport::SecretBytes text;
};

// The iterations of the portal and the cell data files that the 1999 login announces.
struct LoginIterations {
  std::uint32_t portal = 0;
  std::uint32_t cell = 0;

  friend bool operator==(const LoginIterations&, const LoginIterations&) = default;
};

// The header of a 1999 packet, for the trace.
struct Header {
  std::uint32_t sequence = 0;
  std::uint32_t flags = 0;
  std::uint16_t size = 0;
};

// Why a 1999 connection closed.
struct Close {
  enum class Kind : std::uint8_t {
    Refused,  // with the refusal's string id and table id
    VersionMismatch,
    LoginTimedOut,
    TimedOut,
    ServerDisconnected,
    NetError,
    BadGrant,
    LoggedOff,
  };

  Kind kind = Kind::LoggedOff;
  std::uint32_t string_id = 0;
  std::uint32_t table_id = 0;

  static Close of(Kind kind) { return {kind, 0, 0}; }
  static Close refused(std::uint32_t string_id, std::uint32_t table_id) {
    return {Kind::Refused, string_id, table_id};
  }

  friend bool operator==(const Close&, const Close&) = default;
};

// "TimedOut", "Refused { string_id: 0x..., table_id: 0x... }".
void write_form(std::string& out, const Close& close);

struct ConnectionState {
  enum class Kind : std::uint8_t { LoggingIn, LoginAccepted, Connected, Closed };

  Kind kind = Kind::LoggingIn;
  Close close;  // Closed only

  static ConnectionState of(Kind kind) { return {kind, {}}; }
  static ConnectionState closed(Close why) { return {Kind::Closed, why}; }

  friend bool operator==(const ConnectionState&, const ConnectionState&) = default;
};

// One 1999 connection: it reads the server's datagrams and keeps its own outgoing list,
// which the network link writes.
class Connection {
 public:
  virtual ~Connection() = default;

  // Whether the datagram was accepted.
  virtual bool feed(std::span<const std::uint8_t> datagram, LocalTime now) = 0;
  // Upkeep: resends, heartbeats, time-outs; appends to the outgoing list.
  virtual void tick(LocalTime now) = 0;
  // Queues the log-off datagrams.
  virtual void log_off() = 0;
  virtual ConnectionState state() const = 0;
  // The datagrams to write, in order; the list is emptied.
  virtual std::vector<Bytes> take_outgoing() = 0;
};

// The 1999 link: its connection and the translators between the two forms.
class Link1999 {
 public:
  virtual ~Link1999() = default;

  // Offers a later-form message (opcode first) to the translators.
  virtual void send(NetQueue queue, std::span<const std::uint8_t> blob) = 0;
  // The next translated message for the session, none when nothing waits.
  virtual std::optional<IncomingMessage> poll() = 0;
  virtual Connection& connection() = 0;
};

// What an implementation of the 1999 link supplies.
class Wire1999 {
 public:
  virtual ~Wire1999() = default;

  // The credential, or why it cannot be made: CredentialsTooLong, InvalidAuthentication (the
  // account or the password is empty) or CredentialCharacters (a colon in the account, which
  // separates the two, or a character outside printable ASCII).
  virtual std::expected<Credential, ClientNetworkError> credential(
      std::string_view account, std::string_view password) const = 0;
  // The connection with the credential and the iterations, and the link over it for the
  // world of that name.
  virtual std::unique_ptr<Link1999> open(Credential credential, LoginIterations iterations,
                                         std::string world_name) const = 0;
  // The header of a 1999 datagram, none when it is too short to hold one.
  virtual std::optional<Header> read_header(std::span<const std::uint8_t> datagram) const = 0;
};

// The implementation this build carries: none yet.
const Wire1999* built_in();

}  // namespace ostrel::client_link::kc1999
