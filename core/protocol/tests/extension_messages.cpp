#include <ostrel/protocol/extension_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

TEST(ExtensionMessages, CodesHaveNoTableRows) {
  for (std::uint32_t code : {VelmirExtensions::OPCODE, AiFellows::OPCODE, Waypoint::OPCODE,
                             JournalEntry::OPCODE, QuestTimers::OPCODE}) {
    EXPECT_EQ(checks::table_name(code), "") << std::hex << code;
  }
}

TEST(ExtensionMessages, OfferHasItsExactBytes) {
  auto blob = write_blob(VelmirExtensions::offer());
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(*blob, hex("F8F70000 03000000"
                       "0A00 61695F66656C6C6F7773"
                       "0F00 6164766F636174655F6F6666657273 000000"
                       "0C00 71756573745F74696D657273 0000"));
  checks::expect_round_trip(VelmirExtensions::offer());
}

TEST(ExtensionMessages, OnlyOfferedNamesAreAgreedByteForByte) {
  const VelmirExtensions answer{{"Quest_timers", "quest_timers", "pets", "ai_fellows"}};
  EXPECT_EQ(answer.agreed(), (std::vector<std::string>{"quest_timers", "ai_fellows"}));
  EXPECT_TRUE(VelmirExtensions{}.agreed().empty());
}

TEST(ExtensionMessages, AiFellowFlagIsAnyNonZeroWord) {
  const Bytes body = hex("01000000 01000080 0100 41 00 0100 66 00 07000000");
  auto fellows = read_body<AiFellows>(ByteView(body));
  ASSERT_TRUE(fellows.has_value()) << fellows.error().message();
  ASSERT_EQ(fellows->fellows.size(), 1u);
  EXPECT_TRUE(fellows->fellows[0].in_fellowship);
  EXPECT_EQ(fellows->fellows[0].guid, ObjectId{0x80000001});
  checks::expect_cut_everywhere<AiFellows>(body);
}

TEST(ExtensionMessages, JournalLocationIsOptional) {
  const std::string head = "01000080 0100 41 00 0100 54 00 0100 78 00";
  struct Case {
    std::string tail;
    std::optional<std::pair<float, float>> location;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"00000000", std::nullopt},
      {"01000000 0000803F 00000040", std::pair<float, float>{1.0F, 2.0F}},
  };
  for (const Case& c : cases) {
    auto entry = read_body<JournalEntry>(ByteView(hex(head + c.tail)));
    ASSERT_TRUE(entry.has_value()) << c.tail << ": " << entry.error().message();
    EXPECT_EQ(entry->location, c.location) << c.tail;
    EXPECT_EQ(entry->text, "x");
  }
  auto cut = read_body<JournalEntry>(ByteView(hex(head + "01000000 0000803F")));
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().kind, MessageError::Kind::UnexpectedEof);
}

TEST(ExtensionMessages, QuestTimersRoundTripAndReadyTimes) {
  QuestTimers timers;
  timers.server_time = 1000;
  timers.replace = true;
  timers.timers = {{"key", "Title", 1, 3, 60, 9, 0}, {"k2", "T", 0, 1, 5, 0, 0xFFFFFFFF}};
  timers.removed = {"old"};
  checks::expect_round_trip(timers);
  EXPECT_TRUE(timers.timers[0].ready_now());
  EXPECT_TRUE(timers.timers[0].has_ready_time());
  EXPECT_FALSE(timers.timers[1].ready_now());
  EXPECT_FALSE(timers.timers[1].has_ready_time());
  checks::expect_body(QuestTimers{5, false, {}, {}}, hex("05000000 00000000 00000000 00000000"));
  auto body = write_body(timers);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<QuestTimers>(*body);
}

TEST(ExtensionMessages, WaypointHasItsExactBytes) {
  checks::expect_body(Waypoint{ObjectId{0x50000001}, "A", "B", 0xA9B40022, 1.0F, 2.0F, 0.5F},
                      hex("01000050 0100 41 00 0100 42 00 2200B4A9 0000803F 00000040 0000003F"));
  EXPECT_EQ(to_form(Waypoint{ObjectId{1}, "A", "B", 2, 1.0F, 2.0F, 0.5F}),
            "Waypoint { from: ObjectId(0x00000001), from_name: \"A\", label: \"B\", cell: 2, "
            "x: 1.0, y: 2.0, z: 0.5 }");
}

}  // namespace
}  // namespace ostrel::protocol
