#include <ostrel/protocol/actions.hpp>
#include <ostrel/protocol/object_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

TEST(ObjectMessages, OpcodesAreTheirTableRows) {
  const std::pair<std::uint32_t, std::string_view> rows[] = {
      {ItemCreateObject::OPCODE, "Item_CreateObject"},
      {ItemUpdateObject::OPCODE, "Item_UpdateObject"},
      {LoginCreatePlayer::OPCODE, "Login_CreatePlayer"},
      {ItemDeleteObject::OPCODE, "Item_DeleteObject"},
      {ItemObjDescEvent::OPCODE, "Item_ObjDescEvent"},
      {ItemParentEvent::OPCODE, "Item_ParentEvent"},
      {InventoryPickupEvent::OPCODE, "Inventory_PickupEvent"},
      {ItemSetState::OPCODE, "Item_SetState"},
      {EffectsSoundEvent::OPCODE, "Effects_SoundEvent"},
      {EffectsPlayerTeleport::OPCODE, "Effects_PlayerTeleport"},
      {EffectsPlayScriptId::OPCODE, "Effects_PlayScriptID"},
      {EffectsPlayScriptType::OPCODE, "Effects_PlayScriptType"},
      {ItemServerSaysContainId::OPCODE, "Item_ServerSaysContainID"},
      {ItemWearItem::OPCODE, "Item_WearItem"},
      {ItemServerSaysRemove::OPCODE, "Item_ServerSaysRemove"},
      {ItemStopViewingObjectContents::OPCODE, "Item_StopViewingObjectContents"},
      {CharacterServerSaysAttemptFailed::OPCODE, "Character_ServerSaysAttemptFailed"},
      {ItemSetAppraiseInfo::OPCODE, "Item_SetAppraiseInfo"},
      {ItemOnViewContents::OPCODE, "Item_OnViewContents"},
      {ItemServerSaysMoveItem::OPCODE, "Item_ServerSaysMoveItem"},
      {ItemUseDone::OPCODE, "Item_UseDone"},
      {ItemAppraiseDone::OPCODE, "Item_AppraiseDone"},
      {ItemAppraise::OPCODE, "Item_Appraise"},
      {InventoryNoLongerViewingContents::OPCODE, "Inventory_NoLongerViewingContents"},
      {ObjectSendForceObjdesc::OPCODE, "Object_SendForceObjdesc"},
  };
  for (const auto& [code, name] : rows) {
    EXPECT_EQ(checks::table_name(code), name) << std::hex << code;
  }
}

TEST(ObjectMessages, DeletionPadsOnlyWhenTheBodyGoesOn) {
  const ItemDeleteObject expected{ObjectId{0x80000001}, 0x0203};
  for (const char* bytes : {"01000080 0302", "01000080 0302 0000"}) {
    auto read = read_body<ItemDeleteObject>(ByteView(hex(bytes)));
    ASSERT_TRUE(read.has_value()) << bytes << ": " << read.error().message();
    EXPECT_EQ(*read, expected);
  }
  auto seven = read_body<ItemDeleteObject>(ByteView(hex("01000080 0302 00")));
  ASSERT_FALSE(seven.has_value());
  EXPECT_EQ(seven.error(), MessageError::unexpected_eof(10, 2, 1));
  auto written = write_body(expected);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, hex("01000080 0302 0000"));
}

TEST(ObjectMessages, TeleportPadsOnlyWhenTheBodyGoesOn) {
  for (const char* bytes : {"0500", "0500 0000"}) {
    auto read = read_body<EffectsPlayerTeleport>(ByteView(hex(bytes)));
    ASSERT_TRUE(read.has_value()) << bytes;
    EXPECT_EQ(read->teleport_sequence, 5);
  }
}

TEST(ObjectMessages, SetStateIsIdThenStateButPrintsStateFirst) {
  const ItemSetState state{ObjectId{0x80000001}, 0x408, {1, 2}};
  checks::expect_body(state, hex("01000080 08040000 0100 0200"));
  EXPECT_EQ(to_form(state),
            "ItemSetState { state: 1032, id: ObjectId(0x80000001), timestamps: "
            "PhysicsEventStamp { instance: 1, event: 2 } }");
}

TEST(ObjectMessages, SmallMessagesHaveTheirExactBytes) {
  checks::expect_body(LoginCreatePlayer{ObjectId{0x50000001}}, hex("01000050"));
  checks::expect_body(ItemParentEvent{ObjectId{0x50000001}, ObjectId{0x80000002}, 1, 2, {3, 4}},
                      hex("01000050 02000080 01000000 02000000 0300 0400"));
  checks::expect_body(InventoryPickupEvent{ObjectId{0x80000002}, {3, 4}},
                      hex("02000080 0300 0400"));
  checks::expect_body(EffectsSoundEvent{ObjectId{0x80000002}, -1, 0.5F},
                      hex("02000080 FFFFFFFF 0000003F"));
  checks::expect_body(EffectsPlayScriptId{ObjectId{0x80000002}, 0x33000001},
                      hex("02000080 01000033"));
  checks::expect_body(EffectsPlayScriptType{ObjectId{0x80000002}, 7, 1.0F},
                      hex("02000080 07000000 0000803F"));
  checks::expect_body(ItemServerSaysContainId{ObjectId{1}, ObjectId{2}, 3, 4},
                      hex("01000000 02000000 03000000 04000000"));
  checks::expect_body(ItemWearItem{ObjectId{1}, 0x200}, hex("01000000 00020000"));
  checks::expect_body(CharacterServerSaysAttemptFailed{ObjectId{1}, 1230},
                      hex("01000000 CE040000"));
  checks::expect_body(ItemOnViewContents{ObjectId{1}, {{ObjectId{2}, 1}}},
                      hex("01000000 01000000 02000000 01000000"));
  checks::expect_body(ItemUseDone{0x3D}, hex("3D000000"));
  checks::expect_body(ObjectSendForceObjdesc{ObjectId{0x80000009}}, hex("09000080"));
  checks::expect_cut_everywhere<ItemParentEvent>(
      hex("01000050 02000080 01000000 02000000 0300 0400"));
  checks::expect_cut_everywhere<ItemOnViewContents>(hex("01000000 01000000 02000000 01000000"));
}

TEST(ObjectMessages, AppraisalRequestIsAGameAction) {
  auto action = pack_action(3, ItemAppraise{ObjectId{0x80000009}});
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(*action, hex("B1F70000 03000000 C8000000 09000080"));
}

TEST(ObjectMessages, CreationAndUpdateShareTheirBody) {
  ObjectCreatePayload payload;
  payload.id = ObjectId{0x80000010};
  payload.wdesc.name = "Sword";
  payload.wdesc.wcid = 0x123;
  auto body = write_body(ItemCreateObject{payload});
  ASSERT_TRUE(body.has_value()) << body.error().message();
  auto created = read_body<ItemCreateObject>(ByteView(*body));
  auto updated = read_body<ItemUpdateObject>(ByteView(*body));
  ASSERT_TRUE(created.has_value()) << created.error().message();
  ASSERT_TRUE(updated.has_value()) << updated.error().message();
  EXPECT_EQ(updated->payload, created->payload);
  EXPECT_EQ(created->payload.wdesc.name, "Sword");
  auto again = write_body(*updated);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *body);
  EXPECT_TRUE(
      to_form(*created).starts_with("ItemCreateObject(ObjectCreatePayload { id: "
                                    "ObjectId(0x80000010), objdesc: ObjDesc"));
  checks::expect_cut_everywhere<ItemCreateObject>(*body);
}

TEST(ObjectMessages, AppraisalInfoRoundTrips) {
  ItemSetAppraiseInfo info;
  info.object = ObjectId{0x80000011};
  checks::expect_round_trip(info);
}

TEST(ObjectMessages, SevenReasonsSuppressTheGenericText) {
  const std::pair<std::uint32_t, bool> cases[] = {
      {30, true},   {43, true},    {1007, true},  {1086, true}, {1130, true}, {1230, true},
      {1231, true}, {1229, false}, {1232, false}, {0, false},   {31, false}};
  for (const auto& [reason, suppressed] : cases) {
    EXPECT_EQ(CharacterServerSaysAttemptFailed::suppresses_generic_text(reason), suppressed)
        << reason;
  }
}

}  // namespace
}  // namespace ostrel::protocol
