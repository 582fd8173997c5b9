#pragma once

// The key streams of the encrypted checksums: ISAAC with the protocol's own seeding.

#include <array>
#include <cstdint>

namespace ostrel::transport {

// Bob Jenkins' ISAAC (256-word state). The seed goes into the three accumulators rather
// than the result array, and each block is handed out from its last word down to its first.
class Isaac {
 public:
  explicit Isaac(std::uint32_t seed);

  std::uint32_t next();

 private:
  void generate();

  std::array<std::uint32_t, 256> results_{};
  std::array<std::uint32_t, 256> memory_{};
  std::uint32_t a_ = 0;
  std::uint32_t b_ = 0;
  std::uint32_t c_ = 0;
  std::uint32_t count_ = 0;
};

// A key stream and the number of words taken from it (1 when created).
class CryptoSystem {
 public:
  explicit CryptoSystem(std::uint32_t seed) : isaac_(seed) {}

  std::uint32_t next() {
    ++counter_;
    return isaac_.next();
  }

  std::uint32_t counter() const { return counter_; }

 private:
  Isaac isaac_;
  std::uint32_t counter_ = 1;
};

}  // namespace ostrel::transport
