#pragma once

// BLAKE3, the standard unkeyed digest, fed in pieces.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::object_identity {

class Blake3 {
 public:
  Blake3();
  ~Blake3();
  Blake3(const Blake3&) = delete;
  Blake3& operator=(const Blake3&) = delete;

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  // Four bytes little-endian.
  void update_u32(std::uint32_t value);
  std::array<std::uint8_t, 32> digest() const;
  // The digest as 64 lower-case hexadecimal digits.
  std::string hex() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 64 lower-case hexadecimal digits of a 32-byte digest.
std::string to_hex(std::span<const std::uint8_t, 32> digest);

}  // namespace ostrel::object_identity
