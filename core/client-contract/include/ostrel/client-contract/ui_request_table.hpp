// Written by tools/gen_ui_requests.py; do not edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostrel/client-contract/chat_entry.hpp>
#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-contract/journal.hpp>
#include <ostrel/client-contract/player_option.hpp>
#include <ostrel/client-contract/pref_value.hpp>
#include <ostrel/client-contract/ui_request_types.hpp>
#include <ostrel/primitives/position.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ostrel::client_contract {

namespace ui_request {
struct Select {
  ObjectId value{};
};
struct TravelGo {
  primitives::Position target{};
  bool portals = false;
  bool recalls = false;
  bool spells = false;
};
struct TravelPlan {
  primitives::Position target{};
  bool portals = false;
  bool recalls = false;
  bool spells = false;
};
struct TravelStop {};
struct Use {
  ObjectId value{};
};
struct ExecuteTargetItem {
  ObjectId value{};
};
struct UseOn {
  ObjectId item{};
  ObjectId target{};
  bool equipped = false;
};
struct CloseExternalContainer {
  ObjectId value{};
};
struct LootAll {
  ObjectId value{};
};
struct StopLootAll {};
struct ItemRun {
  client_contract::ItemRunKind kind{};
  std::vector<client_contract::ItemStep> steps{};
};
struct StopItemRun {};
struct UnregisterSlumlordRange {};
struct UnregisterBookRange {};
struct Examine {
  ObjectId value{};
};
struct CancelAppraisal {};
struct SetTargetMode {
  client_contract::TargetMode value{};
};
struct DragDrop {
  ObjectId item{};
  client_contract::DropTarget target{};
};
struct RemoveShortcut {
  ObjectId value{};
};
struct CreateShortcut {
  ObjectId value{};
};
struct ChatEntry {
  std::uint32_t window = 0;
  std::string text{};
  client_contract::EntryAction action{};
};
struct ChatLine {
  std::string text{};
  std::uint32_t window = 0;
};
struct ChatLineOnBehalf {
  std::string text{};
  std::uint32_t window = 0;
};
struct Tell {
  ObjectId target{};
  std::string text{};
};
struct RequestPing {};
struct SetInscription {
  ObjectId object{};
  std::string text{};
};
struct BookAddPage {
  ObjectId book{};
};
struct Book {
  client_contract::BookAction value{};
};
struct Journal {
  client_contract::JournalAction value{};
};
struct BookModifyPage {
  ObjectId book{};
  std::uint32_t page = 0;
  std::string text{};
};
struct BookDeletePage {
  ObjectId book{};
  std::uint32_t page = 0;
};
struct BookPageData {
  ObjectId book{};
  std::uint32_t page = 0;
};
struct BookData {
  ObjectId book{};
};
struct BarberFinish {
  client_contract::BarberAppearance value{};
};
struct BarberLocalEffect {
  client_contract::DataId value{};
};
struct BarberLocalMotionTable {
  client_contract::DataId value{};
};
struct SetTalkFocus {
  std::uint32_t focus = 0;
};
struct SetLastSpeakableTarget {
  ObjectId object{};
};
struct SetTalkFocusEnabled {
  std::uint32_t focus = 0;
  bool enabled = false;
};
struct ToggleCharacterSquelch {
  ObjectId value{};
};
struct ModifyCharacterSquelch {
  ObjectId object{};
  bool add = false;
  std::string account{};
  std::uint32_t message_type = 0;
};
struct ModifyAccountSquelch {
  bool add = false;
  std::string name{};
};
struct AddFriend {
  std::string name{};
};
struct RemoveFriend {
  ObjectId target{};
};
struct AbandonContract {
  std::uint32_t contract_id = 0;
};
struct SetPlayerOption {
  client_contract::PlayerOption value0{};
  bool value1 = false;
};
struct SetLanguageFilter {
  bool value = false;
};
struct QueryHealth {
  ObjectId value{};
};
struct SetPlayerModuleString {
  std::uint32_t property = 0;
  std::string value{};
};
struct SetPreference {
  std::string key{};
  client_contract::PrefValue value{};
};
struct ChatAlert {};
struct SetChatWindowOption {
  std::uint32_t window = 0;
  std::uint32_t property = 0;
  std::int32_t value = 0;
};
struct SetChatWindowFilter {
  std::uint32_t window = 0;
  std::uint64_t mask = 0;
};
struct SetChatOpacity {
  std::uint32_t property = 0;
  float value = 0.0F;
};
struct EndCharacterSession {
  bool ask = false;
};
struct StackSliderChanged {
  std::uint32_t split = 0;
  std::uint32_t max = 0;
};
struct ChatLinkClicked {
  std::string value{};
};
struct CharacterCreation {
  bool value = false;
};
struct Quit {};
struct CharacterAction {
  client_contract::CharacterAction value{};
};
struct CharGenAction {
  client_contract::CharGenAction value{};
};
struct TrainSkill {
  std::uint32_t skill = 0;
  std::uint32_t xp = 0;
};
struct TrainSkillAdvancementClass {
  std::uint32_t skill = 0;
  std::uint32_t credits = 0;
};
struct TrainAttribute {
  std::uint32_t attribute = 0;
  std::uint32_t xp = 0;
};
struct TrainAttribute2nd {
  std::uint32_t vital = 0;
  std::uint32_t xp = 0;
};
struct SetSpellbookFilter {
  std::uint32_t mask = 0;
};
struct AddSpellFavorite {
  std::uint32_t spell_id = 0;
  std::int32_t index = 0;
  std::size_t tab = 0;
};
struct RemoveSpellFavorite {
  std::uint32_t spell_id = 0;
  std::size_t tab = 0;
};
struct RemoveSpell {
  std::uint32_t spell_id = 0;
};
struct NewParentContainer {
  ObjectId value{};
};
struct VendorBuySingle {
  ObjectId item{};
  std::int32_t split = 0;
};
struct VendorAddToBuyList {
  ObjectId item{};
  std::int32_t split = 0;
};
struct VendorSetObjectStackSize {
  ObjectId item{};
  std::int32_t size = 0;
};
struct VendorBuyAll {};
struct VendorSellSingle {
  ObjectId item{};
};
struct VendorSellAll {};
struct VendorClearList {
  bool sell = false;
  std::optional<ObjectId> item{};
};
struct VendorClose {};
struct VendorAddToSell {
  ObjectId item{};
};
struct VendorSplitToSell {
  ObjectId item{};
  std::uint32_t split = 0;
  std::uint32_t max = 0;
};
struct SetDesiredComponentLevel {
  std::uint32_t wcid = 0;
  std::int32_t level = 0;
};
struct VendorFillComponents {
  std::optional<std::uint32_t> category{};
  std::int32_t max_price = 0;
};
struct CastSpell {
  std::uint32_t spell_id = 0;
};
struct TestSpellFormula {
  std::vector<std::uint32_t> components{};
};
struct PutInWorld {
  ObjectId value{};
};
struct GiveTo {
  ObjectId item{};
  ObjectId target{};
  std::uint32_t amount = 0;
};
struct MapTeleport {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};
struct QueryHouse {};
struct CombatSetAttackHeight {
  std::uint32_t height = 0;
};
struct CombatEndAttack {
  std::uint32_t height = 0;
};
struct CombatSetDesiredPower {
  std::uint32_t position = 0;
};
struct ToggleCombatMode {};
struct CombatAbortAttack {};
struct TradeAddItem {
  ObjectId item{};
  std::uint32_t position = 0;
};
struct TradeSplitItem {
  ObjectId item{};
  std::uint32_t split = 0;
  std::uint32_t max = 0;
};
struct PaymentList {
  client_contract::PaymentAction value{};
};
struct SalvageList {
  client_contract::SalvageAction value{};
};
struct HouseSplitItem {
  ObjectId item{};
  std::uint32_t split = 0;
  std::uint32_t max = 0;
};
struct TradeAccept {
  std::size_t displayed_self = 0;
  std::size_t displayed_partner = 0;
};
struct TradeDecline {};
struct TradeReset {};
struct TradeClose {};
struct AllegianceUpdateRequest {
  bool on = false;
};
struct AllegianceConfirmation {
  client_contract::AllegianceAction action{};
  ObjectId target{};
  std::string prompt{};
};
struct SetDisplayCharacterTitle {
  std::uint32_t title_id = 0;
};
struct FellowshipUpdateRequest {
  bool on = false;
};
struct FellowshipCreate {
  std::string name{};
  bool share_xp = false;
};
struct FellowshipQuit {
  bool disband = false;
};
struct FellowshipDismiss {
  ObjectId target{};
};
struct FellowshipRecruit {
  ObjectId target{};
};
struct FellowshipAssignNewLeader {
  ObjectId target{};
};
struct FellowshipToggleOpenness {};
struct SalvageItems {
  ObjectId tool{};
  std::vector<ObjectId> items{};
};
struct MiniGameButton {
  std::uint32_t value = 0;
};
struct MiniGameBoardPress {
  std::size_t value = 0;
};
struct MiniGameQuitAnswer {
  bool value = false;
};
struct DisplayChatText {
  client_contract::Feedback feedback{};
  std::uint32_t channel = 0;
  std::string text{};
};
struct HousePayment {
  ObjectId slumlord{};
  bool rent = false;
  std::vector<ObjectId> items{};
};
struct HousePaymentConfirmation {
  bool rent = false;
};
struct HousePaymentConfirmationAnswer {
  bool rent = false;
  std::optional<bool> confirmed{};
};
struct Appraise {
  ObjectId value{};
};
struct Inventory {
  client_contract::InventoryIntent value{};
};
}  // namespace ui_request

// The UI's requests to the runtime; the alternative's index is the kind's number.
using UiRequest = std::variant<
    ui_request::Select, ui_request::TravelGo, ui_request::TravelPlan, ui_request::TravelStop,
    ui_request::Use, ui_request::ExecuteTargetItem, ui_request::UseOn,
    ui_request::CloseExternalContainer, ui_request::LootAll, ui_request::StopLootAll,
    ui_request::ItemRun, ui_request::StopItemRun, ui_request::UnregisterSlumlordRange,
    ui_request::UnregisterBookRange, ui_request::Examine, ui_request::CancelAppraisal,
    ui_request::SetTargetMode, ui_request::DragDrop, ui_request::RemoveShortcut,
    ui_request::CreateShortcut, ui_request::ChatEntry, ui_request::ChatLine,
    ui_request::ChatLineOnBehalf, ui_request::Tell, ui_request::RequestPing,
    ui_request::SetInscription, ui_request::BookAddPage, ui_request::Book, ui_request::Journal,
    ui_request::BookModifyPage, ui_request::BookDeletePage, ui_request::BookPageData,
    ui_request::BookData, ui_request::BarberFinish, ui_request::BarberLocalEffect,
    ui_request::BarberLocalMotionTable, ui_request::SetTalkFocus,
    ui_request::SetLastSpeakableTarget, ui_request::SetTalkFocusEnabled,
    ui_request::ToggleCharacterSquelch, ui_request::ModifyCharacterSquelch,
    ui_request::ModifyAccountSquelch, ui_request::AddFriend, ui_request::RemoveFriend,
    ui_request::AbandonContract, ui_request::SetPlayerOption, ui_request::SetLanguageFilter,
    ui_request::QueryHealth, ui_request::SetPlayerModuleString, ui_request::SetPreference,
    ui_request::ChatAlert, ui_request::SetChatWindowOption, ui_request::SetChatWindowFilter,
    ui_request::SetChatOpacity, ui_request::EndCharacterSession, ui_request::StackSliderChanged,
    ui_request::ChatLinkClicked, ui_request::CharacterCreation, ui_request::Quit,
    ui_request::CharacterAction, ui_request::CharGenAction, ui_request::TrainSkill,
    ui_request::TrainSkillAdvancementClass, ui_request::TrainAttribute,
    ui_request::TrainAttribute2nd, ui_request::SetSpellbookFilter, ui_request::AddSpellFavorite,
    ui_request::RemoveSpellFavorite, ui_request::RemoveSpell, ui_request::NewParentContainer,
    ui_request::VendorBuySingle, ui_request::VendorAddToBuyList,
    ui_request::VendorSetObjectStackSize, ui_request::VendorBuyAll, ui_request::VendorSellSingle,
    ui_request::VendorSellAll, ui_request::VendorClearList, ui_request::VendorClose,
    ui_request::VendorAddToSell, ui_request::VendorSplitToSell,
    ui_request::SetDesiredComponentLevel, ui_request::VendorFillComponents, ui_request::CastSpell,
    ui_request::TestSpellFormula, ui_request::PutInWorld, ui_request::GiveTo,
    ui_request::MapTeleport, ui_request::QueryHouse, ui_request::CombatSetAttackHeight,
    ui_request::CombatEndAttack, ui_request::CombatSetDesiredPower, ui_request::ToggleCombatMode,
    ui_request::CombatAbortAttack, ui_request::TradeAddItem, ui_request::TradeSplitItem,
    ui_request::PaymentList, ui_request::SalvageList, ui_request::HouseSplitItem,
    ui_request::TradeAccept, ui_request::TradeDecline, ui_request::TradeReset,
    ui_request::TradeClose, ui_request::AllegianceUpdateRequest, ui_request::AllegianceConfirmation,
    ui_request::SetDisplayCharacterTitle, ui_request::FellowshipUpdateRequest,
    ui_request::FellowshipCreate, ui_request::FellowshipQuit, ui_request::FellowshipDismiss,
    ui_request::FellowshipRecruit, ui_request::FellowshipAssignNewLeader,
    ui_request::FellowshipToggleOpenness, ui_request::SalvageItems, ui_request::MiniGameButton,
    ui_request::MiniGameBoardPress, ui_request::MiniGameQuitAnswer, ui_request::DisplayChatText,
    ui_request::HousePayment, ui_request::HousePaymentConfirmation,
    ui_request::HousePaymentConfirmationAnswer, ui_request::Appraise, ui_request::Inventory>;

inline constexpr std::size_t kUiRequestKinds = 122;

// The kind's name, as "Select" or "Inventory".
std::string_view kind_name(const UiRequest& request);
std::string_view kind_name(std::size_t kind);

}  // namespace ostrel::client_contract
