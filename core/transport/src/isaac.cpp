#include <ostrel/transport/isaac.hpp>

namespace ostrel::transport {

namespace {

struct MixWords {
  std::uint32_t a, b, c, d, e, f, g, h;

  void mix() {
    a ^= b << 11;
    d += a;
    b += c;
    b ^= c >> 2;
    e += b;
    c += d;
    c ^= d << 8;
    f += c;
    d += e;
    d ^= e >> 16;
    g += d;
    e += f;
    e ^= f << 10;
    h += e;
    f += g;
    f ^= g >> 4;
    a += f;
    g += h;
    g ^= h << 8;
    b += g;
    h += a;
    h ^= a >> 9;
    c += h;
    a += b;
  }

  void add(const std::uint32_t* w) {
    a += w[0];
    b += w[1];
    c += w[2];
    d += w[3];
    e += w[4];
    f += w[5];
    g += w[6];
    h += w[7];
  }

  void store(std::uint32_t* w) const {
    w[0] = a;
    w[1] = b;
    w[2] = c;
    w[3] = d;
    w[4] = e;
    w[5] = f;
    w[6] = g;
    w[7] = h;
  }
};

}  // namespace

Isaac::Isaac(std::uint32_t seed) : a_(seed), b_(seed), c_(seed) {
  constexpr std::uint32_t kGoldenRatio = 0x9E3779B9;
  MixWords words{kGoldenRatio, kGoldenRatio, kGoldenRatio, kGoldenRatio,
                 kGoldenRatio, kGoldenRatio, kGoldenRatio, kGoldenRatio};
  for (int i = 0; i < 4; ++i) {
    words.mix();
  }
  // The result array is all zero, so the first pass folds in nothing but still mixes.
  for (std::size_t i = 0; i < 256; i += 8) {
    words.add(&results_[i]);
    words.mix();
    words.store(&memory_[i]);
  }
  for (std::size_t i = 0; i < 256; i += 8) {
    words.add(&memory_[i]);
    words.mix();
    words.store(&memory_[i]);
  }
  generate();
  count_ = 256;
}

void Isaac::generate() {
  c_ += 1;
  b_ += c_;
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint32_t x = memory_[i];
    switch (i % 4) {
      case 0:
        a_ ^= a_ << 13;
        break;
      case 1:
        a_ ^= a_ >> 6;
        break;
      case 2:
        a_ ^= a_ << 2;
        break;
      default:
        a_ ^= a_ >> 16;
        break;
    }
    a_ += memory_[(i + 128) % 256];
    const std::uint32_t y = memory_[(x >> 2) % 256] + a_ + b_;
    memory_[i] = y;
    b_ = memory_[(y >> 10) % 256] + x;
    results_[i] = b_;
  }
}

std::uint32_t Isaac::next() {
  if (count_ == 0) {
    generate();
    count_ = 256;
  }
  --count_;
  return results_[count_];
}

}  // namespace ostrel::transport
