#include <ostrel/primitives/try.hpp>
#include <ostrel/transport/handshake.hpp>

#include <array>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/crc.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/optional.hpp>

namespace ostrel::transport {

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::array<std::uint8_t, 4> le32(std::uint64_t v) {
  std::array<std::uint8_t, 4> out{};
  primitives::le::put_u32(out.data(), static_cast<std::uint32_t>(v));
  return out;
}

std::expected<void, NetError> need(std::uint32_t bit, std::span<const std::uint8_t> b,
                                   std::size_t size) {
  if (b.size() < size) {
    return std::unexpected(NetError::section_too_short(bit, size, b.size()));
  }
  return {};
}

struct CodeRow {
  std::string_view name;
  std::string_view id;
};

constexpr std::array<CodeRow, kNetErrorCodeCount> kCodes{{
    {"None", "ID_NetError_None"},
    {"BadServerAddress", "ID_NetError_BadServerAddress"},
    {"CantBind", "ID_NetError_CantBind"},
    {"CantSocket", "ID_NetError_CantSocket"},
    {"CantCrypto", "ID_NetError_CantCrypto"},
    {"AbortedHandshake", "ID_NetError_AbortedHandshake"},
    {"RunningSpeedhack", "ID_ConnectionError_RunningSpeedhack"},
    {"NoLogonServer", "ID_ConnectionError_NoLogonServer"},
    {"NetVersionMismatch", "ID_ConnectionError_NetVersionMismatch"},
    {"ServerFull", "ID_ConnectionError_ServerFull"},
    {"BadCryptoKey", "ID_ConnectionError_BadCryptoKey"},
    // The misspelling is the protocol's: the wire value is the hash of this exact text.
    {"InsufficientPrivilege", "ID_ConnectionError_InsufficientPriveledge"},
    {"SecondLogon", "ID_ConnectionError_SecondLogon"},
    {"ServerClosedConnection", "ID_ConnectionError_ServerClosedConnection"},
    {"ServerTimedOutClient", "ID_ConnectionError_ServerTimedOutClient"},
    {"ClientTimedOutServer", "ID_ConnectionError_ClientTimedOutServer"},
    {"PlayerAlreadyLoggedOn", "ID_ConnectionError_PlayerAlreadyLoggedOn"},
    {"ClientLogOnFailed", "ID_ConnectionError_ClientLogOnFailed"},
    {"AccountAuthenticationFailed", "ID_ConnectionError_AccountAuthenticationFailed"},
    {"LogonServerMigrated", "ID_ConnectionError_LogonServerMigrated"},
    {"Generic", "ID_ConnectionError_Generic"},
}};

}  // namespace

ConnectionAuthenticator ConnectionAuthenticator::account_only(std::string_view account) {
  ConnectionAuthenticator auth;
  auth.type = kAccountOnly;
  auth.account.assign(account);
  for (char& c : auth.account) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return auth;
}

ConnectionAuthenticator ConnectionAuthenticator::account_password(std::string_view account,
                                                                  std::string_view password) {
  ConnectionAuthenticator auth = account_only(account);
  auth.type = kAccountPassword;
  Bytes packed = astring_pack(as_bytes(password));
  auth.second_blob = SecretBytes(packed.size());
  auth.second_blob.append(packed);
  wipe(packed);
  return auth;
}

std::expected<SecretBytes, NetError> ConnectionAuthenticator::pack() const {
  const Bytes account_bytes = pstring_pack(as_bytes(account));
  Bytes second;
  if ((flags & kSecondName) != 0) {
    second = pstring_pack(as_bytes(second_name.value_or(std::string())));
  }
  for (std::size_t len : {first_blob.size(), second_blob.size()}) {
    if (len > 0xFFFFFFFFu) {
      return std::unexpected(NetError::payload_too_long(len));
    }
  }
  const std::size_t total =
      12 + account_bytes.size() + second.size() + 4 + first_blob.size() + 4 + second_blob.size();
  SecretBytes out(total);
  out.append(le32(type));
  out.append(le32(flags));
  out.append(le32(third));
  out.append(account_bytes);
  out.append(second);
  out.append(le32(first_blob.size()));
  out.append(first_blob);
  out.append(le32(second_blob.size()));
  out.append(second_blob.view());
  return out;
}

void write_form(std::string& out, const ConnectionAuthenticator& a) {
  primitives::RecordForm(out, "ConnectionAuthenticator")
      .field("type", a.type)
      .field("flags", a.flags)
      .field("third", a.third)
      .field("account", a.account)
      .field("second_name", a.second_name)
      .field("first_blob", a.first_blob)
      .field("second_blob", a.second_blob)
      .end();
}

std::expected<SecretBytes, NetError> build_login_request_as(std::string_view version,
                                                            const ConnectionAuthenticator& auth) {
  auto packed = OSTREL_TRY(auth.pack());
  if (packed.size() > kMaxAuthenticatorSize) {
    return std::unexpected(NetError::payload_too_long(packed.size()));
  }
  const Bytes version_bytes = pstring_pack(as_bytes(version));
  const std::size_t total = version_bytes.size() + 4 + packed.size();
  // The section is the whole payload of its datagram, whose length field the receiver
  // accepts only up to 0xFFE0.
  if (total > 0xFFE0) {
    return std::unexpected(NetError::payload_too_long(total));
  }
  SecretBytes out(total);
  out.append(version_bytes);
  out.append(le32(packed.size()));
  out.append(packed.view());
  return out;
}

std::expected<SecretBytes, NetError> build_login_request(const ConnectionAuthenticator& auth) {
  return build_login_request_as(kClientVersion, auth);
}

SecretBytes login_datagram(const SecretBytes& section) {
  ProtoHeader header;
  header.header_ = flag::LoginRequest;
  header.datalen_ = static_cast<std::uint16_t>(section.size());
  header.checksum_ = combine_checksum(header.hash(), hash32(section.view()), 0);
  const auto head = header.to_bytes();
  SecretBytes out(head.size() + section.size());
  out.append(head);
  out.append(section.view());
  return out;
}

std::expected<Bytes, NetError> control_datagram(std::uint32_t bit, Bytes body,
                                                std::uint16_t recipient, std::uint16_t iteration) {
  OutPacket packet;
  packet.header.recipient_ = recipient;
  packet.header.iteration_ = iteration;
  OSTREL_TRY_VOID(packet.add_optional_header(bit, std::move(body)));
  return packet.serialize(false, 0);
}

std::expected<ConnectRequest, NetError> ConnectRequest::from_bytes(
    std::span<const std::uint8_t> b) {
  OSTREL_TRY_VOID(need(flag::ConnectRequest, b, 32));
  return ConnectRequest{primitives::le::u64(b, 8), primitives::le::u32(b, 16),
                        primitives::le::u32(b, 20), primitives::le::u32(b, 24)};
}

Bytes ConnectRequest::to_bytes() const {
  Bytes out(32, 0);
  primitives::le::put_u64(out.data() + 8, cookie);
  primitives::le::put_u32(out.data() + 16, client_id);
  primitives::le::put_u32(out.data() + 20, incoming_seed);
  primitives::le::put_u32(out.data() + 24, outgoing_seed);
  return out;
}

std::expected<ServerSwitch, NetError> ServerSwitch::from_bytes(std::span<const std::uint8_t> b) {
  OSTREL_TRY_VOID(need(flag::ServerSwitch, b, 8));
  return ServerSwitch{primitives::le::u32(b, 0), primitives::le::u32(b, 4)};
}

Bytes ServerSwitch::to_bytes() const {
  Bytes out;
  primitives::le::append_u32(out, sequence);
  primitives::le::append_u32(out, type);
  return out;
}

std::expected<Referral, NetError> Referral::from_bytes(std::span<const std::uint8_t> b) {
  OSTREL_TRY_VOID(need(flag::Referral, b, 32));
  Referral r;
  r.cookie = primitives::le::u64(b, 0);
  r.port = static_cast<std::uint16_t>(b[10] << 8 | b[11]);
  r.address = static_cast<std::uint32_t>(b[12]) << 24 | static_cast<std::uint32_t>(b[13]) << 16 |
              static_cast<std::uint32_t>(b[14]) << 8 | b[15];
  r.recipient = primitives::le::u16(b, 24);
  return r;
}

Bytes Referral::to_bytes() const {
  Bytes out(32, 0);
  primitives::le::put_u64(out.data(), cookie);
  primitives::le::put_u16(out.data() + 8, 2);
  out[10] = static_cast<std::uint8_t>(port >> 8);
  out[11] = static_cast<std::uint8_t>(port);
  out[12] = static_cast<std::uint8_t>(address >> 24);
  out[13] = static_cast<std::uint8_t>(address >> 16);
  out[14] = static_cast<std::uint8_t>(address >> 8);
  out[15] = static_cast<std::uint8_t>(address);
  primitives::le::put_u16(out.data() + 24, recipient);
  return out;
}

Bytes cookie_body(std::uint64_t cookie) {
  Bytes out;
  primitives::le::append_u64(out, cookie);
  return out;
}

std::uint32_t elf_hash(std::string_view text) {
  std::uint32_t h = 0;
  for (char c : text) {
    // The bytes count as signed characters, as the server's hash reads them.
    h = (h << 4) +
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    const std::uint32_t g = h & 0xF0000000u;
    if (g != 0) {
      h ^= g >> 24;
      h &= ~g;
    }
  }
  return h;
}

std::string_view name(NetErrorCode code) {
  return kCodes[static_cast<std::size_t>(code)].name;
}

std::string_view id_string(NetErrorCode code) {
  return kCodes[static_cast<std::size_t>(code)].id;
}

std::uint32_t string_id(NetErrorCode code) {
  return elf_hash(id_string(code));
}

Bytes pack(NetErrorCode code) {
  Bytes out;
  primitives::le::append_u32(out, string_id(code));
  primitives::le::append_u32(out, 8);
  return out;
}

std::optional<NetErrorCode> unpack_net_error(std::span<const std::uint8_t> section) {
  if (section.size() < 4) {
    return std::nullopt;
  }
  const std::uint32_t value = primitives::le::u32(section, 0);
  for (std::size_t i = 0; i < kNetErrorCodeCount; ++i) {
    const auto code = static_cast<NetErrorCode>(i);
    if (string_id(code) == value) {
      return code;
    }
  }
  return std::nullopt;
}

void write_form(std::string& out, NetErrorCode code) {
  out += name(code);
}

void write_form(std::string& out, const ConnectRequest& r) {
  primitives::RecordForm(out, "ConnectRequest")
      .raw_field("cookie", primitives::hex(r.cookie, 16))
      .field("client_id", r.client_id)
      .raw_field("incoming_seed", primitives::hex(r.incoming_seed, 8))
      .raw_field("outgoing_seed", primitives::hex(r.outgoing_seed, 8))
      .end();
}

void write_form(std::string& out, const ServerSwitch& s) {
  primitives::RecordForm(out, "ServerSwitch")
      .field("sequence", s.sequence)
      .field("type", s.type)
      .end();
}

void write_form(std::string& out, const Referral& r) {
  primitives::RecordForm(out, "Referral")
      .raw_field("cookie", primitives::hex(r.cookie, 16))
      .field("port", r.port)
      .raw_field("address", primitives::hex(r.address, 8))
      .field("recipient", r.recipient)
      .end();
}

}  // namespace ostrel::transport
