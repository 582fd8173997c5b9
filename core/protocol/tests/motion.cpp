#include <ostrel/protocol/motion.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

static_assert(Record<RawMotionState> && Record<InterpretedMotionState> && Record<MoveTimestamps> &&
              Record<MovementBody> && Record<MovementBuffer> && Record<MotionAction>);

TEST(RawMotionState, EmptyStateIsFourZeroBytes) {
  auto written = write_at(RawMotionState{});
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, hex_bytes("00 00 00 00"));
  EXPECT_EQ(expect_round_trip<RawMotionState>(*written), RawMotionState{});
}

TEST(RawMotionState, ForwardCommandAndOneAction) {
  RawMotionState state;
  state.forward_command = 0x45000005;
  state.actions.push_back(MotionAction{0x0057, 0x8003, 1.5F});
  auto written = write_at(state);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, hex_bytes("04 08 00 00  05 00 00 45  57 00 03 80 00 00 C0 3F"));
  EXPECT_EQ(expect_round_trip<RawMotionState>(*written), state);
  expect_every_cut_fails<RawMotionState>(*written);
}

TEST(RawMotionState, EveryFieldInBitOrder) {
  RawMotionState s;
  s.current_holdkey = 2;
  s.current_style = 0x8000003C;
  s.forward_command = 3;
  s.forward_holdkey = 4;
  s.forward_speed = 0.5F;
  s.sidestep_command = 5;
  s.sidestep_holdkey = 6;
  s.sidestep_speed = 0.25F;
  s.turn_command = 7;
  s.turn_holdkey = 8;
  s.turn_speed = 2.0F;
  auto written = write_at(s);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, hex_bytes("FF 07 00 00  02 00 00 00  3C 00 00 80  03 00 00 00"
                                "04 00 00 00  00 00 00 3F  05 00 00 00  06 00 00 00"
                                "00 00 80 3E  07 00 00 00  08 00 00 00  00 00 00 40"));
  EXPECT_EQ(expect_round_trip<RawMotionState>(*written), s);
}

TEST(RawMotionState, HighFlagBitsAreIgnoredOnRead) {
  auto state = read_at<RawMotionState>(hex_bytes("00 00 FF FF"));
  ASSERT_TRUE(state);
  EXPECT_EQ(*state, RawMotionState{});
}

TEST(RawMotionState, ActionCountIsFiveBits) {
  RawMotionState state;
  state.actions.resize(31);
  auto written = write_at(state);
  ASSERT_TRUE(written);
  EXPECT_EQ((*written)[0] | ((*written)[1] << 8), 0xF800);
  EXPECT_EQ(written->size(), 4u + 31 * 8);

  state.actions.resize(32);
  Writer writer(4);
  auto refused = state.write(writer);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            MessageError::unencodable("raw motion actions",
                                      "the count is five bits, so at most 31 actions"));
  EXPECT_EQ(writer.size(), 0u);
}

TEST(InterpretedMotionState, CommandsBeforeSpeeds) {
  // flags 0x3F: style, forward, sidestep, turn commands, then forward and sidestep speeds;
  // at offset 4: 4 + 8 + 8 = 20, already aligned.
  const Bytes bytes = hex_bytes("3F 00 00 00  3D 00 05 00 0F 00 0D 00  00 00 80 3F 00 00 00 40");
  const InterpretedMotionState s = expect_round_trip<InterpretedMotionState>(bytes);
  EXPECT_EQ(s.current_style, 0x3D);
  EXPECT_EQ(s.forward_command, 5);
  EXPECT_EQ(s.sidestep_command, 0x0F);
  EXPECT_EQ(s.turn_command, 0x0D);
  EXPECT_EQ(s.forward_speed, 1.0F);
  EXPECT_EQ(s.sidestep_speed, 2.0F);
  EXPECT_FALSE(s.turn_speed);
  expect_every_cut_fails<InterpretedMotionState>(bytes);
}

TEST(InterpretedMotionState, StyleAloneIsPaddedFromTheMessageStart) {
  const Bytes bytes = hex_bytes("01 00 00 00  3D 00  00 00");
  std::size_t used = 0;
  auto s = read_at<InterpretedMotionState>(bytes, 16, &used);
  ASSERT_TRUE(s);
  EXPECT_EQ(used, 8u);
  EXPECT_EQ(expect_round_trip<InterpretedMotionState>(bytes, 16), *s);
  // Starting two bytes later the same state needs no padding.
  EXPECT_EQ(expect_round_trip<InterpretedMotionState>(hex_bytes("01 00 00 00  3D 00"), 18), *s);
}

TEST(InterpretedMotionState, ActionsFollowTheSpeeds) {
  const Bytes bytes = hex_bytes("C0 00 00 00  00 00 00 40  05 00 01 00 00 00 80 3F");
  const InterpretedMotionState s = expect_round_trip<InterpretedMotionState>(bytes);
  EXPECT_EQ(s.turn_speed, 2.0F);
  ASSERT_EQ(s.actions.size(), 1u);
  EXPECT_EQ(s.actions[0], (MotionAction{5, 1, 1.0F}));
}

TEST(MovementParameters, TwoFormsChosenByTheCaller) {
  const Bytes full = hex_bytes(
      "0F 00 00 00  9A 99 19 3F  00 00 00 00  00 00 C8 42"
      "00 00 80 3F  00 00 70 41  00 00 B4 42");
  Reader reader(full, 0);
  auto p = MovementParameters::unpack_net(reader, 28);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->form, MovementParameters::Form::Full);
  EXPECT_EQ(p->distance_to_object, 0.6F);
  EXPECT_EQ(p->fail_distance, 100.0F);
  EXPECT_EQ(p->walk_run_threshold, 15.0F);
  EXPECT_EQ(p->desired_heading, 90.0F);
  Writer writer(0);
  p->write(writer);
  EXPECT_EQ(writer.buf(), full);

  Reader turn_reader(ByteView(full).first(12), 0);
  auto turn = MovementParameters::unpack_net(turn_reader, 12);
  ASSERT_TRUE(turn);
  EXPECT_EQ(turn->form, MovementParameters::Form::Turn);
  EXPECT_EQ(turn->speed, 0.6F);  // the second word, in the turn form
  EXPECT_EQ(turn->wire_size(), 12u);

  Reader odd(full, 0);
  auto refused = MovementParameters::unpack_net(odd, 16);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), MessageError::invalid_value("movement-parameter wire size", 16));
}

TEST(MovementBody, InterpretedWithStickyObject) {
  const Bytes bytes = hex_bytes("00 01 3D 00  01 00 00 00 3D 00 00 00  01 00 00 50");
  const MovementBody body = expect_round_trip<MovementBody>(bytes);
  ASSERT_TRUE(body.interpreted);
  EXPECT_EQ(body.sticky_object, ObjectId{0x50000001});
  EXPECT_TRUE(body.move_to_bytes.empty());
  auto move_to = body.decode_move_to();
  ASSERT_TRUE(move_to);
  EXPECT_FALSE(move_to->has_value());
  expect_every_cut_fails<MovementBody>(bytes);

  // Option bit 0x1 without the sticky id after the state.
  auto short_body = read_at<MovementBody>(hex_bytes("00 01 3D 00  01 00 00 00 3D 00 00 00"));
  ASSERT_FALSE(short_body);
  EXPECT_EQ(short_body.error().kind, MessageError::Kind::UnexpectedEof);
  // The long-jump bit reads no extra field.
  const MovementBody jump =
      expect_round_trip<MovementBody>(hex_bytes("00 02 3D 00  01 00 00 00 3D 00 00 00"));
  EXPECT_FALSE(jump.sticky_object);
}

Bytes origin_bytes() {
  return hex_bytes("22 00 B4 A9  00 00 80 3F 00 00 00 40 00 00 40 40");
}

Bytes full_params() {
  return hex_bytes(
      "01 00 00 00  9A 99 19 3F  00 00 00 00  00 00 C8 42"
      "00 00 80 3F  00 00 70 41  00 00 00 00");
}

TEST(MovementBody, MoveToVariantsDecode) {
  struct Case {
    std::uint8_t type;
    Bytes bytes;
    std::size_t variant;
  };
  const Case cases[] = {
      {6,
       cat(cat(hex_bytes("01 00 00 50"), origin_bytes()),
           cat(full_params(), hex_bytes("00 00 00 40"))),
       0},
      {7, cat(origin_bytes(), cat(full_params(), hex_bytes("00 00 00 40"))), 1},
      {8, hex_bytes("02 00 00 50  00 00 34 43  01 00 00 00 00 00 80 3F 00 00 B4 42"), 2},
      {9, hex_bytes("01 00 00 00 00 00 80 3F 00 00 B4 42"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const Bytes bytes = cat(Bytes{c.type, 0, 0x3D, 0}, c.bytes);
    const MovementBody body = expect_round_trip<MovementBody>(bytes);
    EXPECT_EQ(body.move_to_bytes, c.bytes);
    auto decoded = body.decode_move_to();
    ASSERT_TRUE(decoded) << decoded.error().message();
    ASSERT_TRUE(decoded->has_value());
    EXPECT_EQ((*decoded)->index(), c.variant);

    MovementBody longer = body;
    longer.move_to_bytes.resize(longer.move_to_bytes.size() + 4, 0);
    auto trailing = longer.decode_move_to();
    ASSERT_FALSE(trailing);
    EXPECT_EQ(trailing.error(), MessageError::trailing_bytes(4));

    MovementBody shorter = body;
    shorter.move_to_bytes.pop_back();
    auto cut = shorter.decode_move_to();
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind, MessageError::Kind::UnexpectedEof);
  }
  const MovementBody to_object = *read_at<MovementBody>(cat(Bytes{6, 0, 0x3D, 0}, cases[0].bytes));
  const auto move = std::get<MoveToObject>(**to_object.decode_move_to());
  EXPECT_EQ(move.object, ObjectId{0x50000001});
  EXPECT_EQ(move.target.objcell_id, 0xA9B40022u);
  EXPECT_EQ(move.params.distance_to_object, 0.6F);
  EXPECT_EQ(move.run_rate, 2.0F);
  const MovementBody turn = *read_at<MovementBody>(cat(Bytes{8, 0, 0x3D, 0}, cases[2].bytes));
  const auto turn_to = std::get<TurnToObject>(**turn.decode_move_to());
  EXPECT_EQ(turn_to.heading, 180.0F);
  EXPECT_EQ(turn_to.params.desired_heading, 90.0F);
}

TEST(MovementBody, DetachedBytesCountFromTheirOwnStartAndMustBeUsedUp) {
  // At offset 0 a style-only state (4 + 2 bytes) pads to 8 counted from the body's start
  // (4 + 6 = 10 -> 12), whatever its place in the message.
  const Bytes bytes = hex_bytes("00 00 3D 00  01 00 00 00 3D 00  00 00");
  auto body = MovementBody::read_detached(bytes);
  ASSERT_TRUE(body) << body.error().message();
  EXPECT_EQ(body->interpreted->current_style, 0x3D);
  auto longer = MovementBody::read_detached(cat(bytes, hex_bytes("00 00 00 00")));
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error(), MessageError::trailing_bytes(4));
}

TEST(MovementBody, UnknownTypeReadsButDoesNotDecode) {
  const MovementBody body = expect_round_trip<MovementBody>(hex_bytes("03 00 00 00 AA BB"));
  EXPECT_EQ(body.move_to_bytes, hex_bytes("AA BB"));
  auto decoded = body.decode_move_to();
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error(), MessageError::invalid_value("MovementBody::movement_type", 3));
}

TEST(MovementBuffer, StampsAutonomyPaddingThenBody) {
  // At message offset 16: stamps (4), autonomy (1), 3 bytes of padding, then the body.
  const Bytes bytes = hex_bytes("05 00 06 00  02 00 00 00  00 00 3D 00  00 00 00 00");
  std::size_t used = 0;
  auto buffer = read_at<MovementBuffer>(bytes, 16, &used);
  ASSERT_TRUE(buffer) << buffer.error().message();
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(buffer->movement_timestamp, 5);
  EXPECT_EQ(buffer->server_control_timestamp, 6);
  EXPECT_TRUE(buffer->autonomous);
  EXPECT_TRUE(buffer->body.interpreted);
  expect_every_cut_fails<MovementBuffer>(bytes, 16);
}

TEST(MoveTimestamps, FourStampsInOrder) {
  const MoveTimestamps t = expect_round_trip<MoveTimestamps>(hex_bytes("01 00 02 00 03 00 04 00"));
  EXPECT_EQ(t, (MoveTimestamps{1, 2, 3, 4}));
  EXPECT_EQ(form(t),
            "MoveTimestamps { instance: 1, server_control: 2, teleport: 3, force_position: 4 }");
}

}  // namespace
}  // namespace ostrel::protocol
