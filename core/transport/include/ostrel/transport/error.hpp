#pragma once

// The transport's error: a datagram the parser refuses or a packet that cannot be built, an
// operating-system socket failure, or a server or interface address text that cannot be
// used.

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::transport {

enum class NetErrorKind : std::uint8_t {
  // A malformed datagram, or a packet that cannot be built.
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
  // A socket call of the system failed.
  Socket,
  // An address text that cannot be used.
  BadHost,
  BadInterface,
};

std::string_view name(NetErrorKind kind);

// One failure with the values its text reports. Which of the fields are meaningful depends
// on the kind; the named constructors below fill the right ones.
struct NetError {
  NetErrorKind kind = NetErrorKind::DatagramTooShort;
  std::uint32_t bit = 0;    // the optional-header bit or undefined bits concerned
  std::uint64_t value = 0;  // the length, count or field value reported first
  std::uint64_t other = 0;  // the second number reported (bytes left, bytes following)
  bool encrypted = false;   // EncryptionMismatch: the EncryptedChecksum flag
  bool needs = false;       // EncryptionMismatch: whether the content needs encryption
  int os_code = 0;          // Socket: the errno value, 0 when none applies
  std::string text;         // Socket: the system's text; BadHost/BadInterface: the address text
  std::string reason;       // BadHost/BadInterface

  static NetError datagram_too_short(std::uint64_t length);
  static NetError datalen_rejected(std::uint16_t datalen);
  static NetError datalen_mismatch(std::uint16_t datalen, std::uint64_t following);
  static NetError recipient_too_large(std::uint16_t recipient);
  static NetError undefined_bits(std::uint32_t bits);
  static NetError section_too_short(std::uint32_t bit, std::uint64_t needed, std::uint64_t left);
  static NetError too_many_sequence_ids(std::uint32_t bit, std::uint64_t count);
  static NetError fragment_size(std::uint64_t size);
  static NetError fragment_truncated(std::uint64_t size, std::uint64_t left);
  static NetError leftover_bytes(std::uint64_t count);
  static NetError encryption_mismatch(bool encrypted, bool needs);
  static NetError zero_sequence();
  static NetError exclusive_violated(std::uint32_t bit);
  static NetError too_many_sections();
  static NetError string_overrun();
  static NetError payload_too_long(std::uint64_t length);
  static NetError socket(int os_code, std::string text);
  static NetError bad_host(std::string_view spec, std::string_view reason);
  static NetError bad_interface(std::string_view spec, std::string_view reason);

  // Whether a datagram or a packet was at fault, rather than the system or an address.
  bool malformed() const { return kind < NetErrorKind::Socket; }

  // The display text; a host or interface text is shown quoted with escapes.
  std::string message() const;

  friend bool operator==(const NetError&, const NetError&) = default;
};

// "SectionTooShort { bit: 0x00004000, needed: 4, left: 2 }", "Socket { code: 98, text: ... }".
void write_form(std::string& out, const NetError& error);
void write_form(std::string& out, NetErrorKind kind);

}  // namespace ostrel::transport
