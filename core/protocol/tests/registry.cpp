#include <ostrel/protocol/registry.hpp>

#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/barber_messages.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/chat_room.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/extension_messages.hpp>
#include <ostrel/protocol/house_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/opcodes.hpp>
#include <ostrel/protocol/social_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

// Every row as the registry must hold it, in order: type path, code, direction.
constexpr std::string_view kExpectedRows = R"(
quentar::decode_incoming F7DE received
admin::CharacterQueryAgeResponse 01C3 either
admin::CharacterAbuseLogRequest 0140 either
admin::AdminQueryPluginList 02AE either
admin::AdminQueryPluginListResponse 02AF either
admin::AdminQueryPlugin 02B1 either
admin::AdminQueryPluginResponseSend 02B2 either
admin::AdminQueryPluginResponseRecv 02B3 either
admin::AdminSendAdminRestoreCharacter F7D9 either
admin::AdminEnvirons EA60 either
admin::DddInterrogation F7E5 either
admin::DddInterrogationResponse F7E6 either
admin::DddBeginDdd F7E7 either
admin::DddData F7E2 either
admin::DddRequestData F7E3 either
admin::DddError F7E4 either
admin::CharacterRequestPing 01E9 either
admin::CharacterReturnPing 01EA either
admin::CharacterClearPlayerConsentList 0216 either
admin::CharacterDisplayPlayerConsentList 0217 either
admin::AdminSendAdminGetServerVersion F7CC either
admin::DddEndDdd F7EA either
admin::DddPatchtimePending F7EB either
admin::DddOverlayManifest F7EC either
admin::DddBulkOffer F7ED either
admin::DddBulkDecline F7EE either
extensions::VelmirExtensions F7F8 either
extensions::AiFellows F7F9 either
extensions::Waypoint F7FA either
extensions::JournalEntry F7FB either
admin::CharacterRemoveFromPlayerConsentList 0218 either
admin::CharacterAddPlayerPermission 0219 either
admin::CharacterRemovePlayerPermission 021A either
admin::TrainAttribute2nd 0044 either
admin::TrainAttribute 0045 either
admin::TrainSkill 0046 either
admin::TrainSkillAdvancementClass 0047 either
admin::CharacterQueryAge 01C2 either
admin::CharacterQueryBirth 01C4 either
admin::AdminReceiveAccountData F7CA either
admin::AdminReceivePlayerData F7CB either
combat::CombatChangeCombatMode 0053 either
combat::CombatHandleAttackDoneEvent 01A7 either
combat::AttackerNotification 01B1 either
combat::DefenderNotification 01B2 either
combat::CombatHandlePlayerDeathEvent 019E either
combat::CombatQueryHealth 01BF either
combat::CombatQueryHealthResponse 01C0 either
combat::MagicCastUntargetedSpell 0048 either
combat::MagicCastTargetedSpell 004A either
combat::MagicTestSpellFormula 004B either
combat::ComponentLevelRequest 0224 either
combat::CharacterSpellbookFilterEvent 0286 either
combat::CharacterAddSpellFavorite 01E3 either
combat::CharacterRemoveSpellFavorite 01E4 either
combat::CombatTargetedMeleeAttack 0008 either
combat::CombatTargetedMissileAttack 000A either
combat::CombatCancelAttack 01B7 either
combat::CombatHandleCommenceAttackEvent 01B8 either
combat::CharacterTeleToPklArena 0026 either
combat::CharacterTeleToPkArena 0027 either
combat::CharacterEnterPkLite 028F either
combat::CharacterSuicide 0279 either
combat::CharacterTeleToLifestone 0063 either
combat::CharacterTeleToMarketplace 028D either
combat::EvasionAttackerNotification 01B3 either
combat::EvasionDefenderNotification 01B4 either
combat::VictimNotificationSelf 01AC either
combat::VictimNotificationOther 01AD either
comms::CommunicationTalkDirect 0032 either
comms::CommunicationTalkDirectByName 005D either
comms::CommunicationChannelBroadcast 0147 sent
comms::CommunicationChannelIndexRequest 0149 sent
comms::CommunicationModifyCharacterSquelch 0058 either
comms::CommunicationModifyAccountSquelch 0059 either
comms::CommunicationModifyGlobalSquelch 005B either
comms::CharacterConfirmationResponse 0275 either
comms::CommunicationHearSpeech 02BB either
comms::CommunicationHearRangedSpeech 02BC either
comms::CommunicationHearDirectSpeech 02BD either
comms::CommunicationTextboxString F7E0 either
comms::CommunicationWeenieErrorWithString 028B either
comms::CommunicationChannelBroadcastRecv 0147 received
comms::ChatRoomMembership 0295 either
comms::CommunicationSetSquelchDb 01F4 either
comms::CharacterConfirmationRequest 0274 either
comms::CharacterConfirmationDone 0276 either
comms::CommunicationTalk 0015 either
comms::CommunicationEmote 01DF either
comms::CommunicationSoulEmote 01E1 either
comms::CommunicationSetAfkMessage 0010 either
comms::CommunicationTransientString 02EB either
comms::CommunicationPopUpString 0004 either
comms::CommunicationTransientString0317 0317 either
comms::CommunicationPopUpString0318 0318 either
comms::CommunicationSetAfkMode 000F either
comms::CommunicationAddToChannel 0145 either
comms::CommunicationRemoveFromChannel 0146 either
comms::CommunicationChannelListRequest 0148 sent
comms::CommunicationWeenieError 028A either
comms::CommunicationHearEmote 01E0 either
comms::CommunicationHearSoulEmote 01E2 either
comms::CommunicationChannelListRecv 0148 received
comms::CommunicationChannelIndexRecv 0149 received
items::ItemUpdateStackSize 0197 either
items::InventoryPutItemInContainer 0019 either
items::InventoryGetAndWieldItem 001A either
items::InventoryUseWithTargetEvent 0035 either
items::InventoryStackableMerge 0054 either
items::InventoryStackableSplitToContainer 0055 either
items::InventoryStackableSplitTo3d 0056 either
items::InventoryStackableSplitToWield 019B either
items::InventoryGiveObjectRequest 00CD either
items::InventoryCreateTinkeringTool 027D either
items::ItemQueryItemManaResponse 0264 either
items::ItemGetInscriptionResponse 00C3 either
items::SalvageResultMessage 02B4 either
items::InventoryDropItem 001B either
items::InventoryUseEvent 0036 either
items::ItemQueryItemMana 0263 either
login::LoginCharacterSet F658 either
login::LoginWorldInfo F7E1 either
login::LoginExecuteLogOffRequest F653 sent
login::LoginSendEnterWorld F657 either
login::CharacterDeleteRequest F655 sent
login::CharacterError F659 either
login::LoginCharacterScreenMessage F65A either
login::LoginAwaitingSubscriptionExpiration F651 either
login::LoginAccountBanned F7C1 either
login::LoginAccountBooted F7DC either
login::PlayerAppearanceMessage F630 either
login::CharacterSendCharGenResult F656 either
login::CharGenVerificationResponse F643 either
login::CharacterAddShortCut 019C either
login::CharacterRemoveShortCut 019D either
login::CharacterPlayerOptionChangedEvent 0005 either
login::CharacterCharacterOptionsEvent 01A1 either
login::LoginPlayerDescription 0013 either
login::LoginSendEnterWorldRequest F7C8 either
login::LoginEnterGameServerReady F7DF either
login::CharacterLoginCompleteNotification 00A1 either
login::LoginExecuteLogOff F653 received
login::CharacterDeleteAck F655 received
movement::MovementPositionEvent F748 either
movement::MovementPositionAndMovementEvent F619 either
movement::MovementSetObjectMovement F74C either
movement::MovementVectorUpdate F74E either
movement::MovementJump F61B either
movement::MovementJumpNonAutonomous F7C9 either
movement::MovementMoveToState F61C either
movement::MovementDoMovementCommand F61E either
movement::MovementStopMovementCommand F661 either
movement::MovementTurnToEvent F649 either
movement::MovementAutonomyLevel F752 either
movement::MovementAutonomousPosition F753 either
objects::ItemCreateObject F745 either
objects::ItemUpdateObject F7DB either
objects::LoginCreatePlayer F746 either
objects::ItemDeleteObject F747 either
objects::ItemObjDescEvent F625 either
objects::ItemParentEvent F749 either
objects::InventoryPickupEvent F74A either
objects::ItemSetState F74B either
objects::EffectsSoundEvent F750 either
objects::EffectsPlayerTeleport F751 either
objects::EffectsPlayScriptId F754 either
objects::EffectsPlayScriptType F755 either
objects::ObjectSendForceObjdesc F6EA either
objects::ItemServerSaysContainId 0022 either
objects::ItemWearItem 0023 either
objects::ItemOnViewContents 0196 either
objects::ItemSetAppraiseInfo 00C9 either
objects::ItemAppraiseDone 01CB either
objects::ItemUseDone 01C7 either
objects::CharacterServerSaysAttemptFailed 00A0 either
objects::ItemServerSaysMoveItem 019A either
objects::ItemServerSaysRemove 0024 either
objects::ItemStopViewingObjectContents 0052 either
objects::ItemAppraise 00C8 either
objects::InventoryNoLongerViewingContents 0195 either
qualities::MagicUpdateEnchantment 02C2 either
qualities::MagicUpdateMultipleEnchantments 02C4 either
qualities::QualitiesPrivateUpdateInt 02CD either
qualities::QualitiesUpdateInt 02CE either
qualities::QualitiesPrivateUpdateInt64 02CF either
qualities::QualitiesUpdateInt64 02D0 either
qualities::QualitiesPrivateUpdateBool 02D1 either
qualities::QualitiesUpdateBool 02D2 either
qualities::QualitiesPrivateUpdateFloat 02D3 either
qualities::QualitiesUpdateFloat 02D4 either
qualities::QualitiesPrivateUpdateString 02D5 either
qualities::QualitiesUpdateString 02D6 either
qualities::QualitiesPrivateUpdateDataId 02D7 either
qualities::QualitiesUpdateDataId 02D8 either
qualities::QualitiesPrivateUpdateInstanceId 02D9 either
qualities::QualitiesUpdateInstanceId 02DA either
qualities::QualitiesPrivateUpdatePosition 02DB either
qualities::QualitiesUpdatePosition 02DC either
qualities::QualitiesPrivateUpdateSkill 02DD either
qualities::QualitiesUpdateSkill 02DE either
qualities::QualitiesPrivateUpdateSkillLevel 02DF either
qualities::QualitiesUpdateSkillLevel 02E0 either
qualities::QualitiesPrivateUpdateSkillAc 02E1 either
qualities::QualitiesUpdateSkillAc 02E2 either
qualities::QualitiesPrivateUpdateAttribute 02E3 either
qualities::QualitiesUpdateAttribute 02E4 either
qualities::QualitiesPrivateUpdateAttributeLevel 02E5 either
qualities::QualitiesUpdateAttributeLevel 02E6 either
qualities::QualitiesPrivateUpdateAttribute2nd 02E7 either
qualities::QualitiesUpdateAttribute2nd 02E8 either
qualities::QualitiesPrivateUpdateAttribute2ndLevel 02E9 either
qualities::QualitiesUpdateAttribute2ndLevel 02EA either
qualities::QualitiesPrivateRemoveInt 01D1 either
qualities::QualitiesRemoveInt 01D2 either
qualities::QualitiesPrivateRemoveBool 01D3 either
qualities::QualitiesRemoveBool 01D4 either
qualities::QualitiesPrivateRemoveFloat 01D5 either
qualities::QualitiesRemoveFloat 01D6 either
qualities::QualitiesPrivateRemoveString 01D7 either
qualities::QualitiesRemoveString 01D8 either
qualities::QualitiesPrivateRemoveDataId 01D9 either
qualities::QualitiesRemoveDataId 01DA either
qualities::QualitiesPrivateRemoveInstanceId 01DB either
qualities::QualitiesRemoveInstanceId 01DC either
qualities::QualitiesPrivateRemovePosition 01DD either
qualities::QualitiesRemovePosition 01DE either
qualities::QualitiesPrivateRemoveInt64 02B8 either
qualities::QualitiesRemoveInt64 02B9 either
qualities::MagicRemoveEnchantment 02C3 either
qualities::MagicDispelEnchantment 02C7 either
qualities::MagicUpdateSpell 02C1 either
qualities::MagicRemoveSpell 01A8 either
qualities::MagicRemoveMultipleEnchantments 02C5 either
qualities::MagicDispelMultipleEnchantments 02C8 either
qualities::MagicPurgeEnchantments 02C6 either
qualities::MagicPurgeBadEnchantments 0312 either
social::SocialFriendsUpdate 0021 either
social::SocialSendFriendsCommand F7CD either
social::CharacterTitlesMessage 0029 either
social::SocialAddOrSetCharacterTitle 002B either
social::AllegianceUpdate 0020 either
social::AllegianceLoginNotification 027A either
social::AllegianceInfoResponse 027C either
social::AllegianceSetAllegianceOfficer 003B either
social::AllegianceSetAllegianceOfficerTitle 003C either
social::AllegianceChatGag 0041 either
social::AllegianceBreakAllegianceBoot 0277 either
social::AllegianceChatBoot 02A0 either
social::FellowshipFullUpdate 02BE either
social::FellowshipUpdateFellow 02C0 either
social::FellowshipQuitRequest 00A3 sent
social::FellowshipCreate 00A2 either
social::SocialSendClientContractTrackerTable 0314 either
social::SocialSendClientContractTracker 0315 either
social::SocialAddFriend 0018 either
social::AllegianceSetAllegianceName 0033 either
social::AllegianceSetAllegianceApprovedVassal 0040 either
social::AllegianceSetMotd 0254 either
social::AllegianceInfoRequest 027B either
social::AllegianceAddAllegianceBan 02A1 either
social::AllegianceRemoveAllegianceBan 02A2 either
social::AllegianceRemoveAllegianceOfficer 02A5 either
social::SocialSetDisplayCharacterTitle 002C either
social::AllegianceUpdateAborted 0003 either
social::AllegianceUpdateDone 01C8 either
social::AllegianceUpdateRequest 001F either
social::AllegianceDoAllegianceLockAction 003F either
social::AllegianceDoAllegianceHouseAction 0042 either
social::FellowshipUpdateRequest 00A6 either
social::FellowshipChangeFellowOpenness 0291 either
social::SocialAbandonContract 0316 either
social::SocialRemoveFriend 0017 either
social::AllegianceSwearAllegiance 001D either
social::AllegianceBreakAllegiance 001E either
social::FellowshipQuitNotice 00A3 received
social::FellowshipDismiss 00A4 either
social::FellowshipRecruit 00A5 either
social::FellowshipAssignNewLeader 0290 either
social::SocialClearFriends 0025 either
social::AllegianceQueryAllegianceName 0030 either
social::AllegianceClearAllegianceName 0031 either
social::AllegianceListAllegianceOfficerTitles 003D either
social::AllegianceClearAllegianceOfficerTitles 003E either
social::AllegianceQueryMotd 0255 either
social::AllegianceClearMotd 0256 either
social::AllegianceListAllegianceBans 02A3 either
social::AllegianceListAllegianceOfficers 02A6 either
social::AllegianceClearAllegianceOfficers 02A7 either
social::AllegianceRecallAllegianceHometown 02AB either
social::FellowshipDisband 02BF either
social::FellowshipFellowUpdateDone 01C9 either
social::FellowshipFellowStatsDone 01CA either
trade::TradeAddToTrade 01F8 either
trade::TradeAcceptTradeRequest 01FA either
trade::TradeRegisterTrade 01FD either
trade::TradeAddToTradeRecv 0200 either
trade::TradeRemoveFromTrade 0201 either
trade::TradeTradeFailure 0207 either
trade::VendorInfo 0062 either
trade::VendorBuy 005F either
trade::VendorSell 0060 either
trade::HouseProfileMessage 021D either
trade::HouseDataMessage 0225 either
trade::HouseUpdateRentPayment 0228 either
trade::HouseUpdateRestrictions 0248 either
trade::HouseUpdateHar 0257 either
trade::HouseAvailableHouses 0271 either
trade::HouseChangeStoragePermission 0249 either
trade::GameJoin 0269 either
trade::GameMove 026B either
trade::GameOpponentTurn 0284 either
trade::GameOpponentStalemateState 0285 either
trade::WritingBookOpen 00B4 either
trade::BookPageDataResponse 00B8 either
trade::WritingBookModifyPage 00AB either
trade::WritingSetInscription 00BF either
trade::CharacterStartBarber 0075 either
trade::CharacterFinishBarber 0311 either
trade::AdvocateTeleport 00D6 either
trade::TradeCloseTradeNegotiations 01F7 either
trade::TradeDeclineTradeRequest 01FB either
trade::TradeResetTradeRequest 0204 either
trade::TradeClearTradeAcceptance 0208 either
trade::HouseQueryHouse 021E either
trade::HouseAbandonHouse 021F either
trade::HouseRemoveAllStoragePermission 024C either
trade::HouseRequestFullGuestList 024D either
trade::HouseAddAllStoragePermission 025C either
trade::HouseRemoveAllPermanentGuests 025E either
trade::HouseBootEveryone 025F either
trade::HouseTeleToHouse 0262 either
trade::HouseTeleToMansion 0278 either
trade::GameQuit 026A either
trade::GameMovePass 026D either
trade::MiscPortalStorm 02CB either
trade::MiscPortalStormSubsided 02CC either
trade::TradeOpenTradeNegotiations 01F6 either
trade::TradeOpenTrade 01FE either
trade::TradeAcceptTradeRecv 0202 either
trade::TradeDeclineTradeRecv 0203 either
trade::TradeResetTradeRecv 0205 either
trade::HouseQueryLord 0258 either
trade::WritingBookData 00AA either
trade::WritingBookAddPage 00AC either
trade::TradeCloseTrade 01FF either
trade::HouseHouseStatus 0226 either
trade::HouseHouseTransaction 0259 either
trade::HouseUpdateRentTime 0227 either
trade::HouseSetOpenHouseStatus 0247 either
trade::HouseSetHooksVisibility 0266 either
trade::HouseModifyAllegianceGuestPermission 0267 either
trade::HouseModifyAllegianceStoragePermission 0268 either
trade::HouseListAvailableHouses 0270 either
trade::GameStalemate 026E either
trade::HouseAddPermanentGuest 0245 either
trade::HouseRemovePermanentGuest 0246 either
trade::HouseBootSpecificHouseGuest 024A either
trade::HouseBuyHouse 021C either
trade::HouseRentHouse 0221 either
trade::GameJoinGameResponse 0281 either
trade::GameStartGame 0282 either
trade::GameMoveResponse 0283 either
trade::GameGameOver 028C either
trade::WritingBookAddPageResponse 00B6 either
trade::WritingBookDeletePageResponse 00B7 either
trade::WritingBookModifyPageResponse 00B5 either
trade::WritingBookDeletePage 00AD either
trade::WritingBookPageData 00AE either
trade::MiscPortalStormBrewing 02C9 either
trade::MiscPortalStormImminent 02CA either
quentar::SendToRoomById F7DE sent
)";

struct Row {
  std::string path;
  std::uint32_t code = 0;
  DecoderKind kind = DecoderKind::Either;
};

std::vector<Row> expected_rows() {
  std::vector<Row> rows;
  std::istringstream in{std::string(kExpectedRows)};
  std::string path;
  std::string code;
  std::string kind;
  while (in >> path >> code >> kind) {
    rows.push_back({path, static_cast<std::uint32_t>(std::stoul(code, nullptr, 16)),
                    kind == "sent"       ? DecoderKind::Sent
                    : kind == "received" ? DecoderKind::Received
                                         : DecoderKind::Either});
  }
  return rows;
}

std::string describe(const Row& row) {
  return row.path + " " + primitives::hex(row.code, 4) + " " + to_form(row.kind);
}

Bytes le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// A received game event: 0xF7B0, object, sequence, event type, body.
Bytes event(std::uint32_t object, std::uint32_t type, const Bytes& body) {
  return concat({le32(0xF7B0), le32(object), le32(77), le32(type), body});
}

// A sent game action: 0xF7B1, sequence, action type, body.
Bytes action(std::uint32_t type, const Bytes& body) {
  return concat({le32(0xF7B1), le32(78), le32(type), body});
}

Bytes bare(std::uint32_t opcode, const Bytes& body) {
  return concat({le32(opcode), body});
}

template <class T>
Bytes body_of(const T& record) {
  auto body = write_body(record);
  EXPECT_TRUE(body.has_value());
  return body.value_or(Bytes{});
}

// The type path and text a message decodes to, or "none".
std::string decoded(bool received, const Bytes& bytes) {
  auto blob = read_blob(received, bytes);
  if (!blob) {
    return "no blob";
  }
  if (!blob->decoded) {
    return "none";
  }
  return std::string(blob->decoded->first) + " " + blob->decoded->second;
}

TEST(DecoderRegistry, HoldsEveryRowInItsOrder) {
  const auto expected = expected_rows();
  ASSERT_EQ(expected.size(), 371u);
  ASSERT_EQ(REGISTRY.size(), 371u);
  std::set<std::string> held;
  for (const auto& row : REGISTRY) {
    held.insert(describe({std::string(row.type_path), row.code, row.kind}));
  }
  for (const auto& row : expected) {
    EXPECT_TRUE(held.contains(describe(row))) << "missing row " << describe(row);
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const DecoderEntry& row = REGISTRY[i];
    EXPECT_EQ(describe({std::string(row.type_path), row.code, row.kind}), describe(expected[i]))
        << "row " << i;
    EXPECT_NE(row.decode, nullptr) << "row " << i;
  }
  // Each row has a decoder of its own: one instance per record.
  std::set<DecodeFn> decoders;
  for (const auto& row : REGISTRY) {
    decoders.insert(row.decode);
  }
  EXPECT_EQ(decoders.size(), 371u);
}

TEST(DecoderRegistry, CountsAndDirectionPairs) {
  std::map<std::uint32_t, std::vector<const DecoderEntry*>> by_code;
  std::size_t either = 0;
  for (const auto& row : REGISTRY) {
    by_code[row.code].push_back(&row);
    either += row.kind == DecoderKind::Either;
  }
  EXPECT_EQ(by_code.size(), 364u);
  EXPECT_EQ(either, 357u);

  const std::map<std::uint32_t, std::pair<std::string_view, std::string_view>> pairs = {
      {0x00A3, {"social::FellowshipQuitRequest", "social::FellowshipQuitNotice"}},
      {0x0147,
       {"comms::CommunicationChannelBroadcast", "comms::CommunicationChannelBroadcastRecv"}},
      {0x0148, {"comms::CommunicationChannelListRequest", "comms::CommunicationChannelListRecv"}},
      {0x0149, {"comms::CommunicationChannelIndexRequest", "comms::CommunicationChannelIndexRecv"}},
      {0xF653, {"login::LoginExecuteLogOffRequest", "login::LoginExecuteLogOff"}},
      {0xF655, {"login::CharacterDeleteRequest", "login::CharacterDeleteAck"}},
      {0xF7DE, {"quentar::SendToRoomById", "quentar::decode_incoming"}},
  };
  std::map<std::uint32_t, std::pair<std::string_view, std::string_view>> found;
  for (const auto& [code, rows] : by_code) {
    if (rows.size() == 1) {
      continue;
    }
    ASSERT_EQ(rows.size(), 2u) << primitives::hex(code, 4);
    auto& pair = found[code];
    for (const DecoderEntry* row : rows) {
      ASSERT_NE(row->kind, DecoderKind::Either) << row->type_path;
      (row->kind == DecoderKind::Sent ? pair.first : pair.second) = row->type_path;
    }
    const OpcodeInfo* info = opcode_info(code);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->direction, Direction::Both) << primitives::hex(code, 4);
  }
  EXPECT_EQ(found, pairs);
  EXPECT_EQ(REGISTRY.front().type_path, "quentar::decode_incoming");
  EXPECT_EQ(REGISTRY.back().type_path, "quentar::SendToRoomById");

  // No code has two rows for one direction, so at most one decoder is tried per message.
  std::set<std::uint32_t> received;
  std::set<std::uint32_t> sent;
  for (const auto& [code, rows] : by_code) {
    for (bool way : {true, false}) {
      const auto n = std::count_if(rows.begin(), rows.end(),
                                   [&](const DecoderEntry* r) { return row_applies(*r, way); });
      EXPECT_LE(n, 1) << primitives::hex(code, 4);
      if (n == 1) {
        (way ? received : sent).insert(code);
      }
    }
  }
  EXPECT_EQ(received.size(), 203u);
  EXPECT_EQ(sent.size(), 182u);
}

TEST(DecoderRegistry, CoversTheOpcodeTableAndElevenCodesItLacks) {
  std::set<std::uint32_t> codes;
  for (const auto& row : REGISTRY) {
    codes.insert(row.code);
  }
  std::vector<std::uint32_t> table_without_row;
  for (const OpcodeInfo& info : OPCODES) {
    if (!codes.contains(info.opcode)) {
      table_without_row.push_back(info.opcode);
    }
  }
  EXPECT_EQ(table_without_row, std::vector<std::uint32_t>{0x0220});
  std::set<std::uint32_t> outside;
  for (std::uint32_t code : codes) {
    if (opcode_info(code) == nullptr) {
      outside.insert(code);
    }
  }
  EXPECT_EQ(outside, (std::set<std::uint32_t>{0xF7EC, 0xF7ED, 0xF7EE, 0xF7F8, 0xF7F9, 0xF7FA,
                                              0xF7FB, 0x0317, 0x0318, 0x01C8, 0x00B5}));
  EXPECT_FALSE(codes.contains(0xF7FC));  // quest timers are never decoded here
}

TEST(DecoderRegistry, ShortMessagesAndWrappers) {
  EXPECT_FALSE(read_blob(true, hex("B0F700")));
  auto four = read_blob(true, hex("B0F70000"));
  ASSERT_TRUE(four);
  EXPECT_EQ(*four, (DecodedBlob{std::nullopt, std::nullopt, 0xF7B0}));

  // A field-less event from exactly its 16-byte header; the recipient is the object word.
  auto storm = read_blob(true, event(0x50000001, MiscPortalStormSubsided::OPCODE, {}));
  ASSERT_TRUE(storm);
  EXPECT_EQ(storm->code, 0x02CCu);
  EXPECT_EQ(storm->recipient, 0x50000001u);
  ASSERT_TRUE(storm->decoded);
  EXPECT_EQ(storm->decoded->first, "trade::MiscPortalStormSubsided");
  EXPECT_EQ(storm->decoded->second, "MiscPortalStormSubsided");

  // An event type no row reads still reports its code and recipient.
  auto unknown = read_blob(true, event(0x50000002, 0x9999, hex("01020304")));
  ASSERT_TRUE(unknown);
  EXPECT_EQ(*unknown, (DecodedBlob{std::nullopt, 0x50000002u, 0x9999}));

  // Only the wrapper of the message's own direction is opened.
  const Bytes teleport_action = action(HouseTeleToHouse::OPCODE, {});
  EXPECT_EQ(decoded(false, teleport_action), "trade::HouseTeleToHouse HouseTeleToHouse");
  auto wrong_way = read_blob(true, teleport_action);
  ASSERT_TRUE(wrong_way);
  EXPECT_EQ(*wrong_way, (DecodedBlob{std::nullopt, std::nullopt, 0xF7B1}));
  auto sent_event = read_blob(false, event(0x50000001, MiscPortalStormSubsided::OPCODE, {}));
  ASSERT_TRUE(sent_event);
  EXPECT_EQ(*sent_event, (DecodedBlob{std::nullopt, std::nullopt, 0xF7B0}));

  // An action wrapper shorter than its 12-byte header is looked up as itself.
  auto eleven = read_blob(false, Bytes(teleport_action.begin(), teleport_action.begin() + 11));
  ASSERT_TRUE(eleven);
  EXPECT_EQ(eleven->code, 0xF7B1u);
  EXPECT_FALSE(eleven->decoded);
  const Bytes storm_event = event(1, MiscPortalStormSubsided::OPCODE, {});
  auto fifteen = read_blob(true, Bytes(storm_event.begin(), storm_event.begin() + 15));
  ASSERT_TRUE(fifteen);
  EXPECT_EQ(*fifteen, (DecodedBlob{std::nullopt, std::nullopt, 0xF7B0}));
}

TEST(DecoderRegistry, OneCodeReadsDifferentRecordsEachWay) {
  const CommunicationChannelBroadcast out{0x800, "hello"};
  const CommunicationChannelBroadcastRecv in{0x800, "Al", "hello"};
  EXPECT_EQ(decoded(false, action(0x0147, body_of(out))),
            "comms::CommunicationChannelBroadcast " + to_form(out));
  EXPECT_EQ(decoded(true, event(0x50000001, 0x0147, body_of(in))),
            "comms::CommunicationChannelBroadcastRecv " + to_form(in));

  // The chat-room stream: received through its own reader (first row), sent as a record.
  const Bytes room =
      hex("32000000 01000000 01000000 00000000 00000000 00000000 00000000"
          "00000000 12000000"
          "03000000 02 41006C00 02 68006900 00000000");
  auto packet = decode_incoming(room);
  ASSERT_TRUE(packet.has_value());
  EXPECT_EQ(decoded(true, bare(0xF7DE, room)), "quentar::decode_incoming " + to_form(*packet));
  // Its own length checks take bytes beyond the stated size; no fit is applied on top.
  Bytes longer = room;
  longer.insert(longer.end(), {0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
  EXPECT_TRUE(decoded(true, bare(0xF7DE, longer)).starts_with("quentar::decode_incoming "));
  const SendToRoomById request{9, 5, "abc", ExtraBlob::speaker(7, 1)};
  EXPECT_EQ(decoded(false, bare(0xF7DE, body_of(request))),
            "quentar::SendToRoomById " + to_form(request));
}

TEST(DecoderRegistry, EitherRowsFollowTheOpcodeTableDirection) {
  // 0x0140 only travels from the client; 0x01C3 only to it; 0xF7FB is not in the table.
  const CharacterAbuseLogRequest abuse{"Bob", 1, "spam"};
  const Bytes abuse_action = action(0x0140, body_of(abuse));
  EXPECT_EQ(decoded(false, abuse_action), "admin::CharacterAbuseLogRequest " + to_form(abuse));
  const Bytes abuse_bare = bare(0x0140, body_of(abuse));
  EXPECT_EQ(decoded(false, abuse_bare), "admin::CharacterAbuseLogRequest " + to_form(abuse));
  EXPECT_EQ(decoded(true, abuse_bare), "none");

  const CharacterQueryAgeResponse age{"Bob", "3d 4h"};
  const Bytes age_event = event(0x50000001, 0x01C3, body_of(age));
  EXPECT_EQ(decoded(true, age_event), "admin::CharacterQueryAgeResponse " + to_form(age));
  EXPECT_EQ(decoded(false, bare(0x01C3, body_of(age))), "none");

  const JournalEntry entry{};
  const Bytes journal = bare(0xF7FB, body_of(entry));
  EXPECT_EQ(decoded(true, journal), "extensions::JournalEntry " + to_form(entry));
  EXPECT_EQ(decoded(false, journal), "extensions::JournalEntry " + to_form(entry));
}

TEST(DecoderRegistry, BodiesFitWithUpToThreeZeroBytesLeftOver) {
  // CombatQueryHealth: one object id, sent as an action (base 12) or bare (base 4).
  const CombatQueryHealth query{ObjectId{0x50000ABC}};
  const std::string text = "combat::CombatQueryHealth " + to_form(query);
  struct Case {
    Bytes tail;
    bool decodes;
  };
  for (const auto& c : std::vector<Case>{{{}, true},
                                         {{0}, true},
                                         {{0, 0}, true},
                                         {{0, 0, 0}, true},
                                         {{0, 0, 0, 0}, false},
                                         {{1}, false},
                                         {{0, 0, 1}, false},
                                         {{1, 0, 0}, false}}) {
    const Bytes body = concat({body_of(query), c.tail});
    for (const Bytes& message : {action(0x01BF, body), bare(0x01BF, body)}) {
      EXPECT_EQ(decoded(false, message), c.decodes ? text : "none")
          << ::testing::PrintToString(c.tail) << " in " << message.size() << " bytes";
    }
  }
  // Too short for the record: nothing.
  EXPECT_EQ(decoded(false, bare(0x01BF, hex("BC0A00"))), "none");

  // A record without fields: an empty body or up to three zero bytes.
  for (std::size_t n = 0; n <= 5; ++n) {
    EXPECT_EQ(decoded(false, action(0x0025, Bytes(n, 0))),
              n <= 3 ? "social::SocialClearFriends SocialClearFriends" : "none")
        << n;
  }
}

TEST(DecoderRegistry, PlayerTeleportSkipsToTheNextFourByteBoundary) {
  // One 16-bit field after the opcode; a body that goes on is aligned from the opcode's first
  // byte without looking at the skipped bytes.
  const std::string text =
      "objects::EffectsPlayerTeleport " + to_form(EffectsPlayerTeleport{0x1234});
  struct Case {
    std::string body;
    bool decodes;
  };
  for (const auto& c : std::vector<Case>{{"3412", true},
                                         {"3412 AB", false},
                                         {"3412 ABCD", true},
                                         {"3412 0000 00", true},
                                         {"3412 FFFF 0000", true},
                                         {"3412 FFFF 000000", true},
                                         {"3412 0000 01", false},
                                         {"3412 0000 00000000", false}}) {
    EXPECT_EQ(decoded(true, bare(0xF751, hex(c.body))), c.decodes ? text : "none") << c.body;
  }
}

// Hostile bodies under every row's code, bare and wrapped, both ways: each read ends in a
// text or nothing, never a crash or a read past the bytes (the sanitizers watch).
TEST(DecoderRegistry, ArbitraryBodiesUnderEveryCodeAreReadSafely) {
  std::mt19937 rng(2106);
  std::size_t texts = 0;
  for (const DecoderEntry& row : REGISTRY) {
    for (int round = 0; round < 12; ++round) {
      Bytes body(rng() % (round < 6 ? 16 : 96));
      for (auto& b : body) {
        b = static_cast<std::uint8_t>(round % 3 == 0 ? rng() % 3 : rng());
      }
      for (const Bytes& message :
           {bare(row.code, body), event(rng(), row.code, body), action(row.code, body)}) {
        for (bool received : {true, false}) {
          auto blob = read_blob(received, message);
          ASSERT_TRUE(blob);
          if (blob->decoded) {
            ++texts;
            EXPECT_FALSE(blob->decoded->second.empty()) << row.type_path;
          }
        }
      }
    }
  }
  EXPECT_GT(texts, 0u);
}

TEST(DecoderRegistry, EventNamesComeFromTheOpcodeTable) {
  EXPECT_EQ(message_event_name(0x0003), "messages.Allegiance_AllegianceUpdateAborted");
  EXPECT_EQ(message_event_name(0xF7DE), "messages.Communication_QuentarChat");
  EXPECT_EQ(message_event_name(0xF7F8), "messages.0xF7F8");
  EXPECT_EQ(message_event_name(0x00B5), "messages.0x00B5");
  EXPECT_EQ(message_event_name(0x10000), "messages.0x10000");
  EXPECT_EQ(message_direction_text(true), "received");
  EXPECT_EQ(message_direction_text(false), "sent");
}

TEST(DecoderRegistry, DecodedBlobForm) {
  auto blob = read_blob(false, action(HouseTeleToHouse::OPCODE, {}));
  ASSERT_TRUE(blob);
  EXPECT_EQ(to_form(*blob),
            "DecodedBlob { decoded: Some((\"trade::HouseTeleToHouse\", \"HouseTeleToHouse\")), "
            "recipient: None, code: 610 }");
}

}  // namespace
}  // namespace ostrel::protocol
