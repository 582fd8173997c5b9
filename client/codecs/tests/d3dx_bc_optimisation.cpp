// The codec's results must not depend on how the compiler optimises it. This test compiles
// the decoders' and encoders' own source text three more times, at -O0, -O2 and -O3
// (through GCC's optimize pragma), and holds them against each other and against the
// library's build over many blocks, on top of running them on several threads at once.
// The sanitisers' instrumentation keeps GCC from vectorising, so the vectoriser's faults
// show in an unsanitised (Release) build of this test.

#include <ostrel/codecs/d3dx_bc.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/thread.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#pragma GCC push_options
#pragma GCC optimize("O0")
namespace at_o0 {
#include <ostrel/codecs/reference_arith.inc>

#include "../src/d3dx_bc_decode.inc"
#include "../src/d3dx_bc_encode.inc"
}  // namespace at_o0
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC optimize("O2")
namespace at_o2 {
#include <ostrel/codecs/reference_arith.inc>

#include "../src/d3dx_bc_decode.inc"
#include "../src/d3dx_bc_encode.inc"
}  // namespace at_o2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC optimize("O3")
namespace at_o3 {
#include <ostrel/codecs/reference_arith.inc>

#include "../src/d3dx_bc_decode.inc"
#include "../src/d3dx_bc_encode.inc"
}  // namespace at_o3
#pragma GCC pop_options

namespace ostrel::codecs::d3dx_bc {
namespace {

// Blocks of several shapes: uniformly random, smooth gradients, near-flat blocks (which
// reach the early exits), mostly transparent blocks, and values just outside [0, 1].
std::vector<TexelBlock> sample_blocks(std::size_t count) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<TexelBlock> blocks;
  blocks.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    TexelBlock block{};
    const int shape = static_cast<int>(n % 5);
    const Texel from = {unit(random), unit(random), unit(random), unit(random)};
    const Texel to = {unit(random), unit(random), unit(random), unit(random)};
    for (std::size_t i = 0; i < 16; ++i) {
      Texel& t = block[i];
      switch (shape) {
        case 0:
          t = {unit(random), unit(random), unit(random), unit(random)};
          break;
        case 1: {
          const float s = static_cast<float>(i) / 15.0f;
          for (int c = 0; c < 4; ++c) {
            t[c] = from[c] + (to[c] - from[c]) * s;
          }
          break;
        }
        case 2:
          for (int c = 0; c < 4; ++c) {
            t[c] = std::clamp(from[c] + (unit(random) - 0.5f) * 0.01f, 0.0f, 1.0f);
          }
          break;
        case 3:
          t = {unit(random), unit(random), unit(random), unit(random) < 0.8f ? 0.1f : 1.0f};
          break;
        default:
          t = {unit(random) * 1.2f - 0.1f, unit(random) * 1.2f - 0.1f, unit(random) * 1.2f - 0.1f,
               unit(random) < 0.3f ? (unit(random) < 0.5f ? 0.0f : 1.0f) : unit(random)};
          break;
      }
    }
    blocks.push_back(block);
  }
  return blocks;
}

std::array<float, 16> alphas(const TexelBlock& block) {
  std::array<float, 16> out{};
  for (std::size_t i = 0; i < 16; ++i) {
    out[i] = block[i][3];
  }
  return out;
}

TEST(EncoderOptimisation, SameBlocksAtO0O2O3AndInTheLibrary) {
  const auto blocks = sample_blocks(5000);
  std::size_t index = 0;
  for (const TexelBlock& block : blocks) {
    for (const bool transparent : {false, true}) {
      const auto library = encode_rgb(block, transparent);
      ASSERT_EQ(at_o0::encode_rgb_reference(block, transparent), library) << index;
      ASSERT_EQ(at_o2::encode_rgb_reference(block, transparent), library) << index;
      ASSERT_EQ(at_o3::encode_rgb_reference(block, transparent), library) << index;
    }
    const auto a = alphas(block);
    const auto library_alpha = encode_alpha(a);
    ASSERT_EQ(at_o0::encode_alpha_reference(a), library_alpha) << index;
    ASSERT_EQ(at_o2::encode_alpha_reference(a), library_alpha) << index;
    ASSERT_EQ(at_o3::encode_alpha_reference(a), library_alpha) << index;
    const auto explicit_alpha = at_o0::encode_explicit_alpha_reference(a);
    ASSERT_EQ(at_o2::encode_explicit_alpha_reference(a), explicit_alpha) << index;
    ASSERT_EQ(at_o3::encode_explicit_alpha_reference(a), explicit_alpha) << index;
    ++index;
  }
}

// Bit patterns compared, so that a NaN would count as equal to itself.
std::vector<std::uint32_t> bits_of(const TexelBlock& block) {
  std::vector<std::uint32_t> bits;
  for (const auto& texel : block) {
    for (const float v : texel) {
      bits.push_back(std::bit_cast<std::uint32_t>(v));
    }
  }
  return bits;
}

TEST(DecoderOptimisation, SameTexelsAtO0O2O3AndInTheLibrary) {
  std::mt19937 random(77);
  for (int n = 0; n < 20000; ++n) {
    Block16 block{};
    for (auto& byte : block) {
      byte = static_cast<std::uint8_t>(random());
    }
    // Every third block with c0 <= c1 for the three-colour mode; some with white and black
    // endpoints, whose thirds sit next to a rounding boundary.
    if (n % 3 == 0) {
      std::swap(block[8], block[10]);
      std::swap(block[9], block[11]);
      if (block[9] > block[11]) {
        std::swap(block[9], block[11]);
      }
    }
    if (n % 7 == 0) {
      block[8] = block[9] = 0xFF;
      block[10] = block[11] = 0x00;
    }
    const auto colour = std::span<const std::uint8_t, 16>(block).subspan<8, 8>();
    const auto bc1 = bits_of(decode_bc1(colour));
    ASSERT_EQ(bits_of(at_o0::decode_bc1_reference(colour.data())), bc1) << n;
    ASSERT_EQ(bits_of(at_o2::decode_bc1_reference(colour.data())), bc1) << n;
    ASSERT_EQ(bits_of(at_o3::decode_bc1_reference(colour.data())), bc1) << n;
    const auto bc2 = bits_of(decode_bc2(block));
    ASSERT_EQ(bits_of(at_o0::decode_bc2_reference(block.data())), bc2) << n;
    ASSERT_EQ(bits_of(at_o3::decode_bc2_reference(block.data())), bc2) << n;
    const auto bc3 = bits_of(decode_bc3(block));
    ASSERT_EQ(bits_of(at_o0::decode_bc3_reference(block.data())), bc3) << n;
    ASSERT_EQ(bits_of(at_o3::decode_bc3_reference(block.data())), bc3) << n;
    const auto premultiplied = bits_of(decode_bc3_premultiplied(block));
    ASSERT_EQ(bits_of(at_o0::unpremultiply_reference(at_o0::decode_bc3_reference(block.data()))),
              premultiplied)
        << n;
    ASSERT_EQ(bits_of(at_o3::unpremultiply_reference(at_o3::decode_bc3_reference(block.data()))),
              premultiplied)
        << n;
  }
}

// A step number below 0 (a point well before the first endpoint, or a NaN dot product)
// would index the weight tables before their start; it is clamped to the first step.
TEST(EncoderOptimisation, StepNumbersStayInsideTheTables) {
  EXPECT_EQ(at_o2::clamp_step(-1, 4), 0);
  EXPECT_EQ(at_o2::clamp_step(std::numeric_limits<std::int32_t>::min(), 3), 0);
  EXPECT_EQ(at_o2::clamp_step(4, 4), 3);
  EXPECT_EQ(at_o2::clamp_step(2, 3), 2);

  // Values no decoder produces reach those paths; the encoders still finish in bounds and
  // agree at both levels.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float odd : {nan, inf, -inf, 1e30f, -1e30f}) {
    TexelBlock block{};
    for (std::size_t i = 0; i < 16; ++i) {
      const float v = static_cast<float>(i) / 15.0f;
      block[i] = {v, 1.0f - v, v * 0.5f, i % 3 == 0 ? 0.0f : 1.0f};
    }
    block[5] = {odd, 0.5f, odd, odd};
    block[9][1] = odd;
    for (const bool transparent : {false, true}) {
      EXPECT_EQ(at_o0::encode_rgb_reference(block, transparent),
                at_o2::encode_rgb_reference(block, transparent));
    }
    const auto a = alphas(block);
    EXPECT_EQ(at_o0::encode_alpha_reference(a), at_o2::encode_alpha_reference(a));
    const auto explicit_alpha = at_o2::encode_explicit_alpha_reference(a);
    EXPECT_EQ(explicit_alpha, at_o0::encode_explicit_alpha_reference(a));
  }
}

TEST(EncoderOptimisation, SameBlocksOnEveryThread) {
  const auto blocks = sample_blocks(2000);
  std::vector<Block16> expected;
  for (const auto& block : blocks) {
    expected.push_back(encode_bc3(block));
  }
  std::vector<std::vector<Block16>> results(4);
  {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
      threads.push_back(primitives::thread::start("encoder " + std::to_string(t), [&, t] {
        for (const auto& block : blocks) {
          results[t].push_back(encode_bc3(block));
        }
      }));
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
  }
  for (const auto& result : results) {
    EXPECT_EQ(result, expected);
  }
}

}  // namespace
}  // namespace ostrel::codecs::d3dx_bc
