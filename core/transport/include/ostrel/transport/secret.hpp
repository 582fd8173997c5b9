#pragma once

// A byte buffer for the account password and the datagram that carries it: its storage is
// wiped when it is released, it cannot be copied, and its diagnostic form never shows it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ostrel::transport {

// Overwrites the bytes in a way the optimiser may not drop.
void wipe(std::span<std::uint8_t> bytes);

class SecretBytes {
 public:
  SecretBytes() = default;
  // The capacity is fixed up front so that appending never moves the bytes and leaves an
  // unwiped copy behind.
  explicit SecretBytes(std::size_t capacity) { bytes_.reserve(capacity); }
  ~SecretBytes() { clear(); }

  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.bytes_.clear();
  }
  SecretBytes& operator=(SecretBytes&& other) noexcept {
    if (this != &other) {
      clear();
      bytes_ = std::move(other.bytes_);
      other.bytes_.clear();
    }
    return *this;
  }

  // Appends; false (and nothing appended) when the reserved capacity would be exceeded.
  bool append(std::span<const std::uint8_t> more);
  void clear();

  std::span<const std::uint8_t> view() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Always "<hidden>" with the length: enough to debug a framing fault, nothing of the secret.
void write_form(std::string& out, const SecretBytes& secret);

}  // namespace ostrel::transport
