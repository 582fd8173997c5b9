#include <ostrel/protocol/physics_description.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel::protocol {
namespace {

using namespace fixtures;
namespace bits = physics_bits;

static_assert(Record<PhysicsDesc> && Record<PhysicsTimestamps> && Record<PhysicsEventStamp>);

// The nine stamps 1..9.
const Bytes kStamps = hex_bytes("01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00");

Bytes header(std::uint32_t bitfield, std::uint32_t state = 0x00000408) {
  Bytes out;
  put_u32(out, bitfield);
  put_u32(out, state);
  return out;
}

TEST(PhysicsDesc, NoFieldsIsTwentyEightBytes) {
  const Bytes bytes = cat(cat(header(0), kStamps), hex_bytes("00 00"));
  ASSERT_EQ(bytes.size(), 28u);
  const PhysicsDesc desc = expect_round_trip<PhysicsDesc>(bytes);
  EXPECT_EQ(desc.state, 0x408u);
  EXPECT_EQ(desc.timestamps.instance, 9);
  EXPECT_EQ(desc.timestamps.position, 1);
  EXPECT_FALSE(desc.position);
}

TEST(PhysicsDesc, BitsWithoutFieldsStayInTheWord) {
  for (std::uint32_t bitfield : {0x00000400u, 0x00080000u, 0xFFF80400u}) {
    const Bytes bytes = cat(cat(header(bitfield), kStamps), hex_bytes("00 00"));
    const PhysicsDesc desc = expect_round_trip<PhysicsDesc>(bytes);
    EXPECT_EQ(desc.bitfield, bitfield);
  }
}

// Every field, in wire order: movement of 3 bytes (putting everything after it off the
// grid), position, the four ids, parent, two children, the four floats, the three vectors,
// the default script and its intensity.
Bytes every_field() {
  const std::uint32_t all = 0x0007FBFF & ~bits::kAnimationFrame;
  Bytes b = header(all);
  b = cat(b, hex_bytes("03 00 00 00  AA BB CC  EF BE AD DE"));                  // movement + word
  b = cat(b, hex_bytes("22 00 B4 A9"));                                         // cell
  b = cat(b, Bytes(28, 0));                                                     // frame
  b = cat(b, hex_bytes("01 00 00 09  02 00 00 20  03 00 00 34  04 00 00 02"));  // ids
  b = cat(b, hex_bytes("01 00 00 50  05 00 00 00"));                            // parent
  b = cat(b, hex_bytes("02 00 00 00  02 00 00 50 01 00 00 00  03 00 00 50 02 00 00 00"));
  b = cat(b, hex_bytes("00 00 80 3F  00 00 00 3F  00 00 80 3E  00 00 00 00"));  // floats
  b = cat(b, Bytes(36, 0));                                                     // three vectors
  b = cat(b, hex_bytes("07 00 00 00  00 00 80 3F"));                            // script, intensity
  b = cat(b, kStamps);
  return b;  // alignment appended by the caller
}

TEST(PhysicsDesc, EveryFieldInWireOrderWithOnlyTheEndAligned) {
  Bytes bytes = every_field();
  const std::size_t unpadded = bytes.size();
  while ((4 + bytes.size()) % 4 != 0) {
    bytes.push_back(0);
  }
  ASSERT_NE(unpadded, bytes.size());  // the 3-byte movement leaves the end off the grid
  const PhysicsDesc desc = expect_round_trip<PhysicsDesc>(bytes);
  ASSERT_TRUE(desc.movement);
  EXPECT_EQ(desc.movement->first, hex_bytes("AA BB CC"));
  EXPECT_EQ(desc.movement->second, 0xDEADBEEFu);
  EXPECT_FALSE(desc.animframe_id);
  EXPECT_EQ(desc.position->objcell_id, 0xA9B40022u);
  EXPECT_EQ(desc.mtable_id, 0x09000001u);
  EXPECT_EQ(desc.stable_id, 0x20000002u);
  EXPECT_EQ(desc.phstable_id, 0x34000003u);
  EXPECT_EQ(desc.setup_id, 0x02000004u);
  EXPECT_EQ(desc.parent, (std::pair{ObjectId{0x50000001}, 5u}));
  ASSERT_TRUE(desc.children);
  EXPECT_EQ(desc.children->size(), 2u);
  EXPECT_EQ((*desc.children)[1].child_id.value, 0x50000003u);
  EXPECT_EQ(desc.object_scale, 1.0F);
  EXPECT_EQ(desc.friction, 0.5F);
  EXPECT_EQ(desc.elasticity, 0.25F);
  EXPECT_EQ(desc.translucency, 0.0F);
  EXPECT_EQ(desc.default_script, 7u);
  EXPECT_EQ(desc.default_script_intensity, 1.0F);
  expect_every_cut_fails<PhysicsDesc>(bytes);
}

TEST(PhysicsDesc, MovementWinsOverAnimationFrame) {
  const Bytes bytes =
      cat(cat(header(bits::kMovement | bits::kAnimationFrame), hex_bytes("00 00 00 00")),
          cat(kStamps, hex_bytes("00 00")));
  const PhysicsDesc desc = expect_round_trip<PhysicsDesc>(bytes);
  ASSERT_TRUE(desc.movement);
  EXPECT_TRUE(desc.movement->first.empty());
  EXPECT_EQ(desc.movement->second, 0u);
  EXPECT_FALSE(desc.animframe_id);
}

TEST(PhysicsDesc, AnimationFrameWithoutMovement) {
  const Bytes bytes = cat(cat(header(bits::kAnimationFrame), hex_bytes("65 00 00 00")),
                          cat(kStamps, hex_bytes("00 00")));
  const PhysicsDesc desc = expect_round_trip<PhysicsDesc>(bytes);
  EXPECT_EQ(desc.animframe_id, 0x65u);
}

TEST(PhysicsDesc, ForgedChildCountFailsBeforeAnyChild) {
  Bytes bytes = cat(header(bits::kChildren), hex_bytes("E8 03 00 00"));  // 1000 children
  bytes.resize(bytes.size() + 100, 0);
  auto result = read_at<PhysicsDesc>(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            MessageError::length_overrun("physics-description child count", 1000, 100));
  Bytes huge = cat(header(bits::kChildren), hex_bytes("FF FF FF FF"));
  auto hostile = read_at<PhysicsDesc>(huge);
  ASSERT_FALSE(hostile);
  EXPECT_EQ(hostile.error().kind, MessageError::Kind::LengthOverrun);
}

TEST(PhysicsDesc, MovementLongerThanTheMessageFailsOnItsBytes) {
  const Bytes bytes = cat(header(bits::kMovement), hex_bytes("00 01 00 00  AA BB"));
  auto result = read_at<PhysicsDesc>(bytes);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), MessageError::unexpected_eof(4 + 12, 0x100, 2));
}

TEST(PhysicsDesc, WriterEmitsPresentFieldsAndKeepsTheWordAsHeld) {
  PhysicsDesc desc;
  desc.bitfield = 0;  // deliberately not matching: the writer does not recompute it
  desc.setup_id = 0x02000001;
  auto written = write_at(desc, 4);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, cat(cat(hex_bytes("00 00 00 00 00 00 00 00 01 00 00 02"), Bytes(18, 0)),
                          hex_bytes("00 00")));
}

TEST(PhysicsEventStamp, PairThenAlignment) {
  const PhysicsEventStamp stamp = expect_round_trip<PhysicsEventStamp>(hex_bytes("05 00 09 00"));
  EXPECT_EQ(stamp.instance, 5);
  EXPECT_EQ(stamp.event, 9);
  const PhysicsEventStamp shifted =
      expect_round_trip<PhysicsEventStamp>(hex_bytes("05 00 09 00 00 00"), 6);
  EXPECT_EQ(shifted, stamp);
}

TEST(PhysicsDesc, TextFormPrintsAbsentFieldsAsNone) {
  PhysicsDesc desc;
  desc.bitfield = 0x20;
  desc.parent = std::pair{ObjectId{0x50000001}, 2u};
  const std::string text = form(desc);
  EXPECT_EQ(text.substr(0, 76),
            "PhysicsDesc { bitfield: 32, state: 0, movement: None, animframe_id: None, po");
  EXPECT_NE(text.find("parent: Some((ObjectId(0x50000001), 2))"), std::string::npos);
  EXPECT_NE(text.find("timestamps: PhysicsTimestamps { position: 0,"), std::string::npos);
}

}  // namespace
}  // namespace ostrel::protocol
