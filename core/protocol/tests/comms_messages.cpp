#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/comms_messages.hpp>
#include <ostrel/protocol/events.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Sample records of every comms_messages message, made by the family test.
struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(CommsMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {CommunicationTalk::OPCODE, "Communication_Talk"},
      {CommunicationTalkDirect::OPCODE, "Communication_TalkDirect"},
      {CommunicationTalkDirectByName::OPCODE, "Communication_TalkDirectByName"},
      {CommunicationEmote::OPCODE, "Communication_Emote"},
      {CommunicationSoulEmote::OPCODE, "Communication_SoulEmote"},
      {CommunicationSetAfkMode::OPCODE, "Communication_SetAFKMode"},
      {CommunicationSetAfkMessage::OPCODE, "Communication_SetAFKMessage"},
      {CommunicationHearSpeech::OPCODE, "Communication_HearSpeech"},
      {CommunicationHearRangedSpeech::OPCODE, "Communication_HearRangedSpeech"},
      {CommunicationHearDirectSpeech::OPCODE, "Communication_HearDirectSpeech"},
      {CommunicationHearEmote::OPCODE, "Communication_HearEmote"},
      {CommunicationHearSoulEmote::OPCODE, "Communication_HearSoulEmote"},
      {CommunicationTextboxString::OPCODE, "Communication_TextboxString"},
      {CommunicationTransientString::OPCODE, "Communication_TransientString"},
      {CommunicationTransientString0317::OPCODE, ""},
      {CommunicationPopUpString::OPCODE, "Communication_PopUpString"},
      {CommunicationPopUpString0318::OPCODE, ""},
      {CommunicationWeenieError::OPCODE, "Communication_WeenieError"},
      {CommunicationWeenieErrorWithString::OPCODE, "Communication_WeenieErrorWithString"},
      {CharacterConfirmationRequest::OPCODE, "Character_ConfirmationRequest"},
      {CharacterConfirmationResponse::OPCODE, "Character_ConfirmationResponse"},
      {CharacterConfirmationDone::OPCODE, "Character_ConfirmationDone"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(CommsMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    CommunicationTalk v;
    v.message = "t1";
    check_sample(v);
  }
  {
    CommunicationTalkDirect v;
    v.message = "t1";
    v.target = ObjectId{0x50000002};
    check_sample(v);
  }
  {
    CommunicationTalkDirectByName v;
    v.message = "t1";
    v.target_name = "t2";
    check_sample(v);
  }
  {
    CommunicationEmote v;
    v.message = "t1";
    check_sample(v);
  }
  {
    CommunicationSoulEmote v;
    v.message = "t1";
    check_sample(v);
  }
  {
    CommunicationSetAfkMode v;
    v.afk = -2;
    check_sample(v);
  }
  {
    CommunicationSetAfkMessage v;
    v.message = "t1";
    check_sample(v);
  }
  {
    CommunicationHearSpeech v;
    v.message = "t1";
    v.sender_name = "t2";
    v.sender_id = ObjectId{0x50000003};
    v.text_type = 260;
    check_sample(v);
  }
  {
    CommunicationHearRangedSpeech v;
    v.message = "t1";
    v.sender_name = "t2";
    v.sender_id = ObjectId{0x50000003};
    v.range = 4.5f;
    v.text_type = 261;
    check_sample(v);
  }
  {
    CommunicationHearDirectSpeech v;
    v.message = "t1";
    v.sender_name = "t2";
    v.sender_id = ObjectId{0x50000003};
    v.target_id = ObjectId{0x50000004};
    v.text_type = 261;
    v.secret_flags = 262;
    check_sample(v);
  }
  {
    CommunicationHearEmote v;
    v.sender = ObjectId{0x50000001};
    v.sender_name = "t2";
    v.text = "t3";
    check_sample(v);
  }
  {
    CommunicationHearSoulEmote v;
    v.sender = ObjectId{0x50000001};
    v.sender_name = "t2";
    v.text = "t3";
    check_sample(v);
  }
  {
    CommunicationTextboxString v;
    v.text = "t1";
    v.text_type = 258;
    check_sample(v);
  }
  {
    CommunicationTransientString v;
    v.text = "t1";
    check_sample(v);
  }
  {
    CommunicationTransientString0317 v;
    v.text = "t1";
    check_sample(v);
  }
  {
    CommunicationPopUpString v;
    v.message = "t1";
    check_sample(v);
  }
  {
    CommunicationPopUpString0318 v;
    v.message = "t1";
    check_sample(v);
  }
  {
    CommunicationWeenieError v;
    v.error_type = 257;
    check_sample(v);
  }
  {
    CommunicationWeenieErrorWithString v;
    v.error_type = 257;
    v.text = "t2";
    check_sample(v);
  }
  {
    CharacterConfirmationRequest v;
    v.confirmation_type = -2;
    v.context_id = 258;
    v.text = "t3";
    check_sample(v);
  }
  {
    CharacterConfirmationResponse v;
    v.confirmation_type = -2;
    v.context_id = 258;
    v.accepted = -4;
    check_sample(v);
  }
  {
    CharacterConfirmationDone v;
    v.confirmation_type = -2;
    v.context_id = 258;
    check_sample(v);
  }
}

TEST(CommsMessages, BodiesHaveTheirExactBytes) {
  // An empty text is its two-byte length and two bytes of padding to the next word.
  checks::expect_body(CommunicationTalk{""}, hex("00 00 00 00"));
  checks::expect_body(CommunicationTalkDirect{"hi", ObjectId{0x50000002}},
                      hex("02 00 68 69 02 00 00 50"));
  checks::expect_body(CommunicationHearSpeech{"a", "Bo", ObjectId{0x50000001}, 2},
                      hex("01 00 61 00 02 00 42 6F 01 00 00 50 02 00 00 00"));
  checks::expect_body(CommunicationHearEmote{ObjectId{7}, "x", "yz"},
                      hex("07 00 00 00 01 00 78 00 02 00 79 7A"));
  checks::expect_body(CommunicationWeenieErrorWithString{0x1E, "abc"},
                      hex("1E 00 00 00 03 00 61 62 63 00 00 00"));
  checks::expect_body(CharacterConfirmationResponse{5, 0x10, 1},
                      hex("05 00 00 00 10 00 00 00 01 00 00 00"));
  checks::expect_body(CommunicationSetAfkMode{-1}, hex("FF FF FF FF"));
}

TEST(CommsMessages, RangedSpeechKeepsItsRangeBitForBit) {
  // 0x7FC00001 is a NaN with a payload: it must come back as the same four bytes.
  const Bytes body = hex("00 00 00 00 00 00 00 00 01 00 00 00 01 00 C0 7F 03 00 00 00");
  auto read = read_body<CommunicationHearRangedSpeech>(ByteView(body));
  ASSERT_TRUE(read.has_value()) << read.error().message();
  auto written = write_body(*read);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, body);
}

TEST(CommsMessages, ConfirmationTypesHandledAreOneToSeven) {
  const std::pair<std::uint32_t, bool> cases[] = {{0, false}, {1, true},  {4, true},
                                                  {7, true},  {8, false}, {0xFFFFFFFF, false}};
  for (const auto& [type, handled] : cases) {
    EXPECT_EQ(CharacterConfirmationRequest::is_handled(type), handled) << type;
  }
}

TEST(CommsMessages, TheUnnamedEventsReadLikeTheirNamedTwins) {
  const Bytes body = hex("03 00 61 62 63 00 00 00");
  auto named = codecs::dec<CommunicationTransientString>(ByteView(body), kEventHeaderLen);
  auto twin = codecs::dec<CommunicationTransientString0317>(ByteView(body), kEventHeaderLen);
  ASSERT_TRUE(named.has_value() && twin.has_value());
  EXPECT_EQ(*named, "CommunicationTransientString { text: \"abc\" }");
  EXPECT_EQ(*twin, "CommunicationTransientString0317 { text: \"abc\" }");
  auto popup = read_body<CommunicationPopUpString0318>(ByteView(body));
  ASSERT_TRUE(popup.has_value());
  EXPECT_EQ(popup->message, "abc");
}

TEST(CommsMessages, TextFormsListTheFieldsInWireOrder) {
  EXPECT_EQ(to_form(CharacterConfirmationDone{4, 9}),
            "CharacterConfirmationDone { confirmation_type: 4, context_id: 9 }");
  EXPECT_EQ(to_form(CommunicationTalkDirectByName{"yo", "Ann"}),
            "CommunicationTalkDirectByName { message: \"yo\", target_name: \"Ann\" }");
}

TEST(CommsMessages, PaddingIsAcceptedOnlyWhenZeroAndShort) {
  const Bytes padded = hex("05 00 00 00 00 00 00");
  EXPECT_TRUE(read_body_padded<CommunicationWeenieError>(ByteView(padded)).has_value());
  const Bytes dirty = hex("05 00 00 00 00 01");
  auto refused = read_body_padded<CommunicationWeenieError>(ByteView(dirty));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), MessageError::trailing_bytes(2));
}

}  // namespace
}  // namespace ostrel::protocol
