#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include <ostrel/transport/crc.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/isaac.hpp>

#include "datagram.hpp"
#include "server_isaac.hpp"

namespace ostrel::transport {
namespace {

using testing::Bytes;
using testing::ServerKeyStream;

TEST(Hash32, WorkedValues) {
  struct Case {
    Bytes input;
    std::uint32_t expected;
  };
  const std::vector<Case> cases = {
      {{}, 0x00000000},
      {{0x01, 0x02, 0x03}, 0x01050300},
      {{0x01}, 0x01010000},
      {{0x01, 0x00, 0x00, 0x00}, 0x00040001},
      {{0x78, 0x56, 0x34, 0x12, 0xAA}, 0x12345678 + 0x00050000 + 0xAA000000},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x00080000 - 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hash32(c.input), c.expected) << "input of " << c.input.size() << " bytes";
    EXPECT_EQ(hash32(c.input), testing::sum_bytes(c.input));
  }
}

TEST(Hash32, SixteenBytesInlineAsInGeneral) {
  std::array<std::uint8_t, 16> bytes{};
  std::uint32_t state = 0x9E3779B9;
  for (int round = 0; round < 64; ++round) {
    for (auto& b : bytes) {
      state = state * 1664525u + 1013904223u;
      b = static_cast<std::uint8_t>(state >> 24);
    }
    EXPECT_EQ(hash32_16(bytes), testing::sum_bytes(Bytes(bytes.begin(), bytes.end())));
  }
}

TEST(Hash32, HeaderHashIsTheSumOfTheOtherWordsPlusTheConstant) {
  ProtoHeader h;
  h.seq_ = 0x11223344;
  h.header_ = 0x00004002;
  h.checksum_ = 0xDEADBEEF;  // replaced while hashing
  h.recipient_ = 0x0102;
  h.interval_ = 0x0304;
  h.datalen_ = 0x0004;
  h.iteration_ = 0x0506;
  auto bytes = h.to_bytes();
  bytes[8] = 0xDD;
  bytes[9] = 0x70;
  bytes[10] = 0xDD;
  bytes[11] = 0xBA;
  EXPECT_EQ(h.hash(), hash32(bytes));
  EXPECT_EQ(h.hash(), 0x11223344u + 0x00004002u + 0x03040102u + 0x05060004u + 0xBAF170DDu);
}

TEST(Isaac, SeedZeroMatchesThePublishedReferenceVector) {
  // With seed 0 the protocol's seeding is the reference initialisation with an all-zero
  // seed; the reference vector's first line is the second block, words 0 to 7.
  Isaac isaac(0);
  std::array<std::uint32_t, 512> words{};
  for (auto& w : words) {
    w = isaac.next();
  }
  const std::array<std::uint32_t, 8> second_block_start = {0xf650e4c8, 0xe448e96d, 0x98db2fb4,
                                                           0xf5fad54f, 0x433f1afb, 0xedec154a,
                                                           0xd8370487, 0x46ca4f9a};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(words[511 - i], second_block_start[i]) << "second block word " << i;
  }
}

TEST(Isaac, MatchesAnIndependentServerSideGeneratorAcrossBlocks) {
  for (std::uint32_t seed : {0u, 1u, 0x12345678u, 0x9E3779B9u, 0xFFFFFFFFu}) {
    Isaac ours(seed);
    ServerKeyStream theirs(seed);
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(ours.next(), theirs.word()) << "seed " << seed << " word " << i;
    }
  }
}

TEST(Isaac, SeedZeroIsNotConstantAndSeedsDiffer) {
  Isaac zero(0);
  const std::uint32_t first = zero.next();
  bool varied = false;
  for (int i = 0; i < 10; ++i) {
    varied |= zero.next() != first;
  }
  EXPECT_TRUE(varied);
  Isaac one(1);
  EXPECT_NE(Isaac(0).next(), one.next());
}

TEST(CryptoSystem, CounterStartsAtOneAndCountsEveryWord) {
  CryptoSystem stream(77);
  Isaac plain(77);
  EXPECT_EQ(stream.counter(), 1u);
  for (std::uint32_t i = 0; i < 300; ++i) {
    EXPECT_EQ(stream.next(), plain.next());
  }
  EXPECT_EQ(stream.counter(), 301u);
}

}  // namespace
}  // namespace ostrel::transport
