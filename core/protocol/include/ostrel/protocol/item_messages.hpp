#pragma once

// Item and inventory messages: the client's requests to move, wield, drop, use, merge, split
// and give items, to ask an item's mana and to build a tinkering tool; the server's stack-size
// updates, mana answers and salvage outcomes.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::protocol {

using primitives::ObjectId;

struct SalvageResult {
  std::uint32_t material = 0;
  double workmanship = 0;
  std::int32_t units = 0;

  static Result<SalvageResult> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SalvageResult&) const = default;
};

struct InventoryPutItemInContainer {
  static constexpr std::uint32_t OPCODE = 0x0019;
  ObjectId item;
  ObjectId container;
  std::uint32_t slot = 0;

  static Result<InventoryPutItemInContainer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryPutItemInContainer&) const = default;
};

struct InventoryGetAndWieldItem {
  static constexpr std::uint32_t OPCODE = 0x001A;
  ObjectId item;
  std::uint32_t slot = 0;

  static Result<InventoryGetAndWieldItem> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryGetAndWieldItem&) const = default;
};

struct InventoryDropItem {
  static constexpr std::uint32_t OPCODE = 0x001B;
  ObjectId item;

  static Result<InventoryDropItem> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryDropItem&) const = default;
};

struct InventoryUseWithTargetEvent {
  static constexpr std::uint32_t OPCODE = 0x0035;
  ObjectId object;
  ObjectId target;

  static Result<InventoryUseWithTargetEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryUseWithTargetEvent&) const = default;
};

struct InventoryUseEvent {
  static constexpr std::uint32_t OPCODE = 0x0036;
  ObjectId object;

  static Result<InventoryUseEvent> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryUseEvent&) const = default;
};

struct InventoryStackableMerge {
  static constexpr std::uint32_t OPCODE = 0x0054;
  ObjectId merge_from;
  ObjectId merge_to;
  std::int32_t amount = 0;

  static Result<InventoryStackableMerge> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryStackableMerge&) const = default;
};

struct InventoryStackableSplitToContainer {
  static constexpr std::uint32_t OPCODE = 0x0055;
  ObjectId stack;
  ObjectId container;
  std::uint32_t slot = 0;
  std::int32_t amount = 0;

  static Result<InventoryStackableSplitToContainer> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryStackableSplitToContainer&) const = default;
};

struct InventoryStackableSplitTo3d {
  static constexpr std::uint32_t OPCODE = 0x0056;
  ObjectId stack;
  std::int32_t amount = 0;

  static Result<InventoryStackableSplitTo3d> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryStackableSplitTo3d&) const = default;
};

struct InventoryGiveObjectRequest {
  static constexpr std::uint32_t OPCODE = 0x00CD;
  ObjectId target;
  ObjectId item;
  std::uint32_t amount = 0;

  static Result<InventoryGiveObjectRequest> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryGiveObjectRequest&) const = default;
};

struct ItemUpdateStackSize {
  static constexpr std::uint32_t OPCODE = 0x0197;
  std::uint8_t sequence = 0;
  ObjectId item;
  std::uint32_t amount = 0;
  std::uint32_t new_value = 0;

  static Result<ItemUpdateStackSize> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemUpdateStackSize&) const = default;
};

struct InventoryStackableSplitToWield {
  static constexpr std::uint32_t OPCODE = 0x019B;
  ObjectId stack;
  std::uint32_t slot = 0;
  std::int32_t amount = 0;

  static Result<InventoryStackableSplitToWield> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryStackableSplitToWield&) const = default;
};

struct ItemQueryItemMana {
  static constexpr std::uint32_t OPCODE = 0x0263;
  ObjectId object;

  static Result<ItemQueryItemMana> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemQueryItemMana&) const = default;
};

struct ItemQueryItemManaResponse {
  static constexpr std::uint32_t OPCODE = 0x0264;
  ObjectId object;
  float mana = 0;
  std::uint32_t success = 0;

  static Result<ItemQueryItemManaResponse> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const ItemQueryItemManaResponse&) const = default;
};

struct InventoryCreateTinkeringTool {
  static constexpr std::uint32_t OPCODE = 0x027D;
  ObjectId tool;
  std::vector<ObjectId> items;

  static Result<InventoryCreateTinkeringTool> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const InventoryCreateTinkeringTool&) const = default;
};

struct SalvageResultMessage {
  static constexpr std::uint32_t OPCODE = 0x02B4;
  std::uint32_t skill_used = 0;
  std::vector<ObjectId> not_salvagable;
  std::vector<SalvageResult> results;
  std::int32_t aug_bonus = 0;

  static Result<SalvageResultMessage> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const SalvageResultMessage&) const = default;
};

void write_form(std::string& out, const SalvageResult& value);
void write_form(std::string& out, const InventoryPutItemInContainer& value);
void write_form(std::string& out, const InventoryGetAndWieldItem& value);
void write_form(std::string& out, const InventoryDropItem& value);
void write_form(std::string& out, const InventoryUseWithTargetEvent& value);
void write_form(std::string& out, const InventoryUseEvent& value);
void write_form(std::string& out, const InventoryStackableMerge& value);
void write_form(std::string& out, const InventoryStackableSplitToContainer& value);
void write_form(std::string& out, const InventoryStackableSplitTo3d& value);
void write_form(std::string& out, const InventoryGiveObjectRequest& value);
void write_form(std::string& out, const ItemUpdateStackSize& value);
void write_form(std::string& out, const InventoryStackableSplitToWield& value);
void write_form(std::string& out, const ItemQueryItemMana& value);
void write_form(std::string& out, const ItemQueryItemManaResponse& value);
void write_form(std::string& out, const InventoryCreateTinkeringTool& value);
void write_form(std::string& out, const SalvageResultMessage& value);

}  // namespace ostrel::protocol
