#include <ostrel/protocol/codecs.hpp>

#include <ostrel/protocol/events.hpp>

#include "sample_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {
namespace {

using samples::DeleteObject;
using samples::Extensions;
using samples::Ping;
using samples::RoomMessage;
using samples::Talk;
using samples::TrainSkill;

// A payload without an opcode is a record but not a message.
struct Payload {
  std::uint32_t value = 0;
  static Result<Payload> read(Reader&) { return Payload{}; }
  void write(Writer&) const {}
};
void write_form(std::string& out, const Payload&) {
  out += "Payload";
}

// No text form: cannot be printed, so it is no message record.
struct Unprintable {
  static constexpr std::uint32_t OPCODE = 1;
  static Result<Unprintable> read(Reader&) { return Unprintable{}; }
  void write(Writer&) const {}
};

// A write that reports something other than success or an error.
struct OddWrite {
  static constexpr std::uint32_t OPCODE = 1;
  static Result<OddWrite> read(Reader&) { return OddWrite{}; }
  int write(Writer&) const { return 0; }
};
void write_form(std::string& out, const OddWrite&) {
  out += "OddWrite";
}

static_assert(Message<Ping>);
static_assert(Message<TrainSkill>);
static_assert(Message<Talk>);
static_assert(Record<Payload> && !Message<Payload>);
static_assert(!Message<Unprintable>);
static_assert(!Record<OddWrite>);

const Bytes kTrainSkillBody = {0x10, 0, 0, 0, 0x20, 0, 0, 0};

Bytes with(Bytes bytes, std::initializer_list<std::uint8_t> more) {
  bytes.insert(bytes.end(), more);
  return bytes;
}

TEST(ReadBody, ExactBodyDecodesUnderBothRoutines) {
  const TrainSkill expected{0x10, 0x20};
  EXPECT_EQ(read_body<TrainSkill>(kTrainSkillBody), expected);
  EXPECT_EQ(read_body_padded<TrainSkill>(kTrainSkillBody), expected);
  EXPECT_EQ(read_body<Ping>(Bytes{}), Ping{});
  EXPECT_EQ(read_body_padded<Ping>(Bytes{}), Ping{});
}

TEST(ReadBody, TrailingBytesAreCountedAndOnlyZeroPaddingUpToThreeIsAccepted) {
  struct Case {
    std::initializer_list<std::uint8_t> after;
    bool padded_ok;
  };
  const Case cases[] = {
      {{0}, true},        {{0, 0}, true}, {{0, 0, 0}, true}, {{0, 0, 0, 0}, false},
      {{0, 0, 1}, false}, {{1}, false},   {{0, 7}, false},   {{0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const Bytes body = with(kTrainSkillBody, c.after);
    const std::size_t left = c.after.size();
    EXPECT_EQ(read_body<TrainSkill>(body), std::unexpected(MessageError::trailing_bytes(left)))
        << left;
    if (c.padded_ok) {
      EXPECT_EQ(read_body_padded<TrainSkill>(body), (TrainSkill{0x10, 0x20})) << left;
    } else {
      EXPECT_EQ(read_body_padded<TrainSkill>(body),
                std::unexpected(MessageError::trailing_bytes(left)))
          << left;
    }
  }
  // A record without fields accepts padding alone, and nothing longer.
  EXPECT_EQ(read_body_padded<Ping>(Bytes{0, 0, 0}), Ping{});
  EXPECT_EQ(read_body_padded<Ping>(Bytes{0, 0, 0, 0}),
            std::unexpected(MessageError::trailing_bytes(4)));
}

TEST(ReadBody, ShortBodyGivesTheRecordsOwnErrorNeverTrailingBytes) {
  const Bytes short_body = {0x10, 0, 0, 0, 0x20, 0};
  const auto expected = std::unexpected(MessageError::unexpected_eof(8, 4, 2));
  EXPECT_EQ(read_body<TrainSkill>(short_body), expected);
  EXPECT_EQ(read_body_padded<TrainSkill>(short_body), expected);
  // A text whose declared length runs past the body.
  EXPECT_EQ(read_body<Talk>(Bytes{9, 0, 'a', 'b'}),
            std::unexpected(MessageError::length_overrun("string byte length", 9, 2)));
}

TEST(ReadBody, ErrorOffsetsCountFromTheMessageStartAtTheGivenHeaderLength) {
  const Bytes short_body = {0x10, 0, 0, 0, 0x20, 0};
  // A game-event body starts at offset 16, a game-action body at 12.
  EXPECT_EQ(read_body<TrainSkill>(short_body, kEventHeaderLen),
            std::unexpected(MessageError::unexpected_eof(20, 4, 2)));
  EXPECT_EQ(read_body_padded<TrainSkill>(short_body, kEventHeaderLen),
            std::unexpected(MessageError::unexpected_eof(20, 4, 2)));
  EXPECT_EQ(read_body<TrainSkill>(short_body, kActionHeaderLen),
            std::unexpected(MessageError::unexpected_eof(16, 4, 2)));
}

TEST(ReadBody, ReaderFromSplitUiBlobKeepsItsEventOffsets) {
  const Bytes message = {0xB0, 0xF7, 0, 0, 42, 0,    0, 0, 2, 0,    0,
                         0,    0x46, 0, 0, 0,  0x10, 0, 0, 0, 0x20, 0};
  auto split = split_ui_blob(message);
  ASSERT_TRUE(split);
  EXPECT_EQ(read_body<TrainSkill>(split->body),
            std::unexpected(MessageError::unexpected_eof(20, 4, 2)));
  EXPECT_EQ(read_body_padded<TrainSkill>(split->body),
            std::unexpected(MessageError::unexpected_eof(20, 4, 2)));
  // The same bytes as a span with the event header length report the same offset.
  EXPECT_EQ(read_body<TrainSkill>(split->body.data(), kEventHeaderLen),
            std::unexpected(MessageError::unexpected_eof(20, 4, 2)));
}

TEST(WriteBody, IsTheBodyAloneLaidOutAfterAFourByteOpcode) {
  EXPECT_EQ(write_body(TrainSkill{0x10, 0x20}), kTrainSkillBody);
  // "a" ends at message offset 7, so one padding byte follows.
  EXPECT_EQ(write_body(Talk{"a"}), (Bytes{1, 0, 'a', 0}));
  EXPECT_EQ(write_body(Ping{}), Bytes{});
}

TEST(WriteBlob, OpensWithTheRecordsOpcode) {
  EXPECT_EQ(write_blob(Extensions{7}), (Bytes{0xF8, 0xF7, 0, 0, 7, 0, 0, 0}));
  EXPECT_EQ(write_blob(Talk{"hi"}), (Bytes{0x15, 0, 0, 0, 2, 0, 'h', 'i'}));
  // The text starts at offset 6 and ends at 10: two padding bytes up to 12.
  EXPECT_EQ(write_blob(RoomMessage{5, "hi"}),
            (Bytes{0xDE, 0xF7, 0, 0, 5, 0, 2, 0, 'h', 'i', 0, 0}));
  EXPECT_EQ(write_blob(Ping{}), (Bytes{0xE9, 0x01, 0, 0}));
}

TEST(WriteBlob, BodyReadsBackToTheSameRecord) {
  const RoomMessage record{5, "a longer line"};
  auto blob = write_blob(record);
  ASSERT_TRUE(blob);
  EXPECT_EQ(read_body<RoomMessage>(ByteView(*blob).subspan(4)), record);
  EXPECT_EQ(ByteView(*blob).subspan(4).size(), write_body(record)->size());
}

TEST(WriteBlob, FailedWriteGivesTheErrorAndNoBytes) {
  const auto expected = std::unexpected(
      MessageError::unencodable("byte string", "character has no windows-1252 representation"));
  // U+0100 has no Windows-1252 byte.
  EXPECT_EQ(write_blob(Talk{"caf\xC4\x80"}), expected);
  EXPECT_EQ(write_body(Talk{"caf\xC4\x80"}), expected);
  EXPECT_EQ(write_blob(RoomMessage{1, "\xC4\x80"}), expected);
}

TEST(Decoder, GivesTheRecordTextWithThePaddedFit) {
  EXPECT_EQ(codecs::dec<TrainSkill>(kTrainSkillBody, kBareHeaderLen),
            "TrainSkill { skill: 16, credits: 32 }");
  EXPECT_EQ(codecs::dec<TrainSkill>(with(kTrainSkillBody, {0, 0}), kBareHeaderLen),
            "TrainSkill { skill: 16, credits: 32 }");
  EXPECT_EQ(codecs::dec<Talk>(Bytes{2, 0, 'h', 'i'}, kEventHeaderLen), "Talk(\"hi\")");
  EXPECT_EQ(codecs::dec<Ping>(Bytes{}, kActionHeaderLen), "Ping");
  EXPECT_FALSE(codecs::dec<TrainSkill>(with(kTrainSkillBody, {0, 0, 0, 0}), kBareHeaderLen));
  EXPECT_EQ(codecs::dec<DeleteObject>(Bytes{1, 0, 0, 0, 2}, kEventHeaderLen),
            std::unexpected(MessageError::unexpected_eof(20, 2, 1)));
}

}  // namespace
}  // namespace ostrel::protocol
