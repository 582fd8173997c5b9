#pragma once

// The optional headers ("sections") that follow the packet header in ascending bit order,
// and the table of their sizes and properties.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <ostrel/transport/error.hpp>

namespace ostrel::transport {

// How a section's length is found.
enum class SectionSize : std::uint8_t {
  Fixed,         // `size` bytes
  SequenceIds,   // u32 count (at most 114) then that many u32
  LoginRequest,  // a pstring, then a u32 length and that many bytes
};

struct SectionInfo {
  std::uint32_t bit = 0;
  std::string_view name;
  SectionSize kind = SectionSize::Fixed;
  std::uint32_t size = 0;
  // Not kept for retransmission; does not by itself make a packet encrypted.
  bool disposable = false;
  // Must be the only section of its packet, which then carries no fragments.
  bool exclusive = false;
  // Refreshed each time its packet is serialised.
  bool time_sensitive = false;
};

inline constexpr std::uint32_t kMaxSequenceIds = 114;

// The entry of a single optional-header bit, or none for anything else (bit 0x00800000
// included).
const SectionInfo* section_info(std::uint32_t bit);

// The length of the section of `bit` standing at the start of `bytes`.
std::expected<std::size_t, NetError> section_len(std::uint32_t bit,
                                                 std::span<const std::uint8_t> bytes);

// The numbers of a sequence-id list: at most 114, and only as many as the bytes hold.
std::vector<std::uint32_t> seq_ids(std::span<const std::uint8_t> section);

// A sequence-id list body: the count, then the numbers.
std::vector<std::uint8_t> seq_ids_body(std::span<const std::uint32_t> ids);

// u16 length (0xFFFF then a u32 for long strings), the bytes, zero padding to a multiple of
// 4 counted from the first length byte.
std::vector<std::uint8_t> pstring_pack(std::span<const std::uint8_t> bytes);
// 1, 2 or 4 length bytes (the top bits say how many), then the bytes, unpadded.
std::vector<std::uint8_t> astring_pack(std::span<const std::uint8_t> bytes);

}  // namespace ostrel::transport
