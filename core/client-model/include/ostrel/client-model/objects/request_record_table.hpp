// Written by tools/gen_request_kinds.py from tools/request_kinds.txt; do not edit.
#pragma once

// The message record each request kind carries, as the alternatives of one variant in
// kind order: alternative n is the record of RequestKind n.

#include <variant>

#include <ostrel/protocol/admin_messages.hpp>
#include <ostrel/protocol/barber_messages.hpp>
#include <ostrel/protocol/board_messages.hpp>
#include <ostrel/protocol/channel_messages.hpp>
#include <ostrel/protocol/chat_room.hpp>
#include <ostrel/protocol/combat_messages.hpp>
#include <ostrel/protocol/comms_messages.hpp>
#include <ostrel/protocol/fellowship_messages.hpp>
#include <ostrel/protocol/house_messages.hpp>
#include <ostrel/protocol/item_messages.hpp>
#include <ostrel/protocol/login_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/social_messages.hpp>
#include <ostrel/protocol/spell_messages.hpp>
#include <ostrel/protocol/trade_messages.hpp>
#include <ostrel/protocol/vendor_messages.hpp>
#include <ostrel/protocol/writing_messages.hpp>

namespace ostrel::client_model {

using RequestRecord = std::variant<
    protocol::InventoryGetAndWieldItem, protocol::InventoryStackableSplitToWield,
    protocol::InventoryPutItemInContainer, protocol::InventoryDropItem,
    protocol::InventoryStackableMerge, protocol::InventoryStackableSplitToContainer,
    protocol::InventoryStackableSplitTo3d, protocol::InventoryGiveObjectRequest,
    protocol::ItemAppraise, protocol::ItemQueryItemMana, protocol::WritingSetInscription,
    protocol::CharacterAbuseLogRequest, protocol::WritingBookAddPage,
    protocol::WritingBookModifyPage, protocol::WritingBookDeletePage, protocol::WritingBookPageData,
    protocol::WritingBookData, protocol::CharacterFinishBarber, protocol::CharacterAddShortCut,
    protocol::CharacterRemoveShortCut, protocol::InventoryUseEvent,
    protocol::InventoryUseWithTargetEvent, protocol::InventoryCreateTinkeringTool,
    protocol::ObjectSendForceObjdesc, protocol::AdminSendAdminGetServerVersion,
    protocol::CommunicationTalk, protocol::SendToRoomById, protocol::CommunicationTalkDirect,
    protocol::CommunicationTalkDirectByName, protocol::CommunicationEmote,
    protocol::CommunicationSoulEmote, protocol::CommunicationChannelBroadcast,
    protocol::CombatChangeCombatMode, protocol::CombatTargetedMeleeAttack,
    protocol::CombatTargetedMissileAttack, protocol::CombatCancelAttack,
    protocol::CombatQueryHealth, protocol::CharacterRequestPing,
    protocol::CharacterPlayerOptionChangedEvent, protocol::AllegianceUpdateRequest,
    protocol::AllegianceSwearAllegiance, protocol::AllegianceBreakAllegiance,
    protocol::AllegianceQueryAllegianceName, protocol::AllegianceClearAllegianceName,
    protocol::AllegianceSetAllegianceName, protocol::AllegianceSetAllegianceOfficer,
    protocol::AllegianceSetAllegianceOfficerTitle, protocol::AllegianceListAllegianceOfficerTitles,
    protocol::AllegianceClearAllegianceOfficerTitles, protocol::AllegianceDoAllegianceLockAction,
    protocol::AllegianceSetAllegianceApprovedVassal, protocol::AllegianceChatGag,
    protocol::AllegianceDoAllegianceHouseAction, protocol::AllegianceSetMotd,
    protocol::AllegianceQueryMotd, protocol::AllegianceClearMotd,
    protocol::AllegianceBreakAllegianceBoot, protocol::AllegianceInfoRequest,
    protocol::AllegianceChatBoot, protocol::AllegianceAddAllegianceBan,
    protocol::AllegianceRemoveAllegianceBan, protocol::AllegianceListAllegianceBans,
    protocol::AllegianceRemoveAllegianceOfficer, protocol::AllegianceListAllegianceOfficers,
    protocol::AllegianceClearAllegianceOfficers, protocol::AllegianceRecallAllegianceHometown,
    protocol::FellowshipUpdateRequest, protocol::FellowshipCreate, protocol::FellowshipQuitRequest,
    protocol::FellowshipDismiss, protocol::FellowshipRecruit, protocol::FellowshipAssignNewLeader,
    protocol::FellowshipChangeFellowOpenness, protocol::SocialAddFriend,
    protocol::SocialRemoveFriend, protocol::SocialClearFriends, protocol::SocialSendFriendsCommand,
    protocol::SocialAbandonContract, protocol::MagicCastUntargetedSpell,
    protocol::MagicCastTargetedSpell, protocol::MagicTestSpellFormula,
    protocol::SocialSetDisplayCharacterTitle, protocol::TrainSkill,
    protocol::TrainSkillAdvancementClass, protocol::TrainAttribute, protocol::TrainAttribute2nd,
    protocol::CharacterSpellbookFilterEvent, protocol::CharacterAddSpellFavorite,
    protocol::CharacterRemoveSpellFavorite, protocol::MagicRemoveSpell,
    protocol::TradeOpenTradeNegotiations, protocol::InventoryNoLongerViewingContents,
    protocol::VendorBuy, protocol::VendorSell, protocol::TradeAddToTrade,
    protocol::TradeAcceptTradeRequest, protocol::TradeDeclineTradeRequest,
    protocol::TradeResetTradeRequest, protocol::TradeCloseTradeNegotiations,
    protocol::ComponentLevelRequest, protocol::CommunicationModifyCharacterSquelch,
    protocol::CommunicationModifyAccountSquelch, protocol::CharacterCharacterOptionsEvent,
    protocol::CharacterConfirmationResponse, protocol::CharacterTeleToLifestone,
    protocol::CharacterTeleToMarketplace, protocol::CharacterTeleToPkArena,
    protocol::CharacterTeleToPklArena, protocol::CharacterEnterPkLite, protocol::CharacterSuicide,
    protocol::HouseQueryHouse, protocol::AdvocateTeleport, protocol::HouseBuyHouse,
    protocol::HouseRentHouse, protocol::HouseQueryLord, protocol::HouseTeleToHouse,
    protocol::HouseTeleToMansion, protocol::HouseSetOpenHouseStatus,
    protocol::HouseSetHooksVisibility, protocol::HouseBootEveryone,
    protocol::HouseBootSpecificHouseGuest, protocol::HouseAddPermanentGuest,
    protocol::HouseRemovePermanentGuest, protocol::HouseRemoveAllPermanentGuests,
    protocol::HouseRequestFullGuestList, protocol::HouseModifyAllegianceGuestPermission,
    protocol::HouseModifyAllegianceStoragePermission, protocol::HouseChangeStoragePermission,
    protocol::HouseAddAllStoragePermission, protocol::HouseRemoveAllStoragePermission,
    protocol::HouseListAvailableHouses, protocol::HouseAbandonHouse, protocol::CharacterQueryAge,
    protocol::CharacterQueryBirth, protocol::CommunicationSetAfkMode,
    protocol::CommunicationSetAfkMessage, protocol::CommunicationModifyGlobalSquelch,
    protocol::CommunicationChannelIndexRequest, protocol::CommunicationChannelListRequest,
    protocol::CommunicationAddToChannel, protocol::CommunicationRemoveFromChannel,
    protocol::CharacterDisplayPlayerConsentList, protocol::CharacterClearPlayerConsentList,
    protocol::CharacterRemoveFromPlayerConsentList, protocol::CharacterAddPlayerPermission,
    protocol::CharacterRemovePlayerPermission, protocol::GameJoin, protocol::GameQuit,
    protocol::GameMove, protocol::GameMovePass, protocol::GameStalemate>;

}  // namespace ostrel::client_model
