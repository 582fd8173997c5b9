#include <ostrel/protocol/barber_messages.hpp>
#include <ostrel/protocol/codecs.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

PositionWire sample_PositionWire() {
  PositionWire position;
  position.objcell_id = 0x7D640013;
  position.frame.origin.z = 4.0f;
  return position;
}

// Sample records of every barber_messages message, made by the family test.
BarberSettings sample_BarberSettings() {
  BarberSettings v;
  v.base_palette = 257;
  v.head_object = 258;
  v.head_texture = 259;
  v.default_head_texture = 260;
  v.eyes_texture = 261;
  v.default_eyes_texture = 262;
  v.nose_texture = 263;
  v.default_nose_texture = 264;
  v.mouth_texture = 265;
  v.default_mouth_texture = 266;
  v.skin_palette = 267;
  v.hair_palette = 268;
  v.eyes_palette = 269;
  v.setup_id = 270;
  v.option1 = -16;
  v.option2 = -17;
  return v;
}

struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(BarberMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {CharacterStartBarber::OPCODE, "Character_StartBarber"},
      {AdvocateTeleport::OPCODE, "Advocate_Teleport"},
      {MiscPortalStormBrewing::OPCODE, "Misc_PortalStormBrewing"},
      {MiscPortalStormImminent::OPCODE, "Misc_PortalStormImminent"},
      {MiscPortalStorm::OPCODE, "Misc_PortalStorm"},
      {MiscPortalStormSubsided::OPCODE, "Misc_PortalStormSubsided"},
      {CharacterFinishBarber::OPCODE, "Character_FinishBarber"},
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

TEST(BarberMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    CharacterStartBarber v;
    v.settings = sample_BarberSettings();
    check_sample(v);
  }
  {
    AdvocateTeleport v;
    v.target_name = "t1";
    v.destination = sample_PositionWire();
    check_sample(v);
  }
  {
    MiscPortalStormBrewing v;
    v.extent = 1.5f;
    check_sample(v);
  }
  {
    MiscPortalStormImminent v;
    v.extent = 1.5f;
    check_sample(v);
  }
  {
    CharacterFinishBarber v;
    v.settings = sample_BarberSettings();
    check_sample(v);
  }
}

TEST(BarberMessages, SettingsAreSixtyFourBytesAndFailOnTheLastWord) {
  auto body = write_body(CharacterStartBarber{sample_BarberSettings()});
  ASSERT_TRUE(body.has_value());
  ASSERT_EQ(body->size(), 64u);
  EXPECT_EQ(Bytes(body->begin(), body->begin() + 4), hex("01 01 00 00"));
  auto cut = read_body<CharacterStartBarber>(ByteView(body->data(), 63));
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error().at, kBareHeaderLen + 60);
  EXPECT_EQ(to_form(CharacterFinishBarber{}).rfind("CharacterFinishBarber(BarberSettings {", 0),
            0u);
}

TEST(BarberMessages, TheTeleportPositionFollowsTheNamePadding) {
  PositionWire to;
  to.objcell_id = 0x01020304;
  auto body = write_body(AdvocateTeleport{"abc", to});
  ASSERT_TRUE(body.has_value());
  ASSERT_EQ(body->size(), 8u + 32);
  EXPECT_EQ(Bytes(body->begin(), body->begin() + 12), hex("03 00 61 62 63 00 00 00 04 03 02 01"));
}

TEST(BarberMessages, StormNoticesTakeFourBytesOrNone) {
  checks::expect_body(MiscPortalStormBrewing{0.5f}, hex("00 00 00 3F"));
  EXPECT_TRUE(codecs::dec<MiscPortalStorm>(ByteView(Bytes{}), kEventHeaderLen));
  const Bytes padded = hex("00 00 00 3F 00 00 00");
  EXPECT_TRUE(codecs::dec<MiscPortalStormImminent>(ByteView(padded), kEventHeaderLen));
  EXPECT_FALSE(codecs::dec<MiscPortalStormImminent>(ByteView(hex("00 00 3F")), kEventHeaderLen));
}

}  // namespace
}  // namespace ostrel::protocol
