#include <ostrel/transport/error.hpp>

#include <utility>

#include <fmt/format.h>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::transport {

using primitives::hex;
using primitives::RecordForm;

std::string_view name(NetErrorKind kind) {
  switch (kind) {
    case NetErrorKind::DatagramTooShort:
      return "DatagramTooShort";
    case NetErrorKind::DatalenRejected:
      return "DatalenRejected";
    case NetErrorKind::DatalenMismatch:
      return "DatalenMismatch";
    case NetErrorKind::RecipientTooLarge:
      return "RecipientTooLarge";
    case NetErrorKind::UndefinedBits:
      return "UndefinedBits";
    case NetErrorKind::SectionTooShort:
      return "SectionTooShort";
    case NetErrorKind::TooManySequenceIds:
      return "TooManySequenceIds";
    case NetErrorKind::FragmentSize:
      return "FragmentSize";
    case NetErrorKind::FragmentTruncated:
      return "FragmentTruncated";
    case NetErrorKind::LeftoverBytes:
      return "LeftoverBytes";
    case NetErrorKind::EncryptionMismatch:
      return "EncryptionMismatch";
    case NetErrorKind::ZeroSequence:
      return "ZeroSequence";
    case NetErrorKind::ExclusiveViolated:
      return "ExclusiveViolated";
    case NetErrorKind::TooManySections:
      return "TooManySections";
    case NetErrorKind::StringOverrun:
      return "StringOverrun";
    case NetErrorKind::PayloadTooLong:
      return "PayloadTooLong";
    case NetErrorKind::Socket:
      return "Socket";
    case NetErrorKind::BadHost:
      return "BadHost";
    case NetErrorKind::BadInterface:
      return "BadInterface";
  }
  return "?";
}

namespace {
NetError make(NetErrorKind kind) {
  NetError error;
  error.kind = kind;
  return error;
}
}  // namespace

NetError NetError::datagram_too_short(std::uint64_t length) {
  auto e = make(NetErrorKind::DatagramTooShort);
  e.value = length;
  return e;
}
NetError NetError::datalen_rejected(std::uint16_t datalen) {
  auto e = make(NetErrorKind::DatalenRejected);
  e.value = datalen;
  return e;
}
NetError NetError::datalen_mismatch(std::uint16_t datalen, std::uint64_t following) {
  auto e = make(NetErrorKind::DatalenMismatch);
  e.value = datalen;
  e.other = following;
  return e;
}
NetError NetError::recipient_too_large(std::uint16_t recipient) {
  auto e = make(NetErrorKind::RecipientTooLarge);
  e.value = recipient;
  return e;
}
NetError NetError::undefined_bits(std::uint32_t bits) {
  auto e = make(NetErrorKind::UndefinedBits);
  e.bit = bits;
  return e;
}
NetError NetError::section_too_short(std::uint32_t bit, std::uint64_t needed, std::uint64_t left) {
  auto e = make(NetErrorKind::SectionTooShort);
  e.bit = bit;
  e.value = needed;
  e.other = left;
  return e;
}
NetError NetError::too_many_sequence_ids(std::uint32_t bit, std::uint64_t count) {
  auto e = make(NetErrorKind::TooManySequenceIds);
  e.bit = bit;
  e.value = count;
  return e;
}
NetError NetError::fragment_size(std::uint64_t size) {
  auto e = make(NetErrorKind::FragmentSize);
  e.value = size;
  return e;
}
NetError NetError::fragment_truncated(std::uint64_t size, std::uint64_t left) {
  auto e = make(NetErrorKind::FragmentTruncated);
  e.value = size;
  e.other = left;
  return e;
}
NetError NetError::leftover_bytes(std::uint64_t count) {
  auto e = make(NetErrorKind::LeftoverBytes);
  e.value = count;
  return e;
}
NetError NetError::encryption_mismatch(bool encrypted, bool needs) {
  auto e = make(NetErrorKind::EncryptionMismatch);
  e.encrypted = encrypted;
  e.needs = needs;
  return e;
}
NetError NetError::zero_sequence() {
  return make(NetErrorKind::ZeroSequence);
}
NetError NetError::exclusive_violated(std::uint32_t bit) {
  auto e = make(NetErrorKind::ExclusiveViolated);
  e.bit = bit;
  return e;
}
NetError NetError::too_many_sections() {
  return make(NetErrorKind::TooManySections);
}
NetError NetError::string_overrun() {
  return make(NetErrorKind::StringOverrun);
}
NetError NetError::payload_too_long(std::uint64_t length) {
  auto e = make(NetErrorKind::PayloadTooLong);
  e.value = length;
  return e;
}
NetError NetError::socket(int os_code, std::string text) {
  auto e = make(NetErrorKind::Socket);
  e.os_code = os_code;
  e.text = std::move(text);
  return e;
}
NetError NetError::bad_host(std::string_view spec, std::string_view reason) {
  auto e = make(NetErrorKind::BadHost);
  e.text.assign(spec);
  e.reason.assign(reason);
  return e;
}
NetError NetError::bad_interface(std::string_view spec, std::string_view reason) {
  auto e = bad_host(spec, reason);
  e.kind = NetErrorKind::BadInterface;
  return e;
}

std::string NetError::message() const {
  switch (kind) {
    case NetErrorKind::DatagramTooShort:
      return fmt::format("datagram is {} bytes, shorter than the 20-byte ProtoHeader", value);
    case NetErrorKind::DatalenRejected:
      return fmt::format("datalen_ = {} is at or above the 0xFFE1 rejection threshold", value);
    case NetErrorKind::DatalenMismatch:
      return fmt::format("datalen_ = {} but {} bytes follow the header", value, other);
    case NetErrorKind::RecipientTooLarge:
      return fmt::format("recipient id {} does not fit the 256-entry receiver table", value);
    case NetErrorKind::UndefinedBits:
      return fmt::format("header_ carries undefined bit(s) 0x{:08X} at or above 0x100", bit);
    case NetErrorKind::SectionTooShort:
      return fmt::format("optional header 0x{:08X} needs {} bytes, {} remain", bit, value, other);
    case NetErrorKind::TooManySequenceIds:
      return fmt::format("optional header 0x{:08X} declares {} sequence ids, the cap is 114", bit,
                         value);
    case NetErrorKind::FragmentSize:
      return fmt::format("fragment declares size {}, outside 16..=464", value);
    case NetErrorKind::FragmentTruncated:
      return fmt::format("fragment declares size {} but {} bytes remain", value, other);
    case NetErrorKind::LeftoverBytes:
      return fmt::format("{} unconsumed byte(s) after parsing; the client requires an exact fit",
                         value);
    case NetErrorKind::EncryptionMismatch:
      return fmt::format(
          "EncryptedChecksum ({}) disagrees with needs-encryption ({}): a packet is encrypted "
          "iff it carries fragments or a non-disposable optional header",
          encrypted, needs);
    case NetErrorKind::ZeroSequence:
      return "encrypted packet has sequence number 0";
    case NetErrorKind::ExclusiveViolated:
      return fmt::format(
          "optional header 0x{:08X} is exclusive but the packet carries other sections", bit);
    case NetErrorKind::TooManySections:
      return "more than 32 optional headers, or more than 29 fragments, in one packet";
    case NetErrorKind::StringOverrun:
      return "a PString runs past the end of its section";
    case NetErrorKind::PayloadTooLong:
      return fmt::format("payload of {} bytes does not fit the 16-bit datalen_ field", value);
    case NetErrorKind::Socket:
      return fmt::format("socket: {}", text);
    case NetErrorKind::BadHost:
      return fmt::format("bad host specification {}: {}", primitives::to_form(text), reason);
    case NetErrorKind::BadInterface:
      return fmt::format("bad interface specification {}: {}", primitives::to_form(text), reason);
  }
  return "unknown transport error";
}

void write_form(std::string& out, NetErrorKind kind) {
  out += name(kind);
}

void write_form(std::string& out, const NetError& error) {
  RecordForm form(out, name(error.kind));
  switch (error.kind) {
    case NetErrorKind::DatagramTooShort:
    case NetErrorKind::PayloadTooLong:
      form.field("length", error.value);
      break;
    case NetErrorKind::DatalenRejected:
      form.field("datalen", error.value);
      break;
    case NetErrorKind::DatalenMismatch:
      form.field("datalen", error.value).field("following", error.other);
      break;
    case NetErrorKind::RecipientTooLarge:
      form.field("recipient", error.value);
      break;
    case NetErrorKind::UndefinedBits:
      form.raw_field("bits", hex(error.bit, 8));
      break;
    case NetErrorKind::SectionTooShort:
      form.raw_field("bit", hex(error.bit, 8))
          .field("needed", error.value)
          .field("left", error.other);
      break;
    case NetErrorKind::TooManySequenceIds:
      form.raw_field("bit", hex(error.bit, 8)).field("count", error.value);
      break;
    case NetErrorKind::FragmentSize:
      form.field("size", error.value);
      break;
    case NetErrorKind::FragmentTruncated:
      form.field("size", error.value).field("left", error.other);
      break;
    case NetErrorKind::LeftoverBytes:
      form.field("count", error.value);
      break;
    case NetErrorKind::EncryptionMismatch:
      form.field("encrypted", error.encrypted).field("needs_encryption", error.needs);
      break;
    case NetErrorKind::ExclusiveViolated:
      form.raw_field("bit", hex(error.bit, 8));
      break;
    case NetErrorKind::Socket:
      form.field("code", error.os_code).field("text", error.text);
      break;
    case NetErrorKind::BadHost:
    case NetErrorKind::BadInterface:
      form.field("spec", error.text).field("reason", error.reason);
      break;
    case NetErrorKind::ZeroSequence:
    case NetErrorKind::TooManySections:
    case NetErrorKind::StringOverrun:
      break;
  }
  form.end();
}

}  // namespace ostrel::transport
