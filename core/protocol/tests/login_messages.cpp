#include <ostrel/protocol/login_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

TEST(LoginMessages, OpcodesAreTheirTableRows) {
  const std::pair<std::uint32_t, std::string_view> rows[] = {
      {LoginCharacterSet::OPCODE, "Login_LoginCharacterSet"},
      {LoginWorldInfo::OPCODE, "Login_WorldInfo"},
      {LoginSendEnterWorldRequest::OPCODE, "Login_SendEnterWorldRequest"},
      {LoginEnterGameServerReady::OPCODE, "Login_EnterGame_ServerReady"},
      {LoginSendEnterWorld::OPCODE, "Login_SendEnterWorld"},
      {LoginPlayerDescription::OPCODE, "Login_PlayerDescription"},
      {CharacterLoginCompleteNotification::OPCODE, "Character_LoginCompleteNotification"},
      {LoginExecuteLogOffRequest::OPCODE, "Login_ExecuteLogOff"},
      {LoginExecuteLogOff::OPCODE, "Login_ExecuteLogOff"},
      {CharacterSendCharGenResult::OPCODE, "Character_SendCharGenResult"},
      {CharGenVerificationResponse::OPCODE, "Character_CharGenVerificationResponse"},
      {CharacterDeleteRequest::OPCODE, "Character_CharacterDelete"},
      {CharacterDeleteAck::OPCODE, "Character_CharacterDelete"},
      {CharacterError::OPCODE, "Character_CharacterError"},
      {LoginCharacterScreenMessage::OPCODE, "Login_CharacterScreenMessage"},
      {LoginAwaitingSubscriptionExpiration::OPCODE, "Login_AwaitingSubscriptionExpiration"},
      {LoginAccountBanned::OPCODE, "Login_AccountBanned"},
      {LoginAccountBooted::OPCODE, "Login_AccountBooted"},
      {PlayerAppearanceMessage::OPCODE, "Character_SetPlayerVisualDesc"},
      {CharacterAddShortCut::OPCODE, "Character_AddShortCut"},
      {CharacterRemoveShortCut::OPCODE, "Character_RemoveShortCut"},
      {CharacterPlayerOptionChangedEvent::OPCODE, "Character_PlayerOptionChangedEvent"},
      {CharacterCharacterOptionsEvent::OPCODE, "Character_CharacterOptionsEvent"},
  };
  for (const auto& [code, name] : rows) {
    EXPECT_EQ(checks::table_name(code), name) << std::hex << code;
  }
}

LoginCharacterSet sample_set() {
  LoginCharacterSet set;
  set.characters = {{ObjectId{0x50000001}, "A", 0}};
  set.num_allowed_characters = 11;
  set.account = "acct";
  set.use_quentar_chat = 1;
  return set;
}

const Bytes kSampleSetBody =
    hex("00000000 01000000 01000050 0100 41 00 00000000 00000000 0B000000 0400 61636374 0000"
        "01000000 00000000");

TEST(LoginMessages, CharacterSetHasItsExactBytes) {
  checks::expect_body(sample_set(), kSampleSetBody);
  checks::expect_cut_everywhere<LoginCharacterSet>(kSampleSetBody);
  EXPECT_EQ(to_form(sample_set().characters[0]),
            "CharacterIdentity { gid: ObjectId(0x50000001), name: \"A\", seconds_greyed_out: 0 }");
}

TEST(LoginMessages, IdentitiesAreAddedOnceAndReplacedOnlyInUsedSlots) {
  LoginCharacterSet set = sample_set();
  EXPECT_FALSE(set.add_identity({ObjectId{0x50000001}, "Other", 5}));
  ASSERT_EQ(set.characters.size(), 1u);
  EXPECT_EQ(set.characters[0].name, "A");
  EXPECT_TRUE(set.add_identity({ObjectId{0}, "Empty", 0}));
  ASSERT_EQ(set.characters.size(), 2u);

  const CharacterIdentity fresh{ObjectId{0x50000009}, "B", 30};
  EXPECT_FALSE(set.replace_identity(0xFFFFFFFF, fresh));
  EXPECT_FALSE(set.replace_identity(2, fresh));
  EXPECT_FALSE(set.replace_identity(1, fresh));  // gid 0
  EXPECT_TRUE(set.replace_identity(0, fresh));
  EXPECT_EQ(set.characters[0], fresh);
}

TEST(LoginMessages, SmallMessagesHaveTheirExactBytes) {
  checks::expect_body(LoginWorldInfo{3, 100, "Frost"}, hex("03000000 64000000 0500 46726F7374 00"));
  checks::expect_body(LoginSendEnterWorld{ObjectId{0x50000002}, "ab"}, hex("02000050 0200 6162"));
  checks::expect_body(LoginExecuteLogOffRequest{ObjectId{0x50000002}}, hex("02000050"));
  checks::expect_body(CharacterDeleteRequest{"ab", 2}, hex("0200 6162 02000000"));
  checks::expect_body(CharacterError{0x15}, hex("15000000"));
  checks::expect_body(LoginAccountBanned{77, ""}, hex("4D000000 0000 0000"));
  checks::expect_body(CharacterAddShortCut{{1, ObjectId{0x80000001}, 0}},
                      hex("01000000 01000080 00000000"));
  checks::expect_body(CharacterPlayerOptionChangedEvent{4, 1}, hex("04000000 01000000"));
  checks::expect_body(LoginEnterGameServerReady{}, Bytes{});
}

TEST(LoginMessages, VerificationCarriesAnIdentityOnlyWhenTheCharacterWasMade) {
  checks::expect_body(CharGenVerificationResponse{2, {}}, hex("02000000"));
  checks::expect_body(CharGenVerificationResponse{1, {ObjectId{0x50000003}, "Al", 0}},
                      hex("01000000 03000050 0200 416C 00000000"));
}

TEST(LoginMessages, BootedReasonIsAbsentForAnEmptyBody) {
  auto none = read_body<LoginAccountBooted>(ByteView(Bytes{}));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->reason, std::nullopt);
  checks::expect_body(LoginAccountBooted{}, Bytes{});
  checks::expect_body(LoginAccountBooted{std::string()}, hex("0000 0000"));
  checks::expect_body(LoginAccountBooted{std::string("x")}, hex("0100 78 00"));
}

TEST(LoginMessages, ScreenMessageShowsMoreOnItsOwnLine) {
  EXPECT_EQ((LoginCharacterScreenMessage{"A", ""}).shown(), "A");
  EXPECT_EQ((LoginCharacterScreenMessage{"A", "B"}).shown(), "A\nB");
}

TEST(LoginMessages, PlayerModuleSpellBarsFollowTheFirstGateSet) {
  const std::pair<std::uint32_t, std::size_t> cases[] = {
      {0x0, 1}, {0x4, 5}, {0x10, 7}, {0x400, 8}, {0x14, 5}, {0x410, 7}, {0x404, 5}};
  for (const auto& [flags, bars] : cases) {
    EXPECT_EQ(PlayerModule::spell_bar_count(flags), bars) << flags;
    Bytes body = hex("00000000 00000000");
    body[0] = static_cast<std::uint8_t>(flags);
    body[1] = static_cast<std::uint8_t>(flags >> 8);
    body.resize(body.size() + 4 * bars, 0);
    auto event = read_body<CharacterCharacterOptionsEvent>(ByteView(body));
    ASSERT_TRUE(event.has_value()) << event.error().message();
    EXPECT_EQ(event->module.spell_bars.size(), bars);
    EXPECT_EQ(event->module.spell_filters, kDefaultSpellFilters);
    EXPECT_EQ(event->module.options2, kDefaultOptions2);
  }
}

TEST(LoginMessages, PlayerModuleWritesTheSectionsItsFlagsName) {
  checks::expect_body(CharacterCharacterOptionsEvent{}, hex("00000000 00000000 00000000"));

  PlayerModule full;
  full.option_flags = 0x1 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100;
  full.options = 0x11;
  full.shortcuts = std::vector<ShortCutData>{{0, ObjectId{0x80000002}, 0}};
  full.spell_bars = {{0x3E1}};
  full.desired_comps = PackedHash<std::uint32_t, std::int32_t>{8, {{0x10, 5}}};
  full.spell_filters = 0x7;
  full.options2 = 0x9;
  full.timestamp_format = "%H";
  full.generic_qualities =
      GenericQualitiesData{0x5, PackedHash<std::uint32_t, std::uint32_t>{4, {{1, 2}}}, std::nullopt,
                           PackedHash<std::uint32_t, float>{4, {{3, 0.5F}}}, std::nullopt};
  checks::expect_body(CharacterCharacterOptionsEvent{full},
                      hex("E9010000 11000000"
                          "01000000 00000000 02000080 00000000"
                          "01000000 E1030000"
                          "01000800 10000000 05000000"
                          "07000000 09000000"
                          "0200 2548"
                          "05000000 01000400 01000000 02000000 01000400 03000000 0000003F"));
}

TEST(LoginMessages, PlayerModuleRefusesSectionsThatDisagreeWithItsFlags) {
  struct Case {
    PlayerModule module;
    std::string_view field;
    std::string_view reason;
  };
  PlayerModule missing;
  missing.option_flags = 0x1;
  PlayerModule unflagged;
  unflagged.timestamp_format = "x";
  PlayerModule bars;
  bars.option_flags = 0x4;
  PlayerModule comps;
  comps.desired_comps.emplace();
  const Case cases[] = {
      {missing, "shortcuts",
       "option_flags marks this PlayerModule section present but the field is None"},
      {unflagged, "timestamp_format",
       "this PlayerModule field is Some but option_flags does not mark it present"},
      {comps, "desired_comps",
       "this PlayerModule field is Some but option_flags does not mark it present"},
      {bars, "spell_bars", "the number of spell bars must match what option_flags' gates imply"},
  };
  for (const Case& c : cases) {
    auto written = write_body(CharacterCharacterOptionsEvent{c.module});
    ASSERT_FALSE(written.has_value()) << c.field;
    EXPECT_EQ(written.error(), MessageError::unencodable(c.field, c.reason));
  }
}

CharGenResult sample_chargen() {
  CharGenResult result;
  result.version = 1;
  result.heritage_group = 2;
  result.gender = 1;
  result.skin_shade = 0.25;
  result.strength = 100;
  result.skill_advancement_classes = {1, 2, 3};
  result.name = "Nia";
  result.start_area = 4;
  result.checksum_value = static_cast<std::int32_t>(result.checksum());
  return result;
}

TEST(LoginMessages, CharGenChecksumCountsOnlyItsFieldsAndWraps) {
  EXPECT_EQ(sample_chargen().checksum(), 103u);
  CharGenResult wraps;
  wraps.heritage_group = 0xFFFFFFFF;
  wraps.gender = 6;
  wraps.hair_shade = 9;
  wraps.class_id = 40;
  wraps.shirt_color = 7;
  EXPECT_EQ(wraps.checksum(), 5u);
  CharGenResult negative;
  negative.self_ = -1;
  negative.slot = 2;
  EXPECT_EQ(negative.checksum(), 1u);
}

TEST(LoginMessages, CharGenSkillCountIsChecked) {
  const CharacterSendCharGenResult message{"", sample_chargen()};
  checks::expect_round_trip(message);
  auto body = write_body(message);
  ASSERT_TRUE(body.has_value());
  // The account's 4 bytes, then 152 bytes of fixed fields before the count.
  constexpr std::size_t kCountAt = 156;
  ASSERT_EQ((*body)[kCountAt], 3);

  Bytes negative = *body;
  negative[kCountAt + 3] = 0xFF;
  auto refused = read_body<CharacterSendCharGenResult>(ByteView(negative));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, MessageError::Kind::InvalidValue);
  EXPECT_EQ(refused.error().field, "CharGenResult skill count");

  Bytes overlong = *body;
  overlong[kCountAt + 1] = 0x10;  // 4099 skills
  auto overrun = read_body<CharacterSendCharGenResult>(ByteView(overlong));
  ASSERT_FALSE(overrun.has_value());
  EXPECT_EQ(overrun.error(), MessageError::length_overrun("CharGenResult skill count", 0x1003,
                                                          body->size() - kCountAt - 4));
  checks::expect_cut_everywhere<CharacterSendCharGenResult>(*body);
}

TEST(LoginMessages, PlayerDescriptionRoundTrips) {
  LoginPlayerDescription description;
  description.content_profiles = {{ObjectId{0x80000005}, 1}};
  description.inventory_placements = {{ObjectId{0x80000006}, 0x2, 0x4}};
  checks::expect_round_trip(description);
  CharacterCharacterOptionsEvent options;
  options.module.option_flags = 0x10;
  options.module.spell_bars.assign(7, {});
  options.module.spell_bars[6] = {5, 6};
  checks::expect_round_trip(options);
}

TEST(LoginMessages, TextFormsNameEveryField) {
  EXPECT_EQ(to_form(LoginWorldInfo{3, 100, "Frost"}),
            "LoginWorldInfo { connections: 3, max_connections: 100, world_name: \"Frost\" }");
  EXPECT_EQ(to_form(LoginExecuteLogOff{}), "LoginExecuteLogOff");
  EXPECT_EQ(to_form(LoginAccountBooted{}), "LoginAccountBooted { reason: None }");
  EXPECT_EQ(to_form(PlayerModule{}),
            "PlayerModule { option_flags: 0, options: 0, shortcuts: None, spell_bars: [[]], "
            "desired_comps: None, spell_filters: 16383, options2: 43288320, timestamp_format: "
            "None, generic_qualities: None, gameplay_options: None }");
}

}  // namespace
}  // namespace ostrel::protocol
