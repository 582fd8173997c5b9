#pragma once

// Why a datagram was refused by the parser, or why a packet could not be built.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::transport {

enum class WireErrorKind : std::uint8_t {
  DatagramTooShort,
  DatalenRejected,
  DatalenMismatch,
  RecipientTooLarge,
  UndefinedBits,
  SectionTooShort,
  TooManySequenceIds,
  FragmentSize,
  FragmentTruncated,
  LeftoverBytes,
  EncryptionMismatch,
  ZeroSequence,
  ExclusiveViolated,
  TooManySections,
  StringOverrun,
  // A payload that does not fit the 16-bit datalen_ field; the packet would be unreadable.
  PayloadTooLong,
};

std::string_view name(WireErrorKind kind);

// One failure with the values its text reports. Which of the payload fields are meaningful
// depends on the kind; the named constructors below fill the right ones.
struct WireError {
  WireErrorKind kind = WireErrorKind::DatagramTooShort;
  std::uint32_t bit = 0;    // the optional-header bit or undefined bits concerned
  std::uint64_t value = 0;  // the length, count or field value reported first
  std::uint64_t other = 0;  // the second number reported (bytes left, bytes following)
  bool encrypted = false;   // EncryptionMismatch: the EncryptedChecksum flag
  bool needs = false;       // EncryptionMismatch: whether the content needs encryption

  static WireError datagram_too_short(std::uint64_t length);
  static WireError datalen_rejected(std::uint16_t datalen);
  static WireError datalen_mismatch(std::uint16_t datalen, std::uint64_t following);
  static WireError recipient_too_large(std::uint16_t recipient);
  static WireError undefined_bits(std::uint32_t bits);
  static WireError section_too_short(std::uint32_t bit, std::uint64_t needed, std::uint64_t left);
  static WireError too_many_sequence_ids(std::uint32_t bit, std::uint64_t count);
  static WireError fragment_size(std::uint64_t size);
  static WireError fragment_truncated(std::uint64_t size, std::uint64_t left);
  static WireError leftover_bytes(std::uint64_t count);
  static WireError encryption_mismatch(bool encrypted, bool needs);
  static WireError zero_sequence();
  static WireError exclusive_violated(std::uint32_t bit);
  static WireError too_many_sections();
  static WireError string_overrun();
  static WireError payload_too_long(std::uint64_t length);

  std::string message() const;

  friend bool operator==(const WireError&, const WireError&) = default;
};

void write_form(std::string& out, const WireError& error);
void write_form(std::string& out, WireErrorKind kind);

}  // namespace ostrel::transport
