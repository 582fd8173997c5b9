#include <ostrel/protocol/object_messages.hpp>

#include "message_fields.hpp"

#include <algorithm>
#include <array>

namespace ostrel::protocol {

using primitives::RecordForm;

namespace {

// A body that ends with a u16: skip to the boundary only when bytes follow.
Result<void> align_if_more(Reader& reader) {
  if (reader.at_end()) {
    return {};
  }
  return reader.align4();
}

}  // namespace

Result<ObjectCreatePayload> ObjectCreatePayload::read(Reader& reader) {
  return fields::read_as<ObjectCreatePayload>(reader, [](ObjectCreatePayload& m) {
    return std::tie(m.id, m.objdesc, m.physicsdesc, m.wdesc);
  });
}
Result<void> ObjectCreatePayload::write(Writer& writer) const {
  return fields::put_all(writer, id, objdesc, physicsdesc, wdesc);
}

Result<ItemCreateObject> ItemCreateObject::read(Reader& reader) {
  return fields::read_as<ItemCreateObject>(reader,
                                           [](ItemCreateObject& m) { return std::tie(m.payload); });
}
Result<void> ItemCreateObject::write(Writer& writer) const {
  return payload.write(writer);
}

Result<ItemUpdateObject> ItemUpdateObject::read(Reader& reader) {
  return fields::read_as<ItemUpdateObject>(reader,
                                           [](ItemUpdateObject& m) { return std::tie(m.payload); });
}
Result<void> ItemUpdateObject::write(Writer& writer) const {
  return payload.write(writer);
}

Result<ItemDeleteObject> ItemDeleteObject::read(Reader& reader) {
  ItemDeleteObject message;
  OSTREL_TRY_VOID(fields::get_all(reader, message.id, message.instance_sequence));
  OSTREL_TRY_VOID(align_if_more(reader));
  return message;
}
Result<void> ItemDeleteObject::write(Writer& writer) const {
  OSTREL_TRY_VOID(fields::put_all(writer, id, instance_sequence));
  writer.align4();
  return {};
}

Result<ItemSetState> ItemSetState::read(Reader& reader) {
  return fields::read_as<ItemSetState>(
      reader, [](ItemSetState& m) { return std::tie(m.id, m.state, m.timestamps); });
}
Result<void> ItemSetState::write(Writer& writer) const {
  return fields::put_all(writer, id, state, timestamps);
}

Result<EffectsPlayerTeleport> EffectsPlayerTeleport::read(Reader& reader) {
  EffectsPlayerTeleport message;
  OSTREL_TRY_VOID(fields::get(reader, message.teleport_sequence));
  OSTREL_TRY_VOID(align_if_more(reader));
  return message;
}
Result<void> EffectsPlayerTeleport::write(Writer& writer) const {
  writer.u16(teleport_sequence);
  writer.align4();
  return {};
}

bool CharacterServerSaysAttemptFailed::suppresses_generic_text(std::uint32_t reason) {
  constexpr std::array<std::uint32_t, 7> kOwnMessage = {30, 43, 1007, 1086, 1130, 1230, 1231};
  return std::find(kOwnMessage.begin(), kOwnMessage.end(), reason) != kOwnMessage.end();
}
Result<CharacterServerSaysAttemptFailed> CharacterServerSaysAttemptFailed::read(Reader& reader) {
  return fields::read_as<CharacterServerSaysAttemptFailed>(
      reader, [](CharacterServerSaysAttemptFailed& m) { return std::tie(m.object, m.reason); });
}
Result<void> CharacterServerSaysAttemptFailed::write(Writer& writer) const {
  return fields::put_all(writer, object, reason);
}

Result<LoginCreatePlayer> LoginCreatePlayer::read(Reader& reader) {
  return fields::read_as<LoginCreatePlayer>(
      reader, [](LoginCreatePlayer& m) { return std::tie(m.player_id); });
}
Result<void> LoginCreatePlayer::write(Writer& writer) const {
  return fields::put_all(writer, player_id);
}

Result<ItemObjDescEvent> ItemObjDescEvent::read(Reader& reader) {
  return fields::read_as<ItemObjDescEvent>(
      reader, [](ItemObjDescEvent& m) { return std::tie(m.id, m.objdesc, m.timestamps); });
}
Result<void> ItemObjDescEvent::write(Writer& writer) const {
  return fields::put_all(writer, id, objdesc, timestamps);
}

Result<ItemParentEvent> ItemParentEvent::read(Reader& reader) {
  return fields::read_as<ItemParentEvent>(reader, [](ItemParentEvent& m) {
    return std::tie(m.creature, m.item, m.location, m.placement_frame, m.timestamps);
  });
}
Result<void> ItemParentEvent::write(Writer& writer) const {
  return fields::put_all(writer, creature, item, location, placement_frame, timestamps);
}

Result<InventoryPickupEvent> InventoryPickupEvent::read(Reader& reader) {
  return fields::read_as<InventoryPickupEvent>(
      reader, [](InventoryPickupEvent& m) { return std::tie(m.id, m.timestamps); });
}
Result<void> InventoryPickupEvent::write(Writer& writer) const {
  return fields::put_all(writer, id, timestamps);
}

Result<EffectsSoundEvent> EffectsSoundEvent::read(Reader& reader) {
  return fields::read_as<EffectsSoundEvent>(
      reader, [](EffectsSoundEvent& m) { return std::tie(m.id, m.sound_type, m.volume); });
}
Result<void> EffectsSoundEvent::write(Writer& writer) const {
  return fields::put_all(writer, id, sound_type, volume);
}

Result<EffectsPlayScriptId> EffectsPlayScriptId::read(Reader& reader) {
  return fields::read_as<EffectsPlayScriptId>(
      reader, [](EffectsPlayScriptId& m) { return std::tie(m.id, m.script_id); });
}
Result<void> EffectsPlayScriptId::write(Writer& writer) const {
  return fields::put_all(writer, id, script_id);
}

Result<EffectsPlayScriptType> EffectsPlayScriptType::read(Reader& reader) {
  return fields::read_as<EffectsPlayScriptType>(
      reader, [](EffectsPlayScriptType& m) { return std::tie(m.id, m.script_type, m.intensity); });
}
Result<void> EffectsPlayScriptType::write(Writer& writer) const {
  return fields::put_all(writer, id, script_type, intensity);
}

Result<ItemServerSaysContainId> ItemServerSaysContainId::read(Reader& reader) {
  return fields::read_as<ItemServerSaysContainId>(reader, [](ItemServerSaysContainId& m) {
    return std::tie(m.item, m.container, m.slot, m.container_properties);
  });
}
Result<void> ItemServerSaysContainId::write(Writer& writer) const {
  return fields::put_all(writer, item, container, slot, container_properties);
}

Result<ItemWearItem> ItemWearItem::read(Reader& reader) {
  return fields::read_as<ItemWearItem>(reader,
                                       [](ItemWearItem& m) { return std::tie(m.item, m.slot); });
}
Result<void> ItemWearItem::write(Writer& writer) const {
  return fields::put_all(writer, item, slot);
}

Result<ItemServerSaysRemove> ItemServerSaysRemove::read(Reader& reader) {
  return fields::read_as<ItemServerSaysRemove>(
      reader, [](ItemServerSaysRemove& m) { return std::tie(m.object); });
}
Result<void> ItemServerSaysRemove::write(Writer& writer) const {
  return fields::put_all(writer, object);
}

Result<ItemStopViewingObjectContents> ItemStopViewingObjectContents::read(Reader& reader) {
  return fields::read_as<ItemStopViewingObjectContents>(
      reader, [](ItemStopViewingObjectContents& m) { return std::tie(m.object); });
}
Result<void> ItemStopViewingObjectContents::write(Writer& writer) const {
  return fields::put_all(writer, object);
}

Result<ItemSetAppraiseInfo> ItemSetAppraiseInfo::read(Reader& reader) {
  return fields::read_as<ItemSetAppraiseInfo>(
      reader, [](ItemSetAppraiseInfo& m) { return std::tie(m.object, m.profile); });
}
Result<void> ItemSetAppraiseInfo::write(Writer& writer) const {
  return fields::put_all(writer, object, profile);
}

Result<ItemOnViewContents> ItemOnViewContents::read(Reader& reader) {
  return fields::read_as<ItemOnViewContents>(
      reader, [](ItemOnViewContents& m) { return std::tie(m.container, m.contents); });
}
Result<void> ItemOnViewContents::write(Writer& writer) const {
  return fields::put_all(writer, container, contents);
}

Result<ItemServerSaysMoveItem> ItemServerSaysMoveItem::read(Reader& reader) {
  return fields::read_as<ItemServerSaysMoveItem>(
      reader, [](ItemServerSaysMoveItem& m) { return std::tie(m.item); });
}
Result<void> ItemServerSaysMoveItem::write(Writer& writer) const {
  return fields::put_all(writer, item);
}

Result<ItemUseDone> ItemUseDone::read(Reader& reader) {
  return fields::read_as<ItemUseDone>(reader,
                                      [](ItemUseDone& m) { return std::tie(m.failure_type); });
}
Result<void> ItemUseDone::write(Writer& writer) const {
  return fields::put_all(writer, failure_type);
}

Result<ItemAppraiseDone> ItemAppraiseDone::read(Reader& reader) {
  return fields::read_as<ItemAppraiseDone>(reader,
                                           [](ItemAppraiseDone& m) { return std::tie(m.unknown); });
}
Result<void> ItemAppraiseDone::write(Writer& writer) const {
  return fields::put_all(writer, unknown);
}

Result<ItemAppraise> ItemAppraise::read(Reader& reader) {
  return fields::read_as<ItemAppraise>(reader, [](ItemAppraise& m) { return std::tie(m.target); });
}
Result<void> ItemAppraise::write(Writer& writer) const {
  return fields::put_all(writer, target);
}

Result<InventoryNoLongerViewingContents> InventoryNoLongerViewingContents::read(Reader& reader) {
  return fields::read_as<InventoryNoLongerViewingContents>(
      reader, [](InventoryNoLongerViewingContents& m) { return std::tie(m.container); });
}
Result<void> InventoryNoLongerViewingContents::write(Writer& writer) const {
  return fields::put_all(writer, container);
}

Result<ObjectSendForceObjdesc> ObjectSendForceObjdesc::read(Reader& reader) {
  return fields::read_as<ObjectSendForceObjdesc>(
      reader, [](ObjectSendForceObjdesc& m) { return std::tie(m.id); });
}
Result<void> ObjectSendForceObjdesc::write(Writer& writer) const {
  return fields::put_all(writer, id);
}

void write_form(std::string& out, const LoginCreatePlayer& v) {
  RecordForm(out, "LoginCreatePlayer").field("player_id", v.player_id).end();
}

void write_form(std::string& out, const ItemObjDescEvent& v) {
  RecordForm(out, "ItemObjDescEvent")
      .field("id", v.id)
      .field("objdesc", v.objdesc)
      .field("timestamps", v.timestamps)
      .end();
}

void write_form(std::string& out, const ItemParentEvent& v) {
  RecordForm(out, "ItemParentEvent")
      .field("creature", v.creature)
      .field("item", v.item)
      .field("location", v.location)
      .field("placement_frame", v.placement_frame)
      .field("timestamps", v.timestamps)
      .end();
}

void write_form(std::string& out, const InventoryPickupEvent& v) {
  RecordForm(out, "InventoryPickupEvent").field("id", v.id).field("timestamps", v.timestamps).end();
}

void write_form(std::string& out, const EffectsSoundEvent& v) {
  RecordForm(out, "EffectsSoundEvent")
      .field("id", v.id)
      .field("sound_type", v.sound_type)
      .field("volume", v.volume)
      .end();
}

void write_form(std::string& out, const EffectsPlayScriptId& v) {
  RecordForm(out, "EffectsPlayScriptId").field("id", v.id).field("script_id", v.script_id).end();
}

void write_form(std::string& out, const EffectsPlayScriptType& v) {
  RecordForm(out, "EffectsPlayScriptType")
      .field("id", v.id)
      .field("script_type", v.script_type)
      .field("intensity", v.intensity)
      .end();
}

void write_form(std::string& out, const ItemServerSaysContainId& v) {
  RecordForm(out, "ItemServerSaysContainId")
      .field("item", v.item)
      .field("container", v.container)
      .field("slot", v.slot)
      .field("container_properties", v.container_properties)
      .end();
}

void write_form(std::string& out, const ItemWearItem& v) {
  RecordForm(out, "ItemWearItem").field("item", v.item).field("slot", v.slot).end();
}

void write_form(std::string& out, const ItemServerSaysRemove& v) {
  RecordForm(out, "ItemServerSaysRemove").field("object", v.object).end();
}

void write_form(std::string& out, const ItemStopViewingObjectContents& v) {
  RecordForm(out, "ItemStopViewingObjectContents").field("object", v.object).end();
}

void write_form(std::string& out, const ItemSetAppraiseInfo& v) {
  RecordForm(out, "ItemSetAppraiseInfo")
      .field("object", v.object)
      .field("profile", v.profile)
      .end();
}

void write_form(std::string& out, const ItemOnViewContents& v) {
  RecordForm(out, "ItemOnViewContents")
      .field("container", v.container)
      .field("contents", v.contents)
      .end();
}

void write_form(std::string& out, const ItemServerSaysMoveItem& v) {
  RecordForm(out, "ItemServerSaysMoveItem").field("item", v.item).end();
}

void write_form(std::string& out, const ItemUseDone& v) {
  RecordForm(out, "ItemUseDone").field("failure_type", v.failure_type).end();
}

void write_form(std::string& out, const ItemAppraiseDone& v) {
  RecordForm(out, "ItemAppraiseDone").field("unknown", v.unknown).end();
}

void write_form(std::string& out, const ItemAppraise& v) {
  RecordForm(out, "ItemAppraise").field("target", v.target).end();
}

void write_form(std::string& out, const InventoryNoLongerViewingContents& v) {
  RecordForm(out, "InventoryNoLongerViewingContents").field("container", v.container).end();
}

void write_form(std::string& out, const ObjectSendForceObjdesc& v) {
  RecordForm(out, "ObjectSendForceObjdesc").field("id", v.id).end();
}
void write_form(std::string& out, const ObjectCreatePayload& v) {
  RecordForm(out, "ObjectCreatePayload")
      .field("id", v.id)
      .field("objdesc", v.objdesc)
      .field("physicsdesc", v.physicsdesc)
      .field("wdesc", v.wdesc)
      .end();
}

void write_form(std::string& out, const ItemCreateObject& v) {
  primitives::write_wrapped(out, "ItemCreateObject", v.payload);
}

void write_form(std::string& out, const ItemUpdateObject& v) {
  primitives::write_wrapped(out, "ItemUpdateObject", v.payload);
}

void write_form(std::string& out, const ItemDeleteObject& v) {
  RecordForm(out, "ItemDeleteObject")
      .field("id", v.id)
      .field("instance_sequence", v.instance_sequence)
      .end();
}

void write_form(std::string& out, const ItemSetState& v) {
  RecordForm(out, "ItemSetState")
      .field("state", v.state)
      .field("id", v.id)
      .field("timestamps", v.timestamps)
      .end();
}

void write_form(std::string& out, const EffectsPlayerTeleport& v) {
  RecordForm(out, "EffectsPlayerTeleport").field("teleport_sequence", v.teleport_sequence).end();
}

void write_form(std::string& out, const CharacterServerSaysAttemptFailed& v) {
  RecordForm(out, "CharacterServerSaysAttemptFailed")
      .field("object", v.object)
      .field("reason", v.reason)
      .end();
}

}  // namespace ostrel::protocol
