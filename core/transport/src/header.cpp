#include <ostrel/transport/header.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/crc.hpp>

namespace ostrel::transport {

ProtoHeader ProtoHeader::from_bytes(std::span<const std::uint8_t, kHeaderSize> b) {
  ProtoHeader h;
  h.seq_ = primitives::le::u32(b, 0);
  h.header_ = primitives::le::u32(b, 4);
  h.checksum_ = primitives::le::u32(b, 8);
  h.recipient_ = primitives::le::u16(b, 12);
  h.interval_ = primitives::le::u16(b, 14);
  h.datalen_ = primitives::le::u16(b, 16);
  h.iteration_ = primitives::le::u16(b, 18);
  return h;
}

std::array<std::uint8_t, kHeaderSize> ProtoHeader::to_bytes() const {
  std::array<std::uint8_t, kHeaderSize> b{};
  primitives::le::put_u32(&b[0], seq_);
  primitives::le::put_u32(&b[4], header_);
  primitives::le::put_u32(&b[8], checksum_);
  primitives::le::put_u16(&b[12], recipient_);
  primitives::le::put_u16(&b[14], interval_);
  primitives::le::put_u16(&b[16], datalen_);
  primitives::le::put_u16(&b[18], iteration_);
  return b;
}

std::expected<void, NetError> ProtoHeader::verify(const ProtoHeader& header) {
  if (header.datalen_ >= 0xFFE1) {
    return std::unexpected(NetError::datalen_rejected(header.datalen_));
  }
  if (header.recipient_ >= 256) {
    return std::unexpected(NetError::recipient_too_large(header.recipient_));
  }
  if ((header.header_ & flag::kUndefined) != 0) {
    return std::unexpected(NetError::undefined_bits(header.header_ & flag::kUndefined));
  }
  return {};
}

std::uint32_t ProtoHeader::hash() const {
  // Equal to hash32 over the 20 bytes with the placeholder in place of the checksum: the
  // five words plus the length term 20 << 16.
  return seq_ + header_ + kChecksumPlaceholder +
         (static_cast<std::uint32_t>(recipient_) | static_cast<std::uint32_t>(interval_) << 16) +
         (static_cast<std::uint32_t>(datalen_) | static_cast<std::uint32_t>(iteration_) << 16) +
         (static_cast<std::uint32_t>(kHeaderSize) << 16);
}

void write_form(std::string& out, const ProtoHeader& h) {
  primitives::RecordForm(out, "ProtoHeader")
      .field("seq_", h.seq_)
      .raw_field("header_", primitives::hex(h.header_, 8))
      .raw_field("checksum_", primitives::hex(h.checksum_, 8))
      .field("recipient_", h.recipient_)
      .field("interval_", h.interval_)
      .field("datalen_", h.datalen_)
      .field("iteration_", h.iteration_)
      .end();
}

}  // namespace ostrel::transport
