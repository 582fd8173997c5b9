#include <ostrel/protocol/chat_room.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// The request for "abc" in room 5 with the speaker block of character 7, chat type 1.
const Bytes kAbcRequest =
    hex("47000000"  // size 71
        "03000000 02000000 01000000 00000000 00000000 00000000 00000000"
        "27000000"                               // payload size 39
        "09000000 02000000 02000000 05000000"    // context, 2, 2, room
        "03 610062006300"                        // the wide text
        "0C000000 07000000 00000000 01000000");  // the speaker block

SendToRoomById abc_request() {
  return SendToRoomById{9, 5, "abc", ExtraBlob::speaker(7, 1)};
}

TEST(ChatRoom, RequestHasItsExactBytes) {
  ASSERT_EQ(kAbcRequest.size(), 75u);
  checks::expect_body(abc_request(), kAbcRequest);
  auto packet = abc_request().network_packet();
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(*packet, Bytes(kAbcRequest.begin() + 4, kAbcRequest.end()));
  EXPECT_EQ(SendToRoomById::OPCODE, 0xF7DEu);
  EXPECT_EQ(checks::table_name(SendToRoomById::OPCODE), "Communication_QuentarChat");
}

TEST(ChatRoom, EmptyTextAndExtraWriteZeroCounts) {
  auto packet = (SendToRoomById{1, 2, "", ExtraBlob{}}).network_packet();
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(*packet, hex("03000000 02000000 01000000 00000000 00000000 00000000 00000000"
                         "15000000 01000000 02000000 02000000 02000000 00 00000000"));
}

TEST(ChatRoom, TextOutsideTheBasicPlaneTravelsAsASurrogatePair) {
  const SendToRoomById request{1, 2, "a\xF0\x9F\x98\x80", ExtraBlob{}};
  auto body = write_body(request);
  ASSERT_TRUE(body.has_value());
  // count 3: 'a', then D83D DE00.
  EXPECT_EQ(Bytes(body->begin() + 52, body->begin() + 59), hex("03 6100 3DD8 00DE"));
  checks::expect_round_trip(request);
}

TEST(ChatRoom, ExtraBlockIsASpeakerOnlyWithTwelveBytesAndAZeroMiddleWord) {
  EXPECT_EQ(ExtraBlob::from_bytes(hex("07000000 00000000 01000000")), ExtraBlob::speaker(7, 1));
  const Bytes middle = hex("07000000 00000100 01000000");
  EXPECT_EQ(ExtraBlob::from_bytes(middle), ExtraBlob::other(middle));
  EXPECT_EQ(ExtraBlob::from_bytes(ByteView()), ExtraBlob::other({}));
  const Bytes eleven = hex("07000000 00000000 010000");
  EXPECT_EQ(ExtraBlob::from_bytes(eleven), ExtraBlob::other(eleven));
  EXPECT_EQ(to_form(ExtraBlob::speaker(7, 1)), "Speaker { sender: 7, chat_type: 1 }");
  EXPECT_EQ(to_form(ExtraBlob::other({1, 2})), "Other([1, 2])");
}

TEST(ChatRoom, StrictReadRefusesForeignHeadersAndSpareBytes) {
  struct Case {
    std::size_t at;
    std::uint8_t value;
    MessageError error;
  };
  const Case cases[] = {
      {4, 1, MessageError::bad_magic(3, 1)},  {8, 3, MessageError::bad_magic(2, 3)},
      {12, 0, MessageError::bad_magic(1, 0)}, {28, 9, MessageError::bad_magic(0, 9)},
      {40, 3, MessageError::bad_magic(2, 3)},
  };
  for (const Case& c : cases) {
    Bytes body = kAbcRequest;
    body[c.at] = c.value;
    auto read = read_body<SendToRoomById>(ByteView(body));
    ASSERT_FALSE(read.has_value()) << c.at;
    EXPECT_EQ(read.error(), c.error) << c.at << ": " << read.error().message();
  }

  // One spare byte inside the sub-blob.
  Bytes spare = kAbcRequest;
  spare[0] = 72;
  spare.push_back(0);
  auto read = read_body<SendToRoomById>(ByteView(spare));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), MessageError::trailing_bytes(1));

  checks::expect_cut_everywhere<SendToRoomById>(kAbcRequest);
}

// A room event from room 3: speaker "Al", text "hi", no extra bytes. 26 payload bytes.
Bytes room_event(std::uint32_t size, std::uint32_t payload_size) {
  Bytes body;
  auto put = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  };
  put(size);
  for (std::uint32_t word : {1u, 1u, 0u, 0u, 0u, 0u, 0u}) {
    put(word);
  }
  put(payload_size);
  const Bytes payload = hex("03000000 02 41006C00 02 68006900 00000000");
  body.insert(body.end(), payload.begin(), payload.end());
  return body;
}

TEST(ChatRoom, RoomEventDecodes) {
  const Bytes body = room_event(32 + 18, 18);
  auto packet = decode_incoming(body);
  ASSERT_TRUE(packet.has_value()) << packet.error().message();
  EXPECT_FALSE(packet->kce_overstated_extent);
  EXPECT_EQ(packet->payload.value, (IncomingPayload{RoomEvent{3, "Al", "hi", {}}}.value));
  EXPECT_EQ(packet->raw, body);
  EXPECT_EQ(to_form(packet->payload),
            "RoomEvent(RoomEvent { room: 3, name: \"Al\", text: \"hi\", extra: [] })");
}

TEST(ChatRoom, OverstatedSizesAreToleratedForRoomEventsOnly) {
  auto tolerated = decode_incoming(room_event(32 + 18 + 8, 18 + 8));
  ASSERT_TRUE(tolerated.has_value()) << tolerated.error().message();
  EXPECT_TRUE(tolerated->kce_overstated_extent);
  EXPECT_EQ(std::get<RoomEvent>(tolerated->payload.value).text, "hi");

  auto four_more = decode_incoming(room_event(32 + 18 + 8, 18 + 4));
  ASSERT_FALSE(four_more.has_value());
  EXPECT_EQ(four_more.error(), MessageError::unexpected_eof(4, 58, 50));

  Bytes request_kind = room_event(32 + 18 + 8, 18 + 8);
  request_kind[4] = 3;
  request_kind[8] = 2;
  auto refused = decode_incoming(request_kind);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), MessageError::unexpected_eof(4, 58, 50));
}

TEST(ChatRoom, BytesBeyondTheStatedSizeAreKeptOnlyInRaw) {
  Bytes body = room_event(32 + 18, 18);
  body.push_back(0xAA);
  body.push_back(0xBB);
  auto packet = decode_incoming(body);
  ASSERT_TRUE(packet.has_value()) << packet.error().message();
  EXPECT_EQ(packet->raw, body);
}

TEST(ChatRoom, ResponsesNeedSixteenPayloadBytes) {
  auto response = [](std::size_t payload_len) {
    Bytes body = hex("00000000 05000000 02000000 00000000 00000000 00000000 00000000 00000000");
    body[0] = static_cast<std::uint8_t>(32 + payload_len);
    body.push_back(static_cast<std::uint8_t>(payload_len));
    body.insert(body.end(), 3, 0);
    for (std::size_t i = 0; i < payload_len; ++i) {
      body.push_back(static_cast<std::uint8_t>(i % 4 == 0 ? i / 4 + 1 : 0));
    }
    return body;
  };
  auto short_payload = decode_incoming(response(12));
  ASSERT_FALSE(short_payload.has_value());
  EXPECT_EQ(short_payload.error().kind, MessageError::Kind::UnexpectedEof);

  auto long_payload = decode_incoming(response(20));
  ASSERT_TRUE(long_payload.has_value()) << long_payload.error().message();
  EXPECT_EQ(std::get<RoomResponse>(long_payload->payload.value), (RoomResponse{1, 2, 3, 4}));
}

TEST(ChatRoom, OtherKindsAreUnknownAndShortBlobsFail) {
  Bytes other = room_event(32 + 18, 18);
  other[4] = 9;
  auto unknown = decode_incoming(other);
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(to_form(unknown->payload), "Unknown");

  EXPECT_EQ(decode_incoming(hex("0100")).error(), MessageError::unexpected_eof(0, 4, 2));
  EXPECT_EQ(decode_incoming(hex("20000000 01000000 01")).error(),
            MessageError::unexpected_eof(4, 4, 1));
  EXPECT_EQ(decode_incoming(room_event(32 + 30, 18)).error(),
            MessageError::unexpected_eof(4, 62, 50));
  EXPECT_EQ(decode_incoming(room_event(32 + 18, 30)).error(),
            MessageError::unexpected_eof(36, 30, 18));
}

TEST(ChatRoom, WideTextRefusesALoneSurrogate) {
  const Bytes lone = hex("01 3DD8");
  Reader reader(lone);
  auto text = read_wide(reader);
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error(), MessageError::unencodable("Quentar text", "invalid UTF16"));

  const Bytes reversed = hex("02 00DE 3DD8");
  Reader reversed_reader(reversed);
  EXPECT_FALSE(read_wide(reversed_reader).has_value());

  const Bytes cut = hex("03 6100 62");
  Reader cut_reader(cut);
  EXPECT_EQ(read_wide(cut_reader).error(), MessageError::unexpected_eof(1, 6, 3));
}

}  // namespace
}  // namespace ostrel::protocol
