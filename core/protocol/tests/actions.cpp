#include <ostrel/protocol/actions.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/opcodes.hpp>

#include "sample_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ostrel::protocol {
namespace {

using primitives::NetQueue;
using samples::Ping;
using samples::Talk;
using samples::TrainSkill;

TEST(PackAction, WritesHeaderActionTypeAndBody) {
  EXPECT_EQ(pack_action(7, TrainSkill{0x10, 0x20}),
            (Bytes{0xB1, 0xF7, 0, 0, 7, 0, 0, 0, 0x46, 0, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0}));
}

TEST(PackAction, SequenceIsWrittenUnchanged) {
  EXPECT_EQ(pack_action(0, Ping{}), (Bytes{0xB1, 0xF7, 0, 0, 0, 0, 0, 0, 0xE9, 0x01, 0, 0}));
  EXPECT_EQ(pack_action(0xFFFFFFFF, Ping{}),
            (Bytes{0xB1, 0xF7, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xE9, 0x01, 0, 0}));
}

TEST(PackAction, FieldlessActionIsExactlyTwelveBytes) {
  const Bytes expected = {0xB1, 0xF7, 0, 0, 1, 0, 0, 0, 0xE9, 0x01, 0, 0};
  EXPECT_EQ(pack_fieldless_action(1, 0x01E9), expected);
  Writer writer(0);
  OrderedActionHeader{1}.write(writer);
  writer.u32(0x01E9);
  EXPECT_EQ(writer.buf(), expected);
  EXPECT_EQ(pack_action(1, Ping{}), expected);
}

TEST(PackAction, TextPaddingCountsFromTheWrappersFirstByte) {
  // The text's length sits at 12; "a" ends at 15 and "abc" at 17, padded to 16 and 20.
  EXPECT_EQ(pack_action(2, Talk{"a"}),
            (Bytes{0xB1, 0xF7, 0, 0, 2, 0, 0, 0, 0x15, 0, 0, 0, 1, 0, 'a', 0}));
  auto abc = pack_action(2, Talk{"abc"});
  ASSERT_TRUE(abc);
  EXPECT_EQ(abc->size(), 20u);
  EXPECT_EQ(Bytes(abc->begin() + 12, abc->end()), (Bytes{3, 0, 'a', 'b', 'c', 0, 0, 0}));
}

TEST(PackAction, FailedWriteGivesTheErrorAndNoBytes) {
  EXPECT_EQ(pack_action(3, Talk{"\xC4\x80"}),
            std::unexpected(MessageError::unencodable(
                "byte string", "character has no windows-1252 representation")));
}

TEST(UnpackAction, ShortOrForeignHeadersFailInOrder) {
  struct Case {
    Bytes message;
    MessageError error;
  };
  Bytes eleven = {0xB1, 0xF7, 0, 0, 1, 0, 0, 0, 0x46, 0, 0};
  Bytes event(16, 0);
  event[0] = 0xB0;
  event[1] = 0xF7;
  const Case cases[] = {
      {{}, MessageError::unexpected_eof(0, 4, 0)},
      {{0xB1, 0xF7, 0}, MessageError::unexpected_eof(0, 4, 3)},
      {{0xB1, 0xF7, 0, 0}, MessageError::unexpected_eof(4, 4, 0)},
      {{0xB1, 0xF7, 0, 0, 5, 0}, MessageError::unexpected_eof(4, 4, 2)},
      {{0xB1, 0xF7, 0, 0, 5, 0, 0, 0}, MessageError::unexpected_eof(8, 4, 0)},
      {eleven, MessageError::unexpected_eof(8, 4, 3)},
      {event, MessageError::bad_magic(0xF7B1, 0xF7B0)},
      // The opcode is judged before the length.
      {{0xB0, 0xF7, 0, 0, 5, 0}, MessageError::bad_magic(0xF7B1, 0xF7B0)},
      {{0x46, 0, 0, 0}, MessageError::bad_magic(0xF7B1, 0x46)},
  };
  for (const Case& c : cases) {
    auto unpacked = unpack_action(c.message);
    ASSERT_FALSE(unpacked) << c.message.size();
    EXPECT_EQ(unpacked.error(), c.error) << primitives::to_form(unpacked.error());
  }
  EXPECT_EQ(unpack_action(event).error().message(), "bad magic: expected 0xF7B1, found 0x0000F7B0");
}

TEST(UnpackAction, EveryPrefixOfAPackedActionFailsAtItsBoundary) {
  const Bytes packed = *pack_action(5, TrainSkill{0x10, 0x20});
  for (std::size_t length = 0; length <= packed.size(); ++length) {
    const ByteView prefix = ByteView(packed).first(length);
    auto unpacked = unpack_action(prefix);
    if (length < 12) {
      const std::size_t field = length < 4 ? 0 : length < 8 ? 4 : 8;
      ASSERT_FALSE(unpacked) << length;
      EXPECT_EQ(unpacked.error(), MessageError::unexpected_eof(field, 4, length - field)) << length;
      continue;
    }
    ASSERT_TRUE(unpacked) << length;
    EXPECT_EQ(unpacked->body.remaining(), length - 12);
    // The header unpacks whatever the body holds; the body's own read judges it.
    auto record = read_body<TrainSkill>(unpacked->body);
    if (length == packed.size()) {
      EXPECT_EQ(record, (TrainSkill{0x10, 0x20}));
    } else {
      const std::size_t field = length < 16 ? 12 : 16;
      EXPECT_EQ(record, std::unexpected(MessageError::unexpected_eof(field, 4, length - field)))
          << length;
    }
  }
  // Over-long: the header does not look past itself; the exact read counts the rest.
  Bytes longer = packed;
  longer.insert(longer.end(), {0, 0, 0, 0, 0});
  auto unpacked = unpack_action(longer);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(read_body<TrainSkill>(unpacked->body),
            std::unexpected(MessageError::trailing_bytes(5)));
}

TEST(UnpackAction, TwelveBytesGiveAnEmptyBodyAtOffsetTwelve) {
  const Bytes message = {0xB1, 0xF7, 0, 0, 9, 0, 0, 0, 0xE9, 0x01, 0, 0};
  auto unpacked = unpack_action(message);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->sequence, 9u);
  EXPECT_EQ(unpacked->action_type, 0x01E9u);
  EXPECT_EQ(unpacked->body.remaining(), 0u);
  EXPECT_EQ(unpacked->body.base(), 12u);
  EXPECT_EQ(unpacked->body.pos(), 0u);
}

TEST(UnpackAction, TakesApartWhatPackActionMade) {
  const Talk record{"over the bridge"};
  auto packed = pack_action(0x01020304, record);
  ASSERT_TRUE(packed);
  auto unpacked = unpack_action(*packed);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(unpacked->sequence, 0x01020304u);
  EXPECT_EQ(unpacked->action_type, Talk::OPCODE);
  EXPECT_EQ(unpacked->body.base(), kActionHeaderLen);
  // The body reader views exactly the bytes the record's write made, within the message.
  Writer body_writer(kActionHeaderLen);
  ASSERT_TRUE(record.write(body_writer));
  const ByteView body = unpacked->body.data();
  EXPECT_EQ(Bytes(body.begin(), body.end()), body_writer.buf());
  EXPECT_EQ(body.data(), packed->data() + 12);
  EXPECT_EQ(read_body<Talk>(unpacked->body), record);
}

TEST(UnpackAction, BodyErrorsReportOffsetsWithinTheWholeMessage) {
  const Bytes message = {0xB1, 0xF7, 0, 0, 1, 0, 0, 0, 0x46, 0, 0, 0, 0x10, 0, 0, 0, 0x20};
  auto unpacked = unpack_action(message);
  ASSERT_TRUE(unpacked);
  EXPECT_EQ(read_body<TrainSkill>(unpacked->body),
            std::unexpected(MessageError::unexpected_eof(16, 4, 1)));
}

TEST(OutboundKind, AnswersFromTheTableRow) {
  struct Case {
    std::uint32_t opcode;
    OutboundKind kind;
  };
  const Case cases[] = {
      {0x0046, OutboundKind::wrapped()},
      {0x00A3, OutboundKind::wrapped()},  // Both, sent on Weenie
      {0xF61B, OutboundKind::wrapped()},  // a movement action
      {0xF657, OutboundKind::bare(NetQueue::Logon)},
      {0xF7DE, OutboundKind::bare(NetQueue::Logon)},
      {0xF6EA, OutboundKind::bare(NetQueue::Control)},
      {0xF7E3, OutboundKind::bare(NetQueue::ClientCache)},
      {0x0003, OutboundKind::no_client_sender()},  // ServerToClient
      {0x0220, OutboundKind::no_client_sender()},  // ClientToServer without a send queue
      {0xF7B1, OutboundKind::no_client_sender()},  // no row
      {0xF7B0, OutboundKind::no_client_sender()},
      {0xF7EE, OutboundKind::no_client_sender()},
      {0xF7F8, OutboundKind::no_client_sender()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outbound_kind(c.opcode), c.kind) << std::hex << c.opcode;
  }
}

TEST(OutboundKind, CountsOverTheWholeTable) {
  int wrapped = 0;
  int wrapped_both = 0;
  int bare = 0;
  int none = 0;
  int none_server_to_client = 0;
  for (const OpcodeInfo& row : OPCODES) {
    const OutboundKind kind = outbound_kind(row.opcode);
    switch (kind.kind) {
      case OutboundKind::Kind::Wrapped:
        ++wrapped;
        wrapped_both += row.direction == Direction::Both ? 1 : 0;
        EXPECT_EQ(kind.queue, std::nullopt);
        break;
      case OutboundKind::Kind::Bare:
        ++bare;
        EXPECT_EQ(kind.queue, row.send_queue) << row.name;
        EXPECT_NE(kind.queue, NetQueue::Weenie) << row.name;
        break;
      case OutboundKind::Kind::NoClientSender:
        ++none;
        none_server_to_client += row.direction == Direction::ServerToClient ? 1 : 0;
        break;
    }
  }
  EXPECT_EQ(wrapped, 158);
  EXPECT_EQ(wrapped_both, 6);
  EXPECT_EQ(bare, 13);
  EXPECT_EQ(none, 183);
  EXPECT_EQ(none_server_to_client, 182);
}

TEST(OutboundKind, TextForm) {
  EXPECT_EQ(primitives::to_form(OutboundKind::wrapped()), "Wrapped");
  EXPECT_EQ(primitives::to_form(OutboundKind::bare(NetQueue::Logon)), "Bare(Logon)");
  EXPECT_EQ(primitives::to_form(OutboundKind::no_client_sender()), "NoClientSender");
  EXPECT_EQ(primitives::to_form(OrderedActionHeader{7}), "OrderedActionHeader { sequence: 7 }");
}

}  // namespace
}  // namespace ostrel::protocol
