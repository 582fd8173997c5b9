#include <ostrel/transport/crc.hpp>

#include <ostrel/primitives/le.hpp>

namespace ostrel::transport {

std::uint32_t hash32(std::span<const std::uint8_t> bytes) {
  const std::size_t length = bytes.size();
  // A length that does not fit 32 bits starts from the largest value the shift can give.
  std::uint32_t sum = length > 0xFFFFFFFFu ? 0xFFFF0000u : static_cast<std::uint32_t>(length << 16);
  const std::uint8_t* p = bytes.data();
  const std::size_t words = length / 4;
  for (std::size_t i = 0; i < words; ++i, p += 4) {
    sum += primitives::le::u32(p);
  }
  int shift = 24;
  for (std::size_t i = words * 4; i < length; ++i, shift -= 8) {
    sum += static_cast<std::uint32_t>(bytes[i]) << shift;
  }
  return sum;
}

}  // namespace ostrel::transport
