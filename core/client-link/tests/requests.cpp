#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/client-link/requests.hpp>
#include <ostrel/client-link/testing/requests.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/comms_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/protocol/opcodes.hpp>

// Every request kind leaves as exactly its message, over the session on a transport in
// memory that records what it is given and can refuse it.

namespace ostrel::client_link {
namespace {

using client_model::Request;
using primitives::NetQueue;
using primitives::ObjectId;
using primitives::SendAs;

// The request mapping as the game's protocol has it: kind, message record, opcode.
struct Row {
  std::string_view kind;
  std::string_view message;
  std::uint16_t opcode;
};

constexpr Row kRows[] = {
    {"GetAndWieldItem", "InventoryGetAndWieldItem", 0x001A},
    {"StackableSplitToWield", "InventoryStackableSplitToWield", 0x019B},
    {"PutItemInContainer", "InventoryPutItemInContainer", 0x0019},
    {"DropItem", "InventoryDropItem", 0x001B},
    {"StackableMerge", "InventoryStackableMerge", 0x0054},
    {"StackableSplitToContainer", "InventoryStackableSplitToContainer", 0x0055},
    {"StackableSplitTo3d", "InventoryStackableSplitTo3d", 0x0056},
    {"GiveObjectRequest", "InventoryGiveObjectRequest", 0x00CD},
    {"Appraise", "ItemAppraise", 0x00C8},
    {"QueryItemMana", "ItemQueryItemMana", 0x0263},
    {"SetInscription", "WritingSetInscription", 0x00BF},
    {"AbuseLog", "CharacterAbuseLogRequest", 0x0140},
    {"BookAddPage", "WritingBookAddPage", 0x00AC},
    {"BookModifyPage", "WritingBookModifyPage", 0x00AB},
    {"BookDeletePage", "WritingBookDeletePage", 0x00AD},
    {"BookPageData", "WritingBookPageData", 0x00AE},
    {"BookData", "WritingBookData", 0x00AA},
    {"FinishBarber", "CharacterFinishBarber", 0x0311},
    {"AddShortCut", "CharacterAddShortCut", 0x019C},
    {"RemoveShortCut", "CharacterRemoveShortCut", 0x019D},
    {"UseEvent", "InventoryUseEvent", 0x0036},
    {"UseWithTargetEvent", "InventoryUseWithTargetEvent", 0x0035},
    {"CreateTinkeringTool", "InventoryCreateTinkeringTool", 0x027D},
    {"ForceObjdesc", "ObjectSendForceObjdesc", 0xF6EA},
    {"AdminGetServerVersion", "AdminSendAdminGetServerVersion", 0xF7CC},
    {"Talk", "CommunicationTalk", 0x0015},
    {"QuentarChat", "SendToRoomById", 0xF7DE},
    {"TalkDirect", "CommunicationTalkDirect", 0x0032},
    {"TalkDirectByName", "CommunicationTalkDirectByName", 0x005D},
    {"Emote", "CommunicationEmote", 0x01DF},
    {"SoulEmote", "CommunicationSoulEmote", 0x01E1},
    {"ChannelBroadcast", "CommunicationChannelBroadcast", 0x0147},
    {"ChangeCombatMode", "CombatChangeCombatMode", 0x0053},
    {"TargetedMeleeAttack", "CombatTargetedMeleeAttack", 0x0008},
    {"TargetedMissileAttack", "CombatTargetedMissileAttack", 0x000A},
    {"CancelAttack", "CombatCancelAttack", 0x01B7},
    {"QueryHealth", "CombatQueryHealth", 0x01BF},
    {"RequestPing", "CharacterRequestPing", 0x01E9},
    {"PlayerOptionChanged", "CharacterPlayerOptionChangedEvent", 0x0005},
    {"AllegianceUpdateRequest", "AllegianceUpdateRequest", 0x001F},
    {"SwearAllegiance", "AllegianceSwearAllegiance", 0x001D},
    {"BreakAllegiance", "AllegianceBreakAllegiance", 0x001E},
    {"AllegianceQueryName", "AllegianceQueryAllegianceName", 0x0030},
    {"AllegianceClearName", "AllegianceClearAllegianceName", 0x0031},
    {"AllegianceSetName", "AllegianceSetAllegianceName", 0x0033},
    {"AllegianceSetOfficer", "AllegianceSetAllegianceOfficer", 0x003B},
    {"AllegianceSetOfficerTitle", "AllegianceSetAllegianceOfficerTitle", 0x003C},
    {"AllegianceListOfficerTitles", "AllegianceListAllegianceOfficerTitles", 0x003D},
    {"AllegianceClearOfficerTitles", "AllegianceClearAllegianceOfficerTitles", 0x003E},
    {"AllegianceDoLockAction", "AllegianceDoAllegianceLockAction", 0x003F},
    {"AllegianceSetApprovedVassal", "AllegianceSetAllegianceApprovedVassal", 0x0040},
    {"AllegianceChatGag", "AllegianceChatGag", 0x0041},
    {"AllegianceDoHouseAction", "AllegianceDoAllegianceHouseAction", 0x0042},
    {"AllegianceSetMotd", "AllegianceSetMotd", 0x0254},
    {"AllegianceQueryMotd", "AllegianceQueryMotd", 0x0255},
    {"AllegianceClearMotd", "AllegianceClearMotd", 0x0256},
    {"AllegianceBreakAllegianceBoot", "AllegianceBreakAllegianceBoot", 0x0277},
    {"AllegianceInfoRequest", "AllegianceInfoRequest", 0x027B},
    {"AllegianceChatBoot", "AllegianceChatBoot", 0x02A0},
    {"AllegianceAddBan", "AllegianceAddAllegianceBan", 0x02A1},
    {"AllegianceRemoveBan", "AllegianceRemoveAllegianceBan", 0x02A2},
    {"AllegianceListBans", "AllegianceListAllegianceBans", 0x02A3},
    {"AllegianceRemoveOfficer", "AllegianceRemoveAllegianceOfficer", 0x02A5},
    {"AllegianceListOfficers", "AllegianceListAllegianceOfficers", 0x02A6},
    {"AllegianceClearOfficers", "AllegianceClearAllegianceOfficers", 0x02A7},
    {"AllegianceRecallHometown", "AllegianceRecallAllegianceHometown", 0x02AB},
    {"FellowshipUpdateRequest", "FellowshipUpdateRequest", 0x00A6},
    {"FellowshipCreate", "FellowshipCreate", 0x00A2},
    {"FellowshipQuit", "FellowshipQuitRequest", 0x00A3},
    {"FellowshipDismiss", "FellowshipDismiss", 0x00A4},
    {"FellowshipRecruit", "FellowshipRecruit", 0x00A5},
    {"FellowshipAssignNewLeader", "FellowshipAssignNewLeader", 0x0290},
    {"FellowshipChangeFellowOpenness", "FellowshipChangeFellowOpenness", 0x0291},
    {"SocialAddFriend", "SocialAddFriend", 0x0018},
    {"SocialRemoveFriend", "SocialRemoveFriend", 0x0017},
    {"SocialClearFriends", "SocialClearFriends", 0x0025},
    {"SocialSendFriendsCommand", "SocialSendFriendsCommand", 0xF7CD},
    {"SocialAbandonContract", "SocialAbandonContract", 0x0316},
    {"CastUntargetedSpell", "MagicCastUntargetedSpell", 0x0048},
    {"CastTargetedSpell", "MagicCastTargetedSpell", 0x004A},
    {"TestSpellFormula", "MagicTestSpellFormula", 0x004B},
    {"SetDisplayCharacterTitle", "SocialSetDisplayCharacterTitle", 0x002C},
    {"TrainSkill", "TrainSkill", 0x0046},
    {"TrainSkillAdvancementClass", "TrainSkillAdvancementClass", 0x0047},
    {"TrainAttribute", "TrainAttribute", 0x0045},
    {"TrainAttribute2nd", "TrainAttribute2nd", 0x0044},
    {"SpellbookFilterEvent", "CharacterSpellbookFilterEvent", 0x0286},
    {"AddSpellFavorite", "CharacterAddSpellFavorite", 0x01E3},
    {"RemoveSpellFavorite", "CharacterRemoveSpellFavorite", 0x01E4},
    {"RemoveSpell", "MagicRemoveSpell", 0x01A8},
    {"OpenTradeNegotiations", "TradeOpenTradeNegotiations", 0x01F6},
    {"NoLongerViewingContents", "InventoryNoLongerViewingContents", 0x0195},
    {"VendorBuy", "VendorBuy", 0x005F},
    {"VendorSell", "VendorSell", 0x0060},
    {"TradeAddToTrade", "TradeAddToTrade", 0x01F8},
    {"TradeAcceptTrade", "TradeAcceptTradeRequest", 0x01FA},
    {"TradeDeclineTrade", "TradeDeclineTradeRequest", 0x01FB},
    {"TradeResetTrade", "TradeResetTradeRequest", 0x0204},
    {"TradeCloseTradeNegotiations", "TradeCloseTradeNegotiations", 0x01F7},
    {"SetDesiredComponentLevel", "ComponentLevelRequest", 0x0224},
    {"ModifyCharacterSquelch", "CommunicationModifyCharacterSquelch", 0x0058},
    {"ModifyAccountSquelch", "CommunicationModifyAccountSquelch", 0x0059},
    {"CharacterOptionsEvent", "CharacterCharacterOptionsEvent", 0x01A1},
    {"ConfirmationResponse", "CharacterConfirmationResponse", 0x0275},
    {"TeleToLifestone", "CharacterTeleToLifestone", 0x0063},
    {"TeleToMarketplace", "CharacterTeleToMarketplace", 0x028D},
    {"TeleToPkArena", "CharacterTeleToPkArena", 0x0027},
    {"TeleToPklArena", "CharacterTeleToPklArena", 0x0026},
    {"EnterPkLite", "CharacterEnterPkLite", 0x028F},
    {"Suicide", "CharacterSuicide", 0x0279},
    {"QueryHouse", "HouseQueryHouse", 0x021E},
    {"AdvocateTeleport", "AdvocateTeleport", 0x00D6},
    {"BuyHouse", "HouseBuyHouse", 0x021C},
    {"RentHouse", "HouseRentHouse", 0x0221},
    {"QueryLord", "HouseQueryLord", 0x0258},
    {"TeleToHouse", "HouseTeleToHouse", 0x0262},
    {"TeleToMansion", "HouseTeleToMansion", 0x0278},
    {"SetOpenHouseStatus", "HouseSetOpenHouseStatus", 0x0247},
    {"SetHooksVisibility", "HouseSetHooksVisibility", 0x0266},
    {"BootEveryone", "HouseBootEveryone", 0x025F},
    {"BootSpecificHouseGuest", "HouseBootSpecificHouseGuest", 0x024A},
    {"AddPermanentGuest", "HouseAddPermanentGuest", 0x0245},
    {"RemovePermanentGuest", "HouseRemovePermanentGuest", 0x0246},
    {"RemoveAllPermanentGuests", "HouseRemoveAllPermanentGuests", 0x025E},
    {"RequestFullGuestList", "HouseRequestFullGuestList", 0x024D},
    {"ModifyAllegianceGuestPermission", "HouseModifyAllegianceGuestPermission", 0x0267},
    {"ModifyAllegianceStoragePermission", "HouseModifyAllegianceStoragePermission", 0x0268},
    {"ChangeStoragePermission", "HouseChangeStoragePermission", 0x0249},
    {"AddAllStoragePermission", "HouseAddAllStoragePermission", 0x025C},
    {"RemoveAllStoragePermission", "HouseRemoveAllStoragePermission", 0x024C},
    {"ListAvailableHouses", "HouseListAvailableHouses", 0x0270},
    {"AbandonHouse", "HouseAbandonHouse", 0x021F},
    {"QueryAge", "CharacterQueryAge", 0x01C2},
    {"QueryBirth", "CharacterQueryBirth", 0x01C4},
    {"SetAfkMode", "CommunicationSetAfkMode", 0x000F},
    {"SetAfkMessage", "CommunicationSetAfkMessage", 0x0010},
    {"ModifyGlobalSquelch", "CommunicationModifyGlobalSquelch", 0x005B},
    {"ChannelIndex", "CommunicationChannelIndexRequest", 0x0149},
    {"ChannelList", "CommunicationChannelListRequest", 0x0148},
    {"AddToChannel", "CommunicationAddToChannel", 0x0145},
    {"RemoveFromChannel", "CommunicationRemoveFromChannel", 0x0146},
    {"DisplayPlayerConsentList", "CharacterDisplayPlayerConsentList", 0x0217},
    {"ClearPlayerConsentList", "CharacterClearPlayerConsentList", 0x0216},
    {"RemoveFromPlayerConsentList", "CharacterRemoveFromPlayerConsentList", 0x0218},
    {"AddPlayerPermission", "CharacterAddPlayerPermission", 0x0219},
    {"RemovePlayerPermission", "CharacterRemovePlayerPermission", 0x021A},
    {"GameJoin", "GameJoin", 0x0269},
    {"GameQuit", "GameQuit", 0x026A},
    {"GameMove", "GameMove", 0x026B},
    {"GameMovePass", "GameMovePass", 0x026D},
    {"GameStalemate", "GameStalemate", 0x026E},
};

static_assert(std::size(kRows) == client_model::kRequestKindCount);

// The queue each message leaves on: Weenie inside the game-action wrapper, but for the
// three bare Control messages and the chat-room service's request on Logon.
NetQueue queue_of(std::string_view kind) {
  if (kind == "ForceObjdesc" || kind == "AdminGetServerVersion" ||
      kind == "SocialSendFriendsCommand") {
    return NetQueue::Control;
  }
  if (kind == "QuentarChat") {
    return NetQueue::Logon;
  }
  return NetQueue::Weenie;
}

struct Wire {
  std::optional<primitives::IncomingMessage> poll() {
    if (incoming.empty()) {
      return std::nullopt;
    }
    auto next = std::move(incoming.front());
    incoming.pop_front();
    return next;
  }
  bool send(NetQueue queue, SendAs kind, std::span<const std::uint8_t> bytes) {
    if (refuse) {
      return false;
    }
    sent.push_back({queue, kind, {bytes.begin(), bytes.end()}});
    return true;
  }

  std::deque<primitives::IncomingMessage> incoming;
  std::vector<primitives::MemoryTransport::Sent> sent;
  bool refuse = false;
};

std::uint32_t u32_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return primitives::le::u32(bytes, at);
}

TEST(RequestMapping, EveryRowNamesItsKindRecordAndTheQueueOfTheOpcodeTable) {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    const auto& kind = client_model::kRequestKinds[i];
    EXPECT_EQ(kind.name, row.kind) << i;
    EXPECT_EQ(kind.record, row.message) << i;
    EXPECT_EQ(kind.opcode, row.opcode) << row.kind;
    const protocol::OpcodeInfo* info = protocol::opcode_info(row.opcode);
    ASSERT_NE(info, nullptr) << row.kind;
    EXPECT_EQ(info->send_queue, queue_of(row.kind)) << row.kind;
  }
}

TEST(RequestMapping, EveryKindLeavesAsItsMessageOnItsQueueWithTheRunningSequence) {
  Wire wire;
  client_net::Session<Wire&> session(wire);
  const std::vector<Request> all = testing::one_request_of_each_kind();
  ASSERT_EQ(all.size(), std::size(kRows));
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Row& row = kRows[i];
    ASSERT_TRUE(send_request(session, all[i])) << row.kind;
    ASSERT_EQ(wire.sent.size(), i + 1) << row.kind;
    const auto& sent = wire.sent.back();
    const NetQueue queue = queue_of(row.kind);
    EXPECT_EQ(sent.queue, queue) << row.kind;
    auto body = all[i].write_body();
    ASSERT_TRUE(body) << row.kind;
    std::vector<std::uint8_t> expected;
    if (queue == NetQueue::Weenie) {
      EXPECT_EQ(sent.kind, SendAs::GameAction) << row.kind;
      primitives::le::append_u32(expected, 0xF7B1);
      primitives::le::append_u32(expected, ++sequence);
    } else {
      EXPECT_EQ(sent.kind, SendAs::Message) << row.kind;
    }
    primitives::le::append_u32(expected, row.opcode);
    expected.insert(expected.end(), body->begin(), body->end());
    EXPECT_EQ(sent.bytes, expected) << row.kind;
  }
  EXPECT_EQ(sequence, 147u);
}

TEST(RequestMapping, TheFirstActionAfterEnteringTheWorldCarriesOne) {
  Wire wire;
  client_net::Session<Wire&> session(wire);
  const Request wield{protocol::InventoryGetAndWieldItem{ObjectId{0x80000001}, 1}};
  ASSERT_TRUE(send_request(session, wield));
  ASSERT_TRUE(send_request(session, wield));
  EXPECT_EQ(u32_at(wire.sent.back().bytes, 4), 2u);

  session.enter_world(ObjectId{0x50000001});
  primitives::IncomingMessage ready;
  ready.opcode = protocol::LoginEnterGameServerReady::OPCODE;
  ready.queue = NetQueue::UiQueue;
  wire.incoming.push_back(ready);
  session.receive(primitives::ServerTime{1.0});
  ASSERT_TRUE(session.process_next_ui(primitives::ServerTime{1.0}));
  wire.sent.clear();

  ASSERT_TRUE(send_request(session, wield));
  ASSERT_TRUE(send_request(session, wield));
  ASSERT_EQ(wire.sent.size(), 2u);
  EXPECT_EQ(u32_at(wire.sent[0].bytes, 0), 0xF7B1u);
  EXPECT_EQ(u32_at(wire.sent[0].bytes, 4), 1u);
  EXPECT_EQ(u32_at(wire.sent[1].bytes, 4), 2u);
}

TEST(RequestMapping, ATalkThatWillNotEncodeIsLoggedOnceAndUsesNoNumber) {
  Wire wire;
  client_net::Session<Wire&> session(wire);
  const Request first{protocol::CombatCancelAttack{}};
  ASSERT_TRUE(send_request(session, first));
  // A character beyond the game's 8-bit text.
  const Request talk{protocol::CommunicationTalk{"hello \xF0\x9F\x98\x80"}};
  primitives::log::Capture capture;
  EXPECT_FALSE(send_request(session, talk));
  const auto lines = capture.texts(log_targets::kRequests);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with(primitives::to_form(talk) + " would not encode: ")) << lines[0];
  EXPECT_EQ(capture.lines()[0].level, primitives::log::Level::Warn);
  EXPECT_EQ(wire.sent.size(), 1u);
  ASSERT_TRUE(send_request(session, first));
  EXPECT_EQ(u32_at(wire.sent.back().bytes, 4), 2u);
}

TEST(RequestMapping, BareMessagesAnswerWhetherTheTransportTookThem) {
  Wire wire;
  client_net::Session<Wire&> session(wire);
  const Request describe{protocol::ObjectSendForceObjdesc{ObjectId{0x80001234}}};
  ASSERT_TRUE(send_request(session, describe));
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(wire.sent[0].queue, NetQueue::Control);
  EXPECT_EQ(wire.sent[0].kind, SendAs::Message);
  std::vector<std::uint8_t> expected;
  primitives::le::append_u32(expected, 0xF6EA);
  primitives::le::append_u32(expected, 0x80001234);
  EXPECT_EQ(wire.sent[0].bytes, expected);

  // A message the transport refused did not leave, and says so.
  wire.refuse = true;
  for (const Request& bare :
       {describe, Request{protocol::AdminSendAdminGetServerVersion{}},
        Request{protocol::SocialSendFriendsCommand{}}, Request{protocol::SendToRoomById{}},
        Request{protocol::CombatCancelAttack{}}}) {
    EXPECT_FALSE(send_request(session, bare)) << primitives::to_form(bare);
  }
}

}  // namespace
}  // namespace ostrel::client_link
