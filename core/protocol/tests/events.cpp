#include <ostrel/protocol/events.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/opcodes.hpp>

#include "sample_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ostrel::protocol {
namespace {

using primitives::NetQueue;
using samples::DeleteObject;
using samples::Talk;
using samples::TrainSkill;

TEST(OrderedEventHeader, WriteAppendsWrapperObjectAndSequence) {
  Writer writer(0);
  OrderedEventHeader{42, 3}.write(writer);
  EXPECT_EQ(writer.buf(), (Bytes{0xB0, 0xF7, 0, 0, 42, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(primitives::to_form(OrderedEventHeader{42, 3}),
            "OrderedEventHeader { object: 42, sequence: 3 }");
}

TEST(OrderedEventHeader, ReadTakesAWholeHeaderOrLeavesThePositionAlone) {
  const Bytes whole = {0xB0, 0xF7, 0, 0, 42, 0, 0, 0, 3, 0, 0, 0, 9};
  Reader reader(whole, 0);
  EXPECT_EQ(OrderedEventHeader::read(reader), (OrderedEventHeader{42, 3}));
  EXPECT_EQ(reader.pos(), 12u);

  // Cut off after the object, after part of the magic, or a foreign number.
  for (const Bytes& bytes : {Bytes{0xB0, 0xF7, 0, 0, 42, 0, 0, 0}, Bytes{0xB0, 0xF7, 0},
                             Bytes{0xB0, 0xF7, 0, 0, 42, 0, 0, 0, 3, 0, 0},
                             Bytes{0xB1, 0xF7, 0, 0, 42, 0, 0, 0, 3, 0, 0, 0}, Bytes{}}) {
    Reader cut(bytes, 0);
    EXPECT_EQ(OrderedEventHeader::read(cut), std::nullopt) << bytes.size();
    EXPECT_EQ(cut.pos(), 0u);
  }

  // At position 5 over bytes that hold another number there.
  const Bytes padded = {1, 2, 3, 4, 5, 0x46, 0, 0, 0, 42, 0, 0, 0, 3, 0, 0, 0};
  Reader at_five(padded, 4);
  ASSERT_TRUE(at_five.bytes(5));
  EXPECT_EQ(OrderedEventHeader::read(at_five), std::nullopt);
  EXPECT_EQ(at_five.pos(), 5u);
}

TEST(PackEvent, WritesHeaderEventTypeAndBody) {
  EXPECT_EQ(
      pack_event(42, 2, DeleteObject{0x50000001, 7}),
      (Bytes{0xB0, 0xF7, 0, 0, 42, 0, 0, 0, 2, 0, 0, 0, 0x47, 0xF7, 0, 0, 0x01, 0, 0, 0x50, 7, 0}));
  // The text's length sits at 16; "a" ends at 19, padded to 20.
  EXPECT_EQ(pack_event(1, 1, Talk{"a"}),
            (Bytes{0xB0, 0xF7, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0x15, 0, 0, 0, 1, 0, 'a', 0}));
}

TEST(PackEvent, FailedWriteGivesTheErrorAndNoBytes) {
  EXPECT_EQ(pack_event(1, 1, Talk{"\xC4\x80"}),
            std::unexpected(MessageError::unencodable(
                "byte string", "character has no windows-1252 representation")));
}

TEST(SplitUiBlob, WrappedEventGivesHeaderTypeAndBodyAtSixteen) {
  const Bytes message = {0xB0, 0xF7, 0, 0, 42, 0, 0, 0, 2, 0, 0, 0, 0x47, 0xF7, 0, 0, 1, 2, 3, 4};
  auto split = split_ui_blob(message);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->type, 0xF747u);
  EXPECT_EQ(split->header, (OrderedEventHeader{42, 2}));
  EXPECT_EQ(split->body.remaining(), 4u);
  EXPECT_EQ(split->body.base(), 16u);
  EXPECT_EQ(split->body.pos(), 0u);
  EXPECT_EQ(split->body.data().data(), message.data() + 16);
}

TEST(SplitUiBlob, BareMessageGivesItsOpcodeAndBodyAtFour) {
  const Bytes message = {0xE0, 0xF7, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  auto split = split_ui_blob(message);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->type, 0xF7E0u);
  EXPECT_EQ(split->header, std::nullopt);
  EXPECT_EQ(split->body.remaining(), 8u);
  EXPECT_EQ(split->body.base(), 4u);
}

TEST(SplitUiBlob, CutOffHeaderIsABareMessageOfTheWrapperCode) {
  const Bytes message = {0xB0, 0xF7, 0, 0, 42, 0, 0, 0};
  auto split = split_ui_blob(message);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->type, 0xF7B0u);
  EXPECT_EQ(split->header, std::nullopt);
  EXPECT_EQ(split->body.remaining(), 4u);
  EXPECT_EQ(split->body.base(), 4u);
}

TEST(SplitUiBlob, TooShortForTheTypeFails) {
  struct Case {
    Bytes message;
    MessageError error;
  };
  const Case cases[] = {
      {{}, MessageError::unexpected_eof(0, 4, 0)},
      {{0xE0, 0xF7, 0}, MessageError::unexpected_eof(0, 4, 3)},
      {{0xB0, 0xF7, 0, 0, 42, 0, 0, 0, 2, 0, 0, 0}, MessageError::unexpected_eof(12, 4, 0)},
      {{0xB0, 0xF7, 0, 0, 42, 0, 0, 0, 2, 0, 0, 0, 0x47, 0xF7, 0},
       MessageError::unexpected_eof(12, 4, 3)},
  };
  for (const Case& c : cases) {
    auto split = split_ui_blob(c.message);
    ASSERT_FALSE(split) << c.message.size();
    EXPECT_EQ(split.error(), c.error) << primitives::to_form(split.error());
  }
  // Exactly the type and nothing after it.
  auto four = split_ui_blob(Bytes{0x13, 0, 0, 0});
  ASSERT_TRUE(four);
  EXPECT_EQ(four->type, 0x0013u);
  EXPECT_EQ(four->body.remaining(), 0u);
}

TEST(SplitUiBlob, EveryPrefixOfAPackedEventSplitsOrFailsAtItsBoundary) {
  const Bytes packed = *pack_event(42, 2, TrainSkill{0x10, 0x20});
  for (std::size_t length = 0; length <= packed.size(); ++length) {
    const ByteView prefix = ByteView(packed).first(length);
    auto split = split_ui_blob(prefix);
    if (length < 4) {
      ASSERT_FALSE(split) << length;
      EXPECT_EQ(split.error(), MessageError::unexpected_eof(0, 4, length));
    } else if (length < 12) {
      // Too short for a whole header: a bare message of the wrapper's own code.
      ASSERT_TRUE(split) << length;
      EXPECT_EQ(split->type, kGameEventOpcode);
      EXPECT_EQ(split->header, std::nullopt);
      EXPECT_EQ(split->body.base(), 4u);
      EXPECT_EQ(split->body.remaining(), length - 4);
    } else if (length < 16) {
      ASSERT_FALSE(split) << length;
      EXPECT_EQ(split.error(), MessageError::unexpected_eof(12, 4, length - 12));
    } else {
      ASSERT_TRUE(split) << length;
      EXPECT_EQ(split->type, TrainSkill::OPCODE);
      EXPECT_EQ(split->header, (OrderedEventHeader{42, 2}));
      EXPECT_EQ(split->body.base(), 16u);
      auto record = read_body<TrainSkill>(split->body);
      if (length == packed.size()) {
        EXPECT_EQ(record, (TrainSkill{0x10, 0x20}));
      } else {
        const std::size_t field = length < 20 ? 16 : 20;
        EXPECT_EQ(record, std::unexpected(MessageError::unexpected_eof(field, 4, length - field)))
            << length;
      }
    }
  }
}

TEST(SplitUiBlob, ReadsBackWhatPackEventMade) {
  const Talk record{"well met"};
  auto packed = pack_event(0x50000002, 0xFFFFFFFF, record);
  ASSERT_TRUE(packed);
  auto split = split_ui_blob(*packed);
  ASSERT_TRUE(split);
  EXPECT_EQ(split->type, Talk::OPCODE);
  EXPECT_EQ(split->header, (OrderedEventHeader{0x50000002, 0xFFFFFFFF}));
  EXPECT_EQ(read_body<Talk>(split->body), record);
  EXPECT_EQ(read_body<Talk>(split->body.data(), kEventHeaderLen), record);
}

TEST(IsGameEvent, FollowsTheTableAndTheBareExceptions) {
  struct Case {
    std::uint32_t opcode;
    bool event;
  };
  const Case cases[] = {
      {0x0003, true},  {0x0147, true},  {0xF65A, true},  {0x0013, true},  {0x00A3, true},
      {0xF659, false}, {0xF7E0, false}, {0xEA60, false}, {0xF7E1, false}, {0xF745, false},
      {0x0046, false}, {0xF7B0, false}, {0xF7B1, false}, {0xF7DE, false}, {0xF7E2, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_game_event(c.opcode), c.event) << std::hex << c.opcode;
  }
  // The codes delivered through the same step as world objects are never events.
  for (std::uint32_t code : {0xF619u, 0xF625u, 0xF745u, 0xF746u, 0xF747u, 0xF748u}) {
    EXPECT_FALSE(is_game_event(code)) << std::hex << code;
  }
}

TEST(IsGameEvent, CountsOverTheWholeTable) {
  int events = 0;
  int ui_rows = 0;
  for (const OpcodeInfo& row : OPCODES) {
    if (row.recv_queue == NetQueue::UiQueue) {
      ++ui_rows;
      EXPECT_NE(row.direction, Direction::ClientToServer) << row.name;
    }
    if (is_game_event(row.opcode)) {
      ++events;
      EXPECT_TRUE(row.opcode < 0x0400 || row.opcode == 0xF65A) << row.name;
    } else if (row.recv_queue == NetQueue::UiQueue) {
      EXPECT_GE(row.opcode, 0x0400u) << row.name;
    }
  }
  EXPECT_EQ(ui_rows, 169);
  EXPECT_EQ(events, 154);
  // Every bare exception is a UI-queue row of the table.
  for (std::uint32_t code : kBareUiOpcodes) {
    const OpcodeInfo* row = opcode_info(code);
    ASSERT_NE(row, nullptr) << std::hex << code;
    EXPECT_EQ(row->recv_queue, NetQueue::UiQueue) << row->name;
  }
}

}  // namespace
}  // namespace ostrel::protocol
