#pragma once

// A whole datagram: parsed from the wire (ParsedPacket) or under construction for sending
// (OutPacket).

#include <array>
#include <bit>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/primitives/try.hpp>
#include <ostrel/transport/error.hpp>
#include <ostrel/transport/frag.hpp>
#include <ostrel/transport/header.hpp>

namespace ostrel::transport {

using Bytes = std::vector<std::uint8_t>;
using Sections = std::map<std::uint32_t, Bytes>;

inline constexpr std::size_t kMaxSections = 32;
inline constexpr std::size_t kMaxFragmentsPerPacket = 29;

// The fragments of one packet: the usual few held in place, more on the heap.
class FragmentList {
 public:
  void push_back(const FragmentView& fragment);

  const FragmentView* data() const { return heap_.empty() ? held_.data() : heap_.data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const FragmentView* begin() const { return data(); }
  const FragmentView* end() const { return data() + size_; }
  const FragmentView& operator[](std::size_t i) const { return data()[i]; }

 private:
  static constexpr std::size_t kHeld = 4;
  std::array<FragmentView, kHeld> held_{};
  std::vector<FragmentView> heap_;
  std::size_t size_ = 0;
};

// A datagram parsed in place, for the receive path: its sections and fragment data are views
// into the datagram, which must outlive it.
struct PacketView {
  ProtoHeader header;
  FragmentList fragments;
  std::uint32_t header_hash = 0;
  std::uint32_t payload_hash = 0;

  // The section under `bit`, if the packet has one.
  std::optional<std::span<const std::uint8_t>> section(std::uint32_t bit) const;
  // Every section's bit in ascending order; `section` gives its body.
  std::uint32_t section_bits() const { return header.header_ & flag::kOptionalHeaders; }

  // The checksum the packet should carry, given the key word when it is encrypted.
  std::uint32_t expected_checksum(std::uint32_t key) const;

  // Parses one datagram; `verify` is the header check (ProtoHeader::verify by default),
  // called with the header after the length check and before anything else.
  template <class Check>
  static std::expected<PacketView, NetError> parse_with(std::span<const std::uint8_t> datagram,
                                                        Check&& verify) {
    if (datagram.size() < kHeaderSize) {
      return std::unexpected(NetError::datagram_too_short(datagram.size()));
    }
    const auto header = ProtoHeader::from_bytes(datagram.first<kHeaderSize>());
    OSTREL_TRY_VOID(verify(header));
    return parse_after_check(header, datagram);
  }

  static std::expected<PacketView, NetError> parse(std::span<const std::uint8_t> datagram) {
    return parse_with(datagram, ProtoHeader::verify);
  }

 private:
  static std::expected<PacketView, NetError> parse_after_check(
      const ProtoHeader& header, std::span<const std::uint8_t> datagram);

  // Where each section ends, in ascending order of bit, counted from the end of the header.
  static constexpr std::size_t kSectionBits = std::popcount(flag::kOptionalHeaders);
  std::array<std::uint16_t, kSectionBits> section_ends_{};
  std::span<const std::uint8_t> payload_;
};

// A parsed datagram that owns its bytes.
struct ParsedPacket {
  ProtoHeader header;
  Sections sections;  // by bit, ascending
  std::vector<Fragment> fragments;
  std::uint32_t header_hash = 0;
  std::uint32_t payload_hash = 0;

  const Bytes* section(std::uint32_t bit) const {
    auto it = sections.find(bit);
    return it == sections.end() ? nullptr : &it->second;
  }

  // The checksum the packet should carry, given the key word when it is encrypted.
  std::uint32_t expected_checksum(std::uint32_t key) const;

  // A copy of a packet read in place.
  static ParsedPacket from_view(const PacketView& view);

  // Parses one datagram; `verify` is the header check (ProtoHeader::verify by default),
  // called with the header after the length check and before anything else.
  template <class Check>
  static std::expected<ParsedPacket, NetError> parse_with(std::span<const std::uint8_t> datagram,
                                                          Check&& verify) {
    return from_view(OSTREL_TRY(PacketView::parse_with(datagram, std::forward<Check>(verify))));
  }

  static std::expected<ParsedPacket, NetError> parse(std::span<const std::uint8_t> datagram) {
    return parse_with(datagram, ProtoHeader::verify);
  }
};

struct OutPacket {
  std::vector<Fragment> fragments;  // in sending order
  Sections sections;
  // Of header_ only the Retransmission bit is kept; serialize writes the rest.
  ProtoHeader header;
  bool encrypted = false;  // the choice of the last serialisation
  std::uint32_t key = 0;   // the key word of the last serialisation
  bool serialized = false;
  bool time_sensitive = false;
  bool needs_encryption = false;

  // Adds or replaces the section under `bit`; a 33rd distinct section is refused and the
  // packet stays as it was.
  std::expected<void, NetError> add_optional_header(std::uint32_t bit, Bytes bytes);
  // Appends a fragment; fragments are reliable content, so the packet becomes encrypted.
  void add_fragment(Fragment fragment);

  std::uint32_t computed_flags() const;
  std::size_t payload_len() const;

  // The datagram bytes. Fails, leaving the packet unchanged, when the encryption choice
  // disagrees with the content, an encrypted packet has sequence 0, or the payload does not
  // fit the 16-bit length field.
  std::expected<Bytes, NetError> serialize(bool encrypted, std::uint32_t key);
};

void write_form(std::string& out, const ParsedPacket& packet);

}  // namespace ostrel::transport
