#pragma once

// Object messages: the server creates, updates, re-dresses, parents, moves, removes and
// deletes objects, plays sounds and effect scripts on them, reports container contents,
// appraisals and failed attempts; the client asks for an appraisal, a fresh visual
// description, or stops viewing a container. World-object messages travel bare, UI-queue
// ones inside the game-event wrapper, the client's Weenie-queue ones as game actions.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/appraisal.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/object_description.hpp>
#include <ostrel/protocol/physics_description.hpp>
#include <ostrel/protocol/public_description.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

// The body shared by object creation and update: the object, then its three descriptions.
struct ObjectCreatePayload {
  ObjectId id;
  ObjDesc objdesc;
  PhysicsDesc physicsdesc;
  PublicWeenieDesc wdesc;

  static Result<ObjectCreatePayload> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ObjectCreatePayload&) const = default;
};

struct ItemCreateObject {
  static constexpr std::uint32_t OPCODE = 0xF745;
  ObjectCreatePayload payload;

  static Result<ItemCreateObject> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemCreateObject&) const = default;
};

struct ItemUpdateObject {
  static constexpr std::uint32_t OPCODE = 0xF7DB;
  ObjectCreatePayload payload;

  static Result<ItemUpdateObject> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemUpdateObject&) const = default;
};

// Ends with a u16; the padding after it is read only when the body goes on, since some
// servers end the message right after the sequence.
struct ItemDeleteObject {
  static constexpr std::uint32_t OPCODE = 0xF747;
  ObjectId id;
  std::uint16_t instance_sequence = 0;

  static Result<ItemDeleteObject> read(Reader& reader);
  // Always writes the padding.
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemDeleteObject&) const = default;
};

// id then state on the wire; the text form prints state first.
struct ItemSetState {
  static constexpr std::uint32_t OPCODE = 0xF74B;
  ObjectId id;
  std::uint32_t state = 0;
  PhysicsEventStamp timestamps;

  static Result<ItemSetState> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemSetState&) const = default;
};

// Ends with a u16 and optional padding, as ItemDeleteObject.
struct EffectsPlayerTeleport {
  static constexpr std::uint32_t OPCODE = 0xF751;
  std::uint16_t teleport_sequence = 0;

  static Result<EffectsPlayerTeleport> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const EffectsPlayerTeleport&) const = default;
};

struct CharacterServerSaysAttemptFailed {
  static constexpr std::uint32_t OPCODE = 0x00A0;
  ObjectId object;
  std::uint32_t reason = 0;

  // Whether the reason has a message of its own, so that no generic failure line is
  // added to the chat: 30, 43, 1007, 1086, 1130, 1230 and 1231.
  static bool suppresses_generic_text(std::uint32_t reason);

  static Result<CharacterServerSaysAttemptFailed> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const CharacterServerSaysAttemptFailed&) const = default;
};

struct LoginCreatePlayer {
  static constexpr std::uint32_t OPCODE = 0xF746;
  ObjectId player_id;

  static Result<LoginCreatePlayer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const LoginCreatePlayer&) const = default;
};

struct ItemObjDescEvent {
  static constexpr std::uint32_t OPCODE = 0xF625;
  ObjectId id;
  ObjDesc objdesc;
  PhysicsEventStamp timestamps;

  static Result<ItemObjDescEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemObjDescEvent&) const = default;
};

struct ItemParentEvent {
  static constexpr std::uint32_t OPCODE = 0xF749;
  ObjectId creature;
  ObjectId item;
  std::uint32_t location = 0;
  std::uint32_t placement_frame = 0;
  PhysicsEventStamp timestamps;

  static Result<ItemParentEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemParentEvent&) const = default;
};

struct InventoryPickupEvent {
  static constexpr std::uint32_t OPCODE = 0xF74A;
  ObjectId id;
  PhysicsEventStamp timestamps;

  static Result<InventoryPickupEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryPickupEvent&) const = default;
};

struct EffectsSoundEvent {
  static constexpr std::uint32_t OPCODE = 0xF750;
  ObjectId id;
  std::int32_t sound_type = 0;
  float volume = 0;

  static Result<EffectsSoundEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const EffectsSoundEvent&) const = default;
};

struct EffectsPlayScriptId {
  static constexpr std::uint32_t OPCODE = 0xF754;
  ObjectId id;
  std::uint32_t script_id = 0;

  static Result<EffectsPlayScriptId> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const EffectsPlayScriptId&) const = default;
};

struct EffectsPlayScriptType {
  static constexpr std::uint32_t OPCODE = 0xF755;
  ObjectId id;
  std::int32_t script_type = 0;
  float intensity = 0;

  static Result<EffectsPlayScriptType> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const EffectsPlayScriptType&) const = default;
};

struct ItemServerSaysContainId {
  static constexpr std::uint32_t OPCODE = 0x0022;
  ObjectId item;
  ObjectId container;
  std::uint32_t slot = 0;
  std::uint32_t container_properties = 0;

  static Result<ItemServerSaysContainId> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemServerSaysContainId&) const = default;
};

struct ItemWearItem {
  static constexpr std::uint32_t OPCODE = 0x0023;
  ObjectId item;
  std::uint32_t slot = 0;

  static Result<ItemWearItem> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemWearItem&) const = default;
};

struct ItemServerSaysRemove {
  static constexpr std::uint32_t OPCODE = 0x0024;
  ObjectId object;

  static Result<ItemServerSaysRemove> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemServerSaysRemove&) const = default;
};

struct ItemStopViewingObjectContents {
  static constexpr std::uint32_t OPCODE = 0x0052;
  ObjectId object;

  static Result<ItemStopViewingObjectContents> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemStopViewingObjectContents&) const = default;
};

struct ItemSetAppraiseInfo {
  static constexpr std::uint32_t OPCODE = 0x00C9;
  ObjectId object;
  AppraisalProfile profile;

  static Result<ItemSetAppraiseInfo> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemSetAppraiseInfo&) const = default;
};

struct ItemOnViewContents {
  static constexpr std::uint32_t OPCODE = 0x0196;
  ObjectId container;
  std::vector<ContentProfile> contents;

  static Result<ItemOnViewContents> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemOnViewContents&) const = default;
};

struct ItemServerSaysMoveItem {
  static constexpr std::uint32_t OPCODE = 0x019A;
  ObjectId item;

  static Result<ItemServerSaysMoveItem> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemServerSaysMoveItem&) const = default;
};

struct ItemUseDone {
  static constexpr std::uint32_t OPCODE = 0x01C7;
  std::uint32_t failure_type = 0;

  static Result<ItemUseDone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemUseDone&) const = default;
};

// `unknown` is kept and printed, not interpreted.
struct ItemAppraiseDone {
  static constexpr std::uint32_t OPCODE = 0x01CB;
  std::uint32_t unknown = 0;

  static Result<ItemAppraiseDone> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemAppraiseDone&) const = default;
};

struct ItemAppraise {
  static constexpr std::uint32_t OPCODE = 0x00C8;
  ObjectId target;

  static Result<ItemAppraise> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemAppraise&) const = default;
};

struct InventoryNoLongerViewingContents {
  static constexpr std::uint32_t OPCODE = 0x0195;
  ObjectId container;

  static Result<InventoryNoLongerViewingContents> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryNoLongerViewingContents&) const = default;
};

// The client asks for an object's visual description.
struct ObjectSendForceObjdesc {
  static constexpr std::uint32_t OPCODE = 0xF6EA;
  ObjectId id;

  static Result<ObjectSendForceObjdesc> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ObjectSendForceObjdesc&) const = default;
};

void write_form(std::string& out, const ObjectCreatePayload& value);
void write_form(std::string& out, const ItemCreateObject& value);
void write_form(std::string& out, const ItemUpdateObject& value);
void write_form(std::string& out, const ItemDeleteObject& value);
void write_form(std::string& out, const ItemSetState& value);
void write_form(std::string& out, const EffectsPlayerTeleport& value);
void write_form(std::string& out, const CharacterServerSaysAttemptFailed& value);
void write_form(std::string& out, const LoginCreatePlayer& value);
void write_form(std::string& out, const ItemObjDescEvent& value);
void write_form(std::string& out, const ItemParentEvent& value);
void write_form(std::string& out, const InventoryPickupEvent& value);
void write_form(std::string& out, const EffectsSoundEvent& value);
void write_form(std::string& out, const EffectsPlayScriptId& value);
void write_form(std::string& out, const EffectsPlayScriptType& value);
void write_form(std::string& out, const ItemServerSaysContainId& value);
void write_form(std::string& out, const ItemWearItem& value);
void write_form(std::string& out, const ItemServerSaysRemove& value);
void write_form(std::string& out, const ItemStopViewingObjectContents& value);
void write_form(std::string& out, const ItemSetAppraiseInfo& value);
void write_form(std::string& out, const ItemOnViewContents& value);
void write_form(std::string& out, const ItemServerSaysMoveItem& value);
void write_form(std::string& out, const ItemUseDone& value);
void write_form(std::string& out, const ItemAppraiseDone& value);
void write_form(std::string& out, const ItemAppraise& value);
void write_form(std::string& out, const InventoryNoLongerViewingContents& value);
void write_form(std::string& out, const ObjectSendForceObjdesc& value);

}  // namespace ostrel::protocol
