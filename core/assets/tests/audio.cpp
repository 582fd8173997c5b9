#include <ostrel/assets/audio.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::expect_overrun;
using test::expect_trailing;
using test::id;
using test::Payload;

constexpr ContainerEra kClassic = ContainerEra::Classic;
constexpr ContainerEra kModern = ContainerEra::Modern;

Payload wave(std::uint32_t header_size, std::uint32_t data_size) {
  Payload p;
  p.u32(0x0A000001).u32(header_size).u32(data_size);
  Payload header;
  header.u16(1).u16(2).u32(22050).u32(88200).u16(4).u16(16).u16(0);
  for (std::uint32_t i = 0; i < header_size; ++i) {
    p.u8(i < header.size() ? header.bytes[i] : 0xEE);
  }
  return p.zeros(data_size);
}

TEST(Wave, FormatFieldsFollowTheHeaderLength) {
  for (std::uint32_t header_size : {14U, 16U, 18U, 20U}) {
    const Payload p = wave(header_size, 6);
    auto decoded = Wave::decode_payload_in(kClassic, id(0x0A000001), p.bytes);
    ASSERT_TRUE(decoded.has_value()) << header_size;
    EXPECT_EQ(decoded->header.size(), header_size);
    EXPECT_EQ(decoded->data_offset, 12U + header_size);
    EXPECT_EQ(decoded->format.has_value(), header_size >= 16);
    if (decoded->format) {
      EXPECT_EQ(decoded->format->channels, 2);
      EXPECT_EQ(decoded->format->samples_per_sec, 22050U);
      EXPECT_EQ(decoded->format->bits_per_sample, 16);
      EXPECT_EQ(decoded->format->cb_size.has_value(), header_size >= 18);
    }
  }
  const Payload silent = wave(16, 0);
  auto empty = Wave::decode_payload(id(0x0A000001), silent.bytes);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->data_offset, silent.size());
  expect_overrun(Wave::decode_payload(id(0x0A000001), wave(16, 6).cut(33)), 1);
  expect_trailing(Wave::decode_payload(id(0x0A000001), wave(16, 6).with_extra(1)), 1);
  Payload huge;
  huge.u32(0x0A000001).u32(0xFFFFFFF0).u32(0);
  expect_overrun(Wave::decode_payload(id(0x0A000001), huge.bytes), 0xFFFFFFF0);
}

void node(Payload& p, std::uint32_t key, std::uint32_t entries, std::uint32_t children) {
  p.u32(key).u32(entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    p.u32(0x0A000000 + key).f32s({1, 0.5F, 0.75F});
  }
  p.u32(children);
}

TEST(SoundTable, NodesArePreOrderWithChildIndexes) {
  Payload p;
  p.u32(0x20000001);
  node(p, 0, 1, 2);
  node(p, 1, 0, 1);
  node(p, 2, 2, 0);
  node(p, 3, 0, 0);
  for (ContainerEra era : {kClassic, kModern}) {
    auto table = SoundTable::decode_payload_in(era, id(0x20000001), p.bytes);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    ASSERT_EQ(table->nodes.size(), 4U);
    EXPECT_EQ(table->nodes[0].children, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(table->nodes[1].children, std::vector<std::uint32_t>{2});
    EXPECT_EQ(table->nodes[2].data.size(), 2U);
    EXPECT_EQ(table->nodes[2].data[1].sound_id, id(0x0A000002));
    EXPECT_TRUE(table->nodes[3].children.empty());
  }
  test::expect_prefixes_overrun<SoundTable>(kModern, id(0x20000001), p, p.size());
  expect_trailing(SoundTable::decode_payload(id(0x20000001), p.with_extra(4)), 4);
}

TEST(SoundTable, RootAnnouncingMoreChildrenThanBytesFailsAtOnce) {
  Payload p;
  p.u32(0x20000001);
  node(p, 0, 0, 1000);
  p.zeros(40);
  auto table = SoundTable::decode_payload(id(0x20000001), p.bytes);
  expect_overrun(table, 1000 * 12 - 40);
}

TEST(SoundTable, NestedCountsCannotPileUpMoreNodesThanTheBytesHold) {
  // Each of these 12-byte nodes announces 30 children, a count that alone fits in the bytes
  // left; together with the children already waiting it does not, and the second node
  // fails instead of the queue growing by 30 a node.
  Payload p;
  p.u32(0x20000001);
  for (int i = 0; i < 40; ++i) {
    node(p, static_cast<std::uint32_t>(i), 0, 30);
  }
  auto table = SoundTable::decode_payload(id(0x20000001), p.bytes);
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().dat.kind, dat::DatError::Kind::Overrun);
  // A tree whose announced children all fit is read whole.
  Payload fits;
  fits.u32(0x20000001);
  node(fits, 0, 0, 3);
  for (int i = 1; i <= 3; ++i) {
    node(fits, static_cast<std::uint32_t>(i), 0, 0);
  }
  auto whole = SoundTable::decode_payload(id(0x20000001), fits.bytes);
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  EXPECT_EQ(whole->nodes[0].children, (std::vector<std::uint32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace ostrel::assets
