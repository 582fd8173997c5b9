#include <ostrel/protocol/actions.hpp>
#include <ostrel/protocol/movement_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

TEST(MovementMessages, OpcodesAreTheirTableRows) {
  const std::pair<std::uint32_t, std::string_view> rows[] = {
      {MovementPositionEvent::OPCODE, "Movement_PositionEvent"},
      {MovementPositionAndMovementEvent::OPCODE, "Movement_PositionAndMovementEvent"},
      {MovementSetObjectMovement::OPCODE, "Movement_SetObjectMovement"},
      {MovementVectorUpdate::OPCODE, "Movement_VectorUpdate"},
      {MovementJump::OPCODE, "Movement_Jump"},
      {MovementJumpNonAutonomous::OPCODE, "Movement_Jump_NonAutonomous"},
      {MovementMoveToState::OPCODE, "Movement_MoveToState"},
      {MovementDoMovementCommand::OPCODE, "Movement_DoMovementCommand"},
      {MovementStopMovementCommand::OPCODE, "Movement_StopMovementCommand"},
      {MovementTurnToEvent::OPCODE, "Movement_TurnToEvent"},
      {MovementAutonomyLevel::OPCODE, "Movement_AutonomyLevel"},
      {MovementAutonomousPosition::OPCODE, "Movement_AutonomousPosition"},
  };
  for (const auto& [code, name] : rows) {
    EXPECT_EQ(checks::table_name(code), name) << std::hex << code;
  }
}

constexpr const char* kOrigin = "2200B4A9 0000803F 00000040 00004040";

TEST(MovementMessages, PositionWithoutRotationComponentsIsTheIdentity) {
  const Bytes body = hex(std::string("01000080 78000000 ") + kOrigin + "0100 0200 0300 0400");
  auto event = read_body<MovementPositionEvent>(ByteView(body));
  ASSERT_TRUE(event.has_value()) << event.error().message();
  EXPECT_EQ(event->position.orientation, (Quat{1, 0, 0, 0}));
  EXPECT_EQ(event->position.origin.objcell_id, 0xA9B40022u);
  EXPECT_EQ(event->position.force_position_timestamp, 4);
  checks::expect_body(*event, body);
  checks::expect_cut_everywhere<MovementPositionEvent>(body);
}

TEST(MovementMessages, GroundedPositionIsFortyFourBytes) {
  const Bytes body = hex(std::string("01000080 04000000 ") + kOrigin +
                         "0000803F 00000000 00000000 00000000 0100 0200 0300 0400");
  auto event = read_body<MovementPositionEvent>(ByteView(body));
  ASSERT_TRUE(event.has_value()) << event.error().message();
  EXPECT_EQ(body.size() - 4, 44u);
  checks::expect_body(*event, body);
}

TEST(MovementMessages, PositionWithVelocityAndPlacementHasItsExactBytes) {
  PositionPack pack;
  pack.flags = 0x3 | 0x10 | 0x20;
  pack.origin = {0x01020003, {1, 2, 3}};
  pack.orientation = {0.5F, 9, 9, 0.25F};  // x and y are not on the wire
  pack.velocity = Vec3{1, 0, 0};
  pack.placement_id = 0x65;
  const MovementPositionEvent event{ObjectId{0x80000001}, pack};
  auto written = write_body(event);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, hex("01000080 33000000 03000201 0000803F 00000040 00004040"
                          "0000003F 0000803E 0000803F 00000000 00000000 65000000"
                          "0000 0000 0000 0000"));
}

TEST(MovementMessages, PositionPresenceMustMatchItsFlags) {
  PositionPack no_velocity;
  no_velocity.flags = 0x1;
  PositionPack stray_placement;
  stray_placement.placement_id = 3;
  const std::pair<PositionPack, MessageError> cases[] = {
      {no_velocity,
       MessageError::unencodable("position velocity", "presence must match flag 0x01")},
      {stray_placement,
       MessageError::unencodable("position placement id", "presence must match flag 0x02")},
  };
  for (const auto& [pack, error] : cases) {
    auto written = write_body(MovementPositionEvent{ObjectId{1}, pack});
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), error);
  }
}

TEST(MovementMessages, MoveToStateContactByteKeepsTwoBits) {
  auto body = write_body(MovementMoveToState{});
  ASSERT_TRUE(body.has_value());
  ASSERT_EQ(body->size(), 48u);
  constexpr std::size_t kContactAt = 44;
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x03, 0x03}, {0x05, 0x01}, {0x02, 0x02}};
  for (const auto& [wire, rewritten] : cases) {
    Bytes input = *body;
    input[kContactAt] = wire;
    auto read = read_body<MovementMoveToState>(ByteView(input));
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(read->pack.contact, (wire & 1) != 0);
    EXPECT_EQ(read->pack.longjump_mode, (wire & 2) != 0);
    auto again = write_body(*read);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ((*again)[kContactAt], rewritten);
  }
  checks::expect_cut_everywhere<MovementMoveToState>(*body);
}

TEST(MovementMessages, AutonomousContactByteIsWrittenAsItCame) {
  MovementAutonomousPosition position;
  position.pack.contact = 0x05;
  position.pack.position.objcell_id = 0xA9B40022;
  auto body = write_body(position);
  ASSERT_TRUE(body.has_value());
  ASSERT_EQ(body->size(), 44u);
  EXPECT_EQ((*body)[40], 0x05);
  checks::expect_round_trip(position);
  auto action = pack_action(2, position);
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(action->size(), 12u + 44u);
}

TEST(MovementMessages, SetObjectMovementDecodesItsBufferFromOffsetTen) {
  MovementBuffer buffer;
  buffer.movement_timestamp = 1;
  buffer.server_control_timestamp = 2;
  buffer.autonomous = true;
  buffer.body.interpreted = InterpretedMotionState{};
  Writer writer(MovementSetObjectMovement::kMovementOffset);
  ASSERT_TRUE(buffer.write(writer).has_value());
  const Bytes bytes = std::move(writer).finish();
  // The stamps and the autonomy byte take offsets 10 to 14; 15 is padding.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), hex("0100 0200 01 00"));

  MovementSetObjectMovement message{ObjectId{0x80000001}, 7, bytes};
  auto decoded = message.decoded_movement();
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, buffer);
  checks::expect_round_trip(message);

  message.movement.push_back(0);
  auto stray = message.decoded_movement();
  ASSERT_FALSE(stray.has_value());
  EXPECT_EQ(stray.error(), MessageError::trailing_bytes(1));
}

TEST(MovementMessages, NonAutonomousJumpPadsFromTheMessageStart) {
  const Bytes bare = hex("0000803F");
  Reader aligned(bare, 4);
  EXPECT_TRUE(MovementJumpNonAutonomous::read(aligned).has_value());
  Reader unaligned(bare, 6);
  auto short_pad = MovementJumpNonAutonomous::read(unaligned);
  ASSERT_FALSE(short_pad.has_value());
  EXPECT_EQ(short_pad.error(), MessageError::unexpected_eof(10, 2, 0));
  const Bytes padded = hex("0000803F 0000");
  Reader padded_reader(padded, 6);
  auto jump = MovementJumpNonAutonomous::read(padded_reader);
  ASSERT_TRUE(jump.has_value());
  EXPECT_EQ(jump->extent, 1.0F);
  EXPECT_TRUE(padded_reader.at_end());
}

TEST(MovementMessages, SmallMessagesHaveTheirExactBytes) {
  checks::expect_body(MovementVectorUpdate{ObjectId{0x80000001}, {1, 0, 0}, {0, 0, 2}, {3, 4}},
                      hex("01000080 0000803F 00000000 00000000 00000000 00000000 00000040"
                          "0300 0400"));
  checks::expect_body(MovementDoMovementCommand{0x45000005, 1.5F, 2},
                      hex("05000045 0000C03F 02000000"));
  checks::expect_body(MovementStopMovementCommand{0x45000005, 2}, hex("05000045 02000000"));
  checks::expect_body(MovementTurnToEvent{{90.0F, 1}}, hex("0000B442 01000000"));
  checks::expect_body(MovementAutonomyLevel{2}, hex("02000000"));
  checks::expect_cut_everywhere<MovementVectorUpdate>(
      hex("01000080 0000803F 00000000 00000000 00000000 00000000 00000040 0300 0400"));
}

TEST(MovementMessages, JumpRoundTripsAndPrintsAroundItsPack) {
  MovementJump jump;
  jump.pack.extent = 0.75F;
  jump.pack.velocity = {0, 0, 4};
  jump.pack.timestamps = {1, 2, 3, 4};
  auto body = write_body(jump);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->size(), 4u + 12u + 32u + 8u);
  checks::expect_round_trip(jump);
  checks::expect_cut_everywhere<MovementJump>(*body);
  EXPECT_TRUE(to_form(jump).starts_with("MovementJump(JumpPack { extent: 0.75, velocity: Vec3"));
  EXPECT_EQ(to_form(MovementAutonomyLevel{2}), "MovementAutonomyLevel { level: 2 }");
}

}  // namespace
}  // namespace ostrel::protocol
