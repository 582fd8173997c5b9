#pragma once

// The 20-byte header every datagram of the later protocol form starts with, and the flag
// bits of its header_ word.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include <ostrel/transport/error.hpp>

namespace ostrel::transport {

// Flag bits of ProtoHeader::header_, named as the protocol names them.
namespace flag {
inline constexpr std::uint32_t Retransmission = 0x00000001;
inline constexpr std::uint32_t EncryptedChecksum = 0x00000002;
inline constexpr std::uint32_t BlobFragments = 0x00000004;
inline constexpr std::uint32_t ServerSwitch = 0x00000100;
inline constexpr std::uint32_t LogonServerAddr = 0x00000200;
inline constexpr std::uint32_t EmptyHeader1 = 0x00000400;
inline constexpr std::uint32_t Referral = 0x00000800;
inline constexpr std::uint32_t RequestRetransmit = 0x00001000;
inline constexpr std::uint32_t RejectRetransmit = 0x00002000;
inline constexpr std::uint32_t AckSequence = 0x00004000;
inline constexpr std::uint32_t Disconnect = 0x00008000;
inline constexpr std::uint32_t LoginRequest = 0x00010000;
inline constexpr std::uint32_t WorldLoginRequest = 0x00020000;
inline constexpr std::uint32_t ConnectRequest = 0x00040000;
inline constexpr std::uint32_t ConnectResponse = 0x00080000;
inline constexpr std::uint32_t NetError = 0x00100000;
inline constexpr std::uint32_t NetErrorDisconnect = 0x00200000;
inline constexpr std::uint32_t CICMDCommand = 0x00400000;
inline constexpr std::uint32_t TimeSync = 0x01000000;
inline constexpr std::uint32_t EchoRequest = 0x02000000;
inline constexpr std::uint32_t EchoResponse = 0x04000000;
inline constexpr std::uint32_t Flow = 0x08000000;

// Every optional-header bit; 0x00800000 inside the range has no header.
inline constexpr std::uint32_t kOptionalHeaders = 0x0F7FFF00;
// Bits that make a packet unacceptable.
inline constexpr std::uint32_t kUndefined = 0xF0800000;
}  // namespace flag

inline constexpr std::size_t kHeaderSize = 20;

struct ProtoHeader {
  std::uint32_t seq_ = 0;
  std::uint32_t header_ = 0;
  std::uint32_t checksum_ = 0;
  std::uint16_t recipient_ = 0;
  std::uint16_t interval_ = 0;
  std::uint16_t datalen_ = 0;
  std::uint16_t iteration_ = 0;

  bool has(std::uint32_t bits) const { return (header_ & bits) != 0; }

  // Reads the first 20 bytes; the caller has checked that they are there.
  static ProtoHeader from_bytes(std::span<const std::uint8_t, kHeaderSize> bytes);
  std::array<std::uint8_t, kHeaderSize> to_bytes() const;

  // The default header check: datalen_ below 0xFFE1, recipient_ below 256, no undefined
  // bits, in that order.
  static std::expected<void, NetError> verify(const ProtoHeader& header);

  // hash32 of the header bytes with checksum_ replaced by the placeholder.
  std::uint32_t hash() const;

  friend bool operator==(const ProtoHeader&, const ProtoHeader&) = default;
};

void write_form(std::string& out, const ProtoHeader& header);

}  // namespace ostrel::transport
