#include <ostrel/transport/error.hpp>

#include <fmt/format.h>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::transport {

using primitives::hex;
using primitives::RecordForm;

std::string_view name(WireErrorKind kind) {
  switch (kind) {
    case WireErrorKind::DatagramTooShort:
      return "DatagramTooShort";
    case WireErrorKind::DatalenRejected:
      return "DatalenRejected";
    case WireErrorKind::DatalenMismatch:
      return "DatalenMismatch";
    case WireErrorKind::RecipientTooLarge:
      return "RecipientTooLarge";
    case WireErrorKind::UndefinedBits:
      return "UndefinedBits";
    case WireErrorKind::SectionTooShort:
      return "SectionTooShort";
    case WireErrorKind::TooManySequenceIds:
      return "TooManySequenceIds";
    case WireErrorKind::FragmentSize:
      return "FragmentSize";
    case WireErrorKind::FragmentTruncated:
      return "FragmentTruncated";
    case WireErrorKind::LeftoverBytes:
      return "LeftoverBytes";
    case WireErrorKind::EncryptionMismatch:
      return "EncryptionMismatch";
    case WireErrorKind::ZeroSequence:
      return "ZeroSequence";
    case WireErrorKind::ExclusiveViolated:
      return "ExclusiveViolated";
    case WireErrorKind::TooManySections:
      return "TooManySections";
    case WireErrorKind::StringOverrun:
      return "StringOverrun";
    case WireErrorKind::PayloadTooLong:
      return "PayloadTooLong";
  }
  return "?";
}

namespace {
WireError make(WireErrorKind kind) {
  WireError error;
  error.kind = kind;
  return error;
}
}  // namespace

WireError WireError::datagram_too_short(std::uint64_t length) {
  auto e = make(WireErrorKind::DatagramTooShort);
  e.value = length;
  return e;
}
WireError WireError::datalen_rejected(std::uint16_t datalen) {
  auto e = make(WireErrorKind::DatalenRejected);
  e.value = datalen;
  return e;
}
WireError WireError::datalen_mismatch(std::uint16_t datalen, std::uint64_t following) {
  auto e = make(WireErrorKind::DatalenMismatch);
  e.value = datalen;
  e.other = following;
  return e;
}
WireError WireError::recipient_too_large(std::uint16_t recipient) {
  auto e = make(WireErrorKind::RecipientTooLarge);
  e.value = recipient;
  return e;
}
WireError WireError::undefined_bits(std::uint32_t bits) {
  auto e = make(WireErrorKind::UndefinedBits);
  e.bit = bits;
  return e;
}
WireError WireError::section_too_short(std::uint32_t bit, std::uint64_t needed,
                                       std::uint64_t left) {
  auto e = make(WireErrorKind::SectionTooShort);
  e.bit = bit;
  e.value = needed;
  e.other = left;
  return e;
}
WireError WireError::too_many_sequence_ids(std::uint32_t bit, std::uint64_t count) {
  auto e = make(WireErrorKind::TooManySequenceIds);
  e.bit = bit;
  e.value = count;
  return e;
}
WireError WireError::fragment_size(std::uint64_t size) {
  auto e = make(WireErrorKind::FragmentSize);
  e.value = size;
  return e;
}
WireError WireError::fragment_truncated(std::uint64_t size, std::uint64_t left) {
  auto e = make(WireErrorKind::FragmentTruncated);
  e.value = size;
  e.other = left;
  return e;
}
WireError WireError::leftover_bytes(std::uint64_t count) {
  auto e = make(WireErrorKind::LeftoverBytes);
  e.value = count;
  return e;
}
WireError WireError::encryption_mismatch(bool encrypted, bool needs) {
  auto e = make(WireErrorKind::EncryptionMismatch);
  e.encrypted = encrypted;
  e.needs = needs;
  return e;
}
WireError WireError::zero_sequence() {
  return make(WireErrorKind::ZeroSequence);
}
WireError WireError::exclusive_violated(std::uint32_t bit) {
  auto e = make(WireErrorKind::ExclusiveViolated);
  e.bit = bit;
  return e;
}
WireError WireError::too_many_sections() {
  return make(WireErrorKind::TooManySections);
}
WireError WireError::string_overrun() {
  return make(WireErrorKind::StringOverrun);
}
WireError WireError::payload_too_long(std::uint64_t length) {
  auto e = make(WireErrorKind::PayloadTooLong);
  e.value = length;
  return e;
}

std::string WireError::message() const {
  switch (kind) {
    case WireErrorKind::DatagramTooShort:
      return fmt::format("datagram is {} bytes, shorter than the 20-byte ProtoHeader", value);
    case WireErrorKind::DatalenRejected:
      return fmt::format("datalen_ = {} is at or above the 0xFFE1 rejection threshold", value);
    case WireErrorKind::DatalenMismatch:
      return fmt::format("datalen_ = {} but {} bytes follow the header", value, other);
    case WireErrorKind::RecipientTooLarge:
      return fmt::format("recipient id {} does not fit the 256-entry receiver table", value);
    case WireErrorKind::UndefinedBits:
      return fmt::format("header_ carries undefined bit(s) 0x{:08X} at or above 0x100", bit);
    case WireErrorKind::SectionTooShort:
      return fmt::format("optional header 0x{:08X} needs {} bytes, {} remain", bit, value, other);
    case WireErrorKind::TooManySequenceIds:
      return fmt::format("optional header 0x{:08X} declares {} sequence ids, the cap is 114", bit,
                         value);
    case WireErrorKind::FragmentSize:
      return fmt::format("fragment declares size {}, outside 16..=464", value);
    case WireErrorKind::FragmentTruncated:
      return fmt::format("fragment declares size {} but {} bytes remain", value, other);
    case WireErrorKind::LeftoverBytes:
      return fmt::format("{} unconsumed byte(s) after parsing; the client requires an exact fit",
                         value);
    case WireErrorKind::EncryptionMismatch:
      return fmt::format(
          "EncryptedChecksum ({}) disagrees with needs-encryption ({}): a packet is encrypted "
          "iff it carries fragments or a non-disposable optional header",
          encrypted, needs);
    case WireErrorKind::ZeroSequence:
      return "encrypted packet has sequence number 0";
    case WireErrorKind::ExclusiveViolated:
      return fmt::format(
          "optional header 0x{:08X} is exclusive but the packet carries other sections", bit);
    case WireErrorKind::TooManySections:
      return "more than 32 optional headers, or more than 29 fragments, in one packet";
    case WireErrorKind::StringOverrun:
      return "a PString runs past the end of its section";
    case WireErrorKind::PayloadTooLong:
      return fmt::format("payload of {} bytes does not fit the 16-bit datalen_ field", value);
  }
  return "unknown wire error";
}

void write_form(std::string& out, WireErrorKind kind) {
  out += name(kind);
}

void write_form(std::string& out, const WireError& error) {
  RecordForm form(out, name(error.kind));
  switch (error.kind) {
    case WireErrorKind::DatagramTooShort:
    case WireErrorKind::PayloadTooLong:
      form.field("length", error.value);
      break;
    case WireErrorKind::DatalenRejected:
      form.field("datalen", error.value);
      break;
    case WireErrorKind::DatalenMismatch:
      form.field("datalen", error.value).field("following", error.other);
      break;
    case WireErrorKind::RecipientTooLarge:
      form.field("recipient", error.value);
      break;
    case WireErrorKind::UndefinedBits:
      form.raw_field("bits", hex(error.bit, 8));
      break;
    case WireErrorKind::SectionTooShort:
      form.raw_field("bit", hex(error.bit, 8))
          .field("needed", error.value)
          .field("left", error.other);
      break;
    case WireErrorKind::TooManySequenceIds:
      form.raw_field("bit", hex(error.bit, 8)).field("count", error.value);
      break;
    case WireErrorKind::FragmentSize:
      form.field("size", error.value);
      break;
    case WireErrorKind::FragmentTruncated:
      form.field("size", error.value).field("left", error.other);
      break;
    case WireErrorKind::LeftoverBytes:
      form.field("count", error.value);
      break;
    case WireErrorKind::EncryptionMismatch:
      form.field("encrypted", error.encrypted).field("needs_encryption", error.needs);
      break;
    case WireErrorKind::ExclusiveViolated:
      form.raw_field("bit", hex(error.bit, 8));
      break;
    case WireErrorKind::ZeroSequence:
    case WireErrorKind::TooManySections:
    case WireErrorKind::StringOverrun:
      break;
  }
  form.end();
}

}  // namespace ostrel::transport
