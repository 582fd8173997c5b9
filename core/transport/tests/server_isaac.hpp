#pragma once

#include <cstdint>

namespace ostrel::transport::testing {

// A second ISAAC, written from the description of the server's side: pointer walks over the
// memory, the seed in the accumulators, results handed out from the top of the block down.
class ServerKeyStream {
 public:
  explicit ServerKeyStream(std::uint32_t seed) {
    std::uint32_t s[8];
    for (auto& w : s) {
      w = 0x9E3779B9u;
    }
    for (int i = 0; i < 4; ++i) {
      scramble(s);
    }
    for (int pass = 0; pass < 2; ++pass) {
      const std::uint32_t* src = pass == 0 ? rsl_ : mem_;
      for (int i = 0; i < 256; i += 8) {
        for (int j = 0; j < 8; ++j) {
          s[j] += src[i + j];
        }
        scramble(s);
        for (int j = 0; j < 8; ++j) {
          mem_[i + j] = s[j];
        }
      }
    }
    aa_ = bb_ = cc_ = seed;
    refill();
    left_ = 256;
  }

  std::uint32_t word() {
    if (left_ == 0) {
      refill();
      left_ = 256;
    }
    return rsl_[--left_];
  }

 private:
  static void scramble(std::uint32_t* s) {
    const int left[8] = {11, -2, 8, -16, 10, -4, 8, -9};
    for (int i = 0; i < 8; ++i) {
      const std::uint32_t n = s[(i + 1) % 8];
      s[i] ^= left[i] > 0 ? n << left[i] : n >> -left[i];
      s[(i + 3) % 8] += s[i];
      s[(i + 1) % 8] += s[(i + 2) % 8];
    }
  }

  void refill() {
    std::uint32_t* m = mem_;
    std::uint32_t* r = rsl_;
    std::uint32_t a = aa_;
    std::uint32_t b = bb_ + ++cc_;
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t x = m[i];
      const int phase = i & 3;
      a ^= phase == 0 ? a << 13 : phase == 1 ? a >> 6 : phase == 2 ? a << 2 : a >> 16;
      a += m[(i + 128) & 255];
      const std::uint32_t y = m[(x >> 2) & 255] + a + b;
      m[i] = y;
      b = m[(y >> 10) & 255] + x;
      r[i] = b;
    }
    aa_ = a;
    bb_ = b;
  }

  std::uint32_t mem_[256]{};
  std::uint32_t rsl_[256]{};
  std::uint32_t aa_ = 0, bb_ = 0, cc_ = 0;
  int left_ = 0;
};

}  // namespace ostrel::transport::testing
