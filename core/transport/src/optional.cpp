#include <ostrel/transport/optional.hpp>

#include <algorithm>
#include <array>
#include <bit>

#include <ostrel/primitives/le.hpp>
#include <ostrel/transport/header.hpp>

namespace ostrel::transport {

namespace {

constexpr SectionInfo fixed(std::uint32_t bit, std::string_view name, std::uint32_t size,
                            bool disposable, bool exclusive, bool time_sensitive = false) {
  return SectionInfo{bit, name, SectionSize::Fixed, size, disposable, exclusive, time_sensitive};
}

// Indexed by bit number - 8; bit 23 (0x00800000) has no entry.
constexpr std::array<SectionInfo, 20> kSections{{
    fixed(flag::ServerSwitch, "ServerSwitch", 8, false, false),
    fixed(flag::LogonServerAddr, "LogonServerAddr", 16, true, true),
    fixed(flag::EmptyHeader1, "EmptyHeader1", 0, true, true),
    fixed(flag::Referral, "Referral", 32, false, true),
    {flag::RequestRetransmit, "RequestRetransmit", SectionSize::SequenceIds, 4, true, false, false},
    {flag::RejectRetransmit, "RejectRetransmit", SectionSize::SequenceIds, 4, true, false, false},
    fixed(flag::AckSequence, "AckSequence", 4, true, false),
    fixed(flag::Disconnect, "Disconnect", 0, true, true),
    {flag::LoginRequest, "LoginRequest", SectionSize::LoginRequest, 0, true, true, false},
    fixed(flag::WorldLoginRequest, "WorldLoginRequest", 8, true, true),
    fixed(flag::ConnectRequest, "ConnectRequest", 32, true, true),
    fixed(flag::ConnectResponse, "ConnectResponse", 8, true, true),
    fixed(flag::NetError, "NetError", 8, true, true),
    fixed(flag::NetErrorDisconnect, "NetErrorDisconnect", 8, false, true),
    fixed(flag::CICMDCommand, "CICMDCommand", 8, true, true),
    {},  // 0x00800000
    fixed(flag::TimeSync, "TimeSync", 8, false, false, true),
    fixed(flag::EchoRequest, "EchoRequest", 4, false, false, true),
    fixed(flag::EchoResponse, "EchoResponse", 8, false, false, true),
    fixed(flag::Flow, "Flow", 6, false, false),
}};

std::expected<std::size_t, NetError> need(std::uint32_t bit, std::uint64_t needed,
                                          std::size_t left) {
  if (left < needed) {
    return std::unexpected(NetError::section_too_short(bit, needed, left));
  }
  return static_cast<std::size_t>(needed);
}

std::expected<std::size_t, NetError> login_request_len(std::span<const std::uint8_t> b) {
  const std::uint32_t bit = flag::LoginRequest;
  if (b.size() < 2) {
    return std::unexpected(NetError::string_overrun());
  }
  std::uint64_t length = primitives::le::u16(b, 0);
  std::uint64_t prefix = 2;
  if (length == 0xFFFF) {
    if (b.size() < 6) {
      return std::unexpected(NetError::string_overrun());
    }
    length = primitives::le::u32(b, 2);
    prefix = 6;
  }
  const std::uint64_t unpadded = prefix + length;
  const std::uint64_t string_len = (unpadded + 3) / 4 * 4;
  if (string_len > b.size()) {
    return std::unexpected(NetError::string_overrun());
  }
  if (b.size() - string_len < 4) {
    return std::unexpected(NetError::section_too_short(bit, string_len + 4, b.size()));
  }
  const std::uint32_t blob_len = primitives::le::u32(b, static_cast<std::size_t>(string_len));
  if (blob_len >= 0xFFE1) {
    return std::unexpected(NetError::section_too_short(bit, blob_len, b.size()));
  }
  return need(bit, string_len + 4 + blob_len, b.size());
}

}  // namespace

const SectionInfo* section_info(std::uint32_t bit) {
  if (!std::has_single_bit(bit)) {
    return nullptr;
  }
  const int number = std::countr_zero(bit);
  if (number < 8 || number > 27 || number == 23) {
    return nullptr;
  }
  return &kSections[static_cast<std::size_t>(number - 8)];
}

std::expected<std::size_t, NetError> section_len(std::uint32_t bit,
                                                 std::span<const std::uint8_t> b) {
  const SectionInfo* info = section_info(bit);
  if (info == nullptr) {
    return std::unexpected(NetError::undefined_bits(bit));
  }
  switch (info->kind) {
    case SectionSize::Fixed:
      return need(bit, info->size, b.size());
    case SectionSize::SequenceIds: {
      if (b.size() < 4) {
        return std::unexpected(NetError::section_too_short(bit, 4, b.size()));
      }
      const std::uint32_t count = primitives::le::u32(b, 0);
      if (count > kMaxSequenceIds) {
        return std::unexpected(NetError::too_many_sequence_ids(bit, count));
      }
      return need(bit, 4 + 4 * static_cast<std::uint64_t>(count), b.size());
    }
    case SectionSize::LoginRequest:
      return login_request_len(b);
  }
  return std::unexpected(NetError::undefined_bits(bit));
}

std::vector<std::uint32_t> seq_ids(std::span<const std::uint8_t> section) {
  std::vector<std::uint32_t> ids;
  if (section.size() < 4) {
    return ids;
  }
  const std::size_t declared = primitives::le::u32(section, 0);
  const std::size_t present = (section.size() - 4) / 4;
  const std::size_t count = std::min({declared, present, std::size_t{kMaxSequenceIds}});
  ids.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    ids.push_back(primitives::le::u32(section, 4 + 4 * i));
  }
  return ids;
}

std::vector<std::uint8_t> seq_ids_body(std::span<const std::uint32_t> ids) {
  std::vector<std::uint8_t> body;
  body.reserve(4 + 4 * ids.size());
  primitives::le::append_u32(body, static_cast<std::uint32_t>(ids.size()));
  for (std::uint32_t id : ids) {
    primitives::le::append_u32(body, id);
  }
  return body;
}

std::vector<std::uint8_t> pstring_pack(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> out;
  if (text.size() < 0xFFFF) {
    primitives::le::append_u16(out, static_cast<std::uint16_t>(text.size()));
  } else {
    primitives::le::append_u16(out, 0xFFFF);
    primitives::le::append_u32(
        out, text.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(text.size()));
  }
  out.insert(out.end(), text.begin(), text.end());
  while (out.size() % 4 != 0) {
    out.push_back(0);
  }
  return out;
}

std::vector<std::uint8_t> astring_pack(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> out;
  const std::size_t n = text.size();
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0x3FFF) {
    out.push_back(static_cast<std::uint8_t>((n >> 8) + 0x80));
    out.push_back(static_cast<std::uint8_t>(n));
  } else {
    out.push_back(static_cast<std::uint8_t>(((n >> 24) & 0x3F) + 0xC0));
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    primitives::le::append_u16(out, static_cast<std::uint16_t>(n));
  }
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

}  // namespace ostrel::transport
