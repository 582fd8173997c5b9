#pragma once

// Blob fragments: a 16-byte header and at most 448 data bytes.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <ostrel/transport/error.hpp>

namespace ostrel::transport {

inline constexpr std::size_t kFragmentHeaderSize = 16;
inline constexpr std::size_t kMaxFragmentData = 448;

struct FragmentHeader {
  // Bits 0-31 the blob's sequence, 32-47 its message counter, 48-55 more sequence, 56-63
  // its flag byte (the top bit marks an ephemeral blob).
  std::uint64_t id = 0;
  std::uint16_t count = 0;
  std::uint16_t size = 0;  // 16 + the data bytes of this fragment
  std::uint16_t index = 0;
  std::uint16_t queue = 0;

  static FragmentHeader from_bytes(std::span<const std::uint8_t, kFragmentHeaderSize> bytes);
  std::array<std::uint8_t, kFragmentHeaderSize> to_bytes() const;

  friend bool operator==(const FragmentHeader&, const FragmentHeader&) = default;
};

// A fragment read in place: its data are a view into the datagram, which must outlive it.
struct FragmentView {
  FragmentHeader header;
  std::span<const std::uint8_t> data;

  struct Read;
  // One fragment from the start of `bytes`, with the number of bytes it occupies.
  static std::expected<Read, NetError> from_bytes(std::span<const std::uint8_t> bytes);
};

struct FragmentView::Read {
  FragmentView fragment;
  std::size_t consumed = 0;
};

struct Fragment {
  FragmentHeader header;
  std::vector<std::uint8_t> data;

  FragmentView view() const { return {header, data}; }

  struct Read;
  // One fragment from the start of `bytes`, with the number of bytes it occupies.
  static std::expected<Read, NetError> from_bytes(std::span<const std::uint8_t> bytes);

  friend bool operator==(const Fragment&, const Fragment&) = default;
};

struct Fragment::Read {
  Fragment fragment;
  std::size_t consumed = 0;
};

void write_form(std::string& out, const FragmentHeader& header);
void write_form(std::string& out, const Fragment& fragment);

}  // namespace ostrel::transport
