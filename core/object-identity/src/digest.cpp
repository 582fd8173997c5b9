#include <ostrel/object-identity/digest.hpp>

#include <blake3.h>

namespace ostrel::object_identity {

struct Blake3::State {
  blake3_hasher hasher;
};

Blake3::Blake3() : state_(std::make_unique<State>()) {
  blake3_hasher_init(&state_->hasher);
}

Blake3::~Blake3() = default;

void Blake3::update(std::span<const std::uint8_t> bytes) {
  blake3_hasher_update(&state_->hasher, bytes.data(), bytes.size());
}

void Blake3::update(std::string_view text) {
  blake3_hasher_update(&state_->hasher, text.data(), text.size());
}

void Blake3::update_u32(std::uint32_t value) {
  const std::array<std::uint8_t, 4> bytes{
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  update(bytes);
}

std::array<std::uint8_t, 32> Blake3::digest() const {
  std::array<std::uint8_t, 32> out{};
  blake3_hasher_finalize(&state_->hasher, out.data(), out.size());
  return out;
}

std::string Blake3::hex() const {
  const auto bytes = digest();
  return to_hex(bytes);
}

std::string to_hex(std::span<const std::uint8_t, 32> digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (const std::uint8_t byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
  }
  return out;
}

}  // namespace ostrel::object_identity
