#include <ostrel/protocol/wire_position.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<Vec3> && Record<Quat> && Record<Frame> && Record<PositionWire> &&
              Record<Origin>);

const Bytes kPosition = hex_bytes(
    "22 00 B4 A9"                                           // cell 0xA9B40022
    "00 00 80 3F  00 00 00 40  00 00 40 40"                 // origin 1, 2, 3
    "00 00 80 3F  00 00 00 00  00 00 00 BF  00 00 80 BF");  // w 1, x 0, y -0.5, z -1

TEST(WirePosition, PositionIsCellThenOriginThenRotationWFirst) {
  const PositionWire position = expect_round_trip<PositionWire>(kPosition);
  EXPECT_EQ(position.objcell_id, 0xA9B40022u);
  EXPECT_EQ(position.frame.origin, (Vec3{1, 2, 3}));
  EXPECT_EQ(position.frame.orientation, (Quat{1, 0, -0.5F, -1}));
  EXPECT_EQ(kPosition.size(), kPositionWireSize);
}

TEST(WirePosition, ThirtyOneBytesFailOnTheLastFloat) {
  const Bytes cut(kPosition.begin(), kPosition.end() - 1);
  auto result = read_at<PositionWire>(cut, 4);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MessageError::unexpected_eof(4 + 28, 4, 3));
  expect_every_cut_fails<PositionWire>(kPosition);
}

TEST(WirePosition, OriginIsCellThenVector) {
  const Bytes bytes = hex_bytes("FF FF FF FF 00 00 80 3F 00 00 00 40 00 00 40 40");
  const Origin origin = expect_round_trip<Origin>(bytes);
  EXPECT_EQ(origin.objcell_id, 0xFFFFFFFFu);
  EXPECT_EQ(origin.origin, (Vec3{1, 2, 3}));
  expect_every_cut_fails<Origin>(bytes);
}

TEST(WirePosition, OddFloatsAndCellsPassBitForBit) {
  const std::uint32_t patterns[] = {0x7FC00001u, 0xFFBADBADu, 0x00000001u, 0x80000000u};
  for (std::uint32_t pattern : patterns) {
    Bytes bytes;
    put_u32(bytes, 0);
    for (int i = 0; i < 7; ++i) {
      put_u32(bytes, pattern);
    }
    const PositionWire position = expect_round_trip<PositionWire>(bytes);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(position.frame.orientation.z), pattern);
  }
}

TEST(WirePosition, ConvertsToAndFromTheInMemoryPosition) {
  const PositionWire wire = *read_at<PositionWire>(kPosition);
  const primitives::Position position = to_position(wire);
  EXPECT_EQ(position.cell.value, 0xA9B40022u);
  EXPECT_EQ(position.frame.origin.z, 3.0F);
  EXPECT_EQ(position.frame.rotation.w, 1.0F);
  EXPECT_EQ(position.frame.rotation.y, -0.5F);
  EXPECT_EQ(position.frame.rotation.z, -1.0F);
  EXPECT_EQ(to_wire(position), wire);
}

TEST(WirePosition, TextFormNamesEveryField) {
  EXPECT_EQ(form(Origin{7, Vec3{1, 0.5F, -2}}),
            "Origin { objcell_id: 7, origin: Vec3 { x: 1.0, y: 0.5, z: -2.0 } }");
  EXPECT_EQ(form(Frame{}),
            "Frame { origin: Vec3 { x: 0.0, y: 0.0, z: 0.0 }, orientation: Quat { w: 1.0, x: "
            "0.0, y: 0.0, z: 0.0 } }");
}

}  // namespace
}  // namespace ostrel::protocol
