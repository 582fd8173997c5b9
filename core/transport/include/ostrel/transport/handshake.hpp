#pragma once

// The sign-in handshake and the connection-management sections: the credentials block and
// login request, the server's connect request, referrals and server switches, and the
// network-error codes both sides end connections with.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <ostrel/transport/error.hpp>
#include <ostrel/transport/packet.hpp>
#include <ostrel/transport/secret.hpp>

namespace ostrel::transport {

inline constexpr std::string_view kClientVersion = "1802";
// The login section must stay readable by the receiver's length rule.
inline constexpr std::size_t kMaxAuthenticatorSize = 0xFFE0;

// The account credentials. Move-only: the packed password lives in a buffer that is wiped
// when the authenticator goes away, so it exists only while the login request is built.
struct ConnectionAuthenticator {
  static constexpr std::uint32_t kAccountOnly = 1;
  static constexpr std::uint32_t kAccountPassword = 2;
  static constexpr std::uint32_t kSecondName = 0x2;

  std::uint32_t type = kAccountOnly;
  std::uint32_t flags = 0;
  std::uint32_t third = 0;
  std::string account;  // ASCII A to Z lower-cased
  std::optional<std::string> second_name;
  Bytes first_blob;
  SecretBytes second_blob;  // the password as an astring, for type 2

  static ConnectionAuthenticator account_only(std::string_view account);
  static ConnectionAuthenticator account_password(std::string_view account,
                                                  std::string_view password);

  // type, flags, third word, the account (pstring), the second name when flags has 0x2, then
  // each blob as a u32 length and its bytes. A part too long for its u32 length is an error
  // rather than a length of 0.
  std::expected<SecretBytes, NetError> pack() const;
};

// Never shows the password: the second blob prints as hidden.
void write_form(std::string& out, const ConnectionAuthenticator& authenticator);

// The LoginRequest section body: the version as a pstring, then the packed authenticator
// as a u32 length and its bytes. An authenticator of 0xFFE1 bytes or more, or a section
// that would not fit a datagram, is refused.
std::expected<SecretBytes, NetError> build_login_request_as(std::string_view version,
                                                            const ConnectionAuthenticator& auth);
std::expected<SecretBytes, NetError> build_login_request(const ConnectionAuthenticator& auth);

// A whole datagram holding only the login section: header all zero, unencrypted.
SecretBytes login_datagram(const SecretBytes& section);

// A datagram holding one exclusive section, unencrypted, with the given header fields and
// everything else zero.
std::expected<Bytes, NetError> control_datagram(std::uint32_t bit, Bytes body,
                                                std::uint16_t recipient = 0,
                                                std::uint16_t iteration = 0);

struct ConnectRequest {
  std::uint64_t cookie = 0;
  std::uint32_t client_id = 0;      // its low 16 bits go into the client's recipient_
  std::uint32_t incoming_seed = 0;  // server to client
  std::uint32_t outgoing_seed = 0;  // client to server

  static std::expected<ConnectRequest, NetError> from_bytes(std::span<const std::uint8_t> b);
  // 32 bytes, the unread parts zero: what a server sends.
  Bytes to_bytes() const;

  friend bool operator==(const ConnectRequest&, const ConnectRequest&) = default;
};

struct ServerSwitch {
  std::uint32_t sequence = 0;
  std::uint32_t type = 0;

  static std::expected<ServerSwitch, NetError> from_bytes(std::span<const std::uint8_t> b);
  Bytes to_bytes() const;

  friend bool operator==(const ServerSwitch&, const ServerSwitch&) = default;
};

struct Referral {
  std::uint64_t cookie = 0;
  std::uint16_t port = 0;
  std::uint32_t address = 0;  // first octet most significant
  std::uint16_t recipient = 0;

  static std::expected<Referral, NetError> from_bytes(std::span<const std::uint8_t> b);
  Bytes to_bytes() const;

  friend bool operator==(const Referral&, const Referral&) = default;
};

// ConnectResponse and WorldLoginRequest bodies.
Bytes cookie_body(std::uint64_t cookie);

enum class NetErrorCode : std::uint8_t {
  None,
  BadServerAddress,
  CantBind,
  CantSocket,
  CantCrypto,
  AbortedHandshake,
  RunningSpeedhack,
  NoLogonServer,
  NetVersionMismatch,
  ServerFull,
  BadCryptoKey,
  InsufficientPrivilege,
  SecondLogon,
  ServerClosedConnection,
  ServerTimedOutClient,
  ClientTimedOutServer,
  PlayerAlreadyLoggedOn,
  ClientLogOnFailed,
  AccountAuthenticationFailed,
  LogonServerMigrated,
  Generic,
};

inline constexpr std::size_t kNetErrorCodeCount = 21;

// The ELF hash the protocol identifies string ids by.
std::uint32_t elf_hash(std::string_view text);

std::string_view name(NetErrorCode code);
std::string_view id_string(NetErrorCode code);
// The wire value: the ELF hash of the string id.
std::uint32_t string_id(NetErrorCode code);
// The NetError / NetErrorDisconnect body: the wire value, then 8.
Bytes pack(NetErrorCode code);
// The code of a body's first u32; none for a short body or an unknown value.
std::optional<NetErrorCode> unpack_net_error(std::span<const std::uint8_t> section);

void write_form(std::string& out, NetErrorCode code);
void write_form(std::string& out, const ConnectRequest& request);
void write_form(std::string& out, const ServerSwitch& server_switch);
void write_form(std::string& out, const Referral& referral);

}  // namespace ostrel::transport
