#pragma once

// PublicWeenieDesc: what every client may know of an object (name, class, icon, type and the
// optional facts players see), with the house access list, container content entries and
// inventory placements that other messages carry. The flags words are kept as received and
// written back as held; the writer emits the fields that are present.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/archive.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace ostrel::protocol {

using primitives::DataId;
using primitives::ObjectId;

inline constexpr std::uint32_t kIconIdBase = 0x06000000;
// Bit of PublicWeenieDesc::bitfield that announces header2.
inline constexpr std::uint32_t kWeenieDescHasHeader2 = 0x04000000;

// The bits of PublicWeenieDesc::header (weenie_header) and header2 (weenie_header2).
namespace weenie_header {
inline constexpr std::uint32_t kPluralName = 0x00000001;
inline constexpr std::uint32_t kItemsCapacity = 0x00000002;
inline constexpr std::uint32_t kContainersCapacity = 0x00000004;
inline constexpr std::uint32_t kValue = 0x00000008;
inline constexpr std::uint32_t kUseability = 0x00000010;
inline constexpr std::uint32_t kUseRadius = 0x00000020;
inline constexpr std::uint32_t kMonarch = 0x00000040;
inline constexpr std::uint32_t kEffects = 0x00000080;
inline constexpr std::uint32_t kAmmoType = 0x00000100;
inline constexpr std::uint32_t kCombatUse = 0x00000200;
inline constexpr std::uint32_t kStructure = 0x00000400;
inline constexpr std::uint32_t kMaxStructure = 0x00000800;
inline constexpr std::uint32_t kStackSize = 0x00001000;
inline constexpr std::uint32_t kMaxStackSize = 0x00002000;
inline constexpr std::uint32_t kContainerId = 0x00004000;
inline constexpr std::uint32_t kWielderId = 0x00008000;
inline constexpr std::uint32_t kValidLocations = 0x00010000;
inline constexpr std::uint32_t kLocation = 0x00020000;
inline constexpr std::uint32_t kPriority = 0x00040000;
inline constexpr std::uint32_t kTargetType = 0x00080000;
inline constexpr std::uint32_t kBlipColor = 0x00100000;
inline constexpr std::uint32_t kBurden = 0x00200000;
inline constexpr std::uint32_t kSpellId = 0x00400000;
inline constexpr std::uint32_t kRadarEnum = 0x00800000;
inline constexpr std::uint32_t kWorkmanship = 0x01000000;
inline constexpr std::uint32_t kHouseOwner = 0x02000000;
inline constexpr std::uint32_t kRestrictions = 0x04000000;
inline constexpr std::uint32_t kPscript = 0x08000000;
inline constexpr std::uint32_t kHookType = 0x10000000;
inline constexpr std::uint32_t kHookItemTypes = 0x20000000;
inline constexpr std::uint32_t kIconOverlay = 0x40000000;
inline constexpr std::uint32_t kMaterialType = 0x80000000;
// header2
inline constexpr std::uint32_t kIconUnderlay = 0x00000001;
inline constexpr std::uint32_t kCooldownId = 0x00000002;
inline constexpr std::uint32_t kCooldownDuration = 0x00000004;
inline constexpr std::uint32_t kPetOwner = 0x00000008;
}  // namespace weenie_header

// A house's access list. On the wire a first word below 0x10000 is the bitmask of a
// version-0 list (no monarch follows); 0x10000 or more is the version, followed by the
// bitmask and the monarch. The table always follows.
struct RestrictionDb {
  std::uint32_t version = 0;
  std::uint32_t bitmask = 0;
  ObjectId monarch_iid;
  PHash<ObjectId, std::uint32_t> table;

  static Result<RestrictionDb> read(Reader& reader);
  // A version from 1 to 0xFFFF has no wire form: its first word would read back as the
  // bitmask of a version-0 list, so it is refused rather than written as another record.
  Result<void> write(Writer& writer) const;

  bool operator==(const RestrictionDb&) const = default;
};

// One entry of a container's contents, 8 bytes.
struct ContentProfile {
  ObjectId iid;
  std::uint32_t container_properties = 0;

  static Result<ContentProfile> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const ContentProfile&) const = default;
};

// One inventory placement of the login description, 12 bytes.
struct InventoryPlacement {
  ObjectId iid;
  std::uint32_t location = 0;
  std::uint32_t priority = 0;

  static Result<InventoryPlacement> read(Reader& reader);
  void write(Writer& writer) const;

  bool operator==(const InventoryPlacement&) const = default;
};

struct PublicWeenieDesc {
  std::uint32_t header = 0;
  std::string name;
  // Travels as the packed class id: 2 bytes below 0x8000, else 4; at most 0x7FFFFFFF.
  std::uint32_t wcid = 0;
  DataId icon_id;
  std::uint32_t obj_type = 0;
  std::uint32_t bitfield = 0;
  std::optional<std::uint32_t> header2;
  std::optional<std::string> plural_name;
  std::optional<std::uint8_t> items_capacity;
  std::optional<std::uint8_t> containers_capacity;
  std::optional<std::uint16_t> ammo_type;
  std::optional<std::uint32_t> value;
  std::optional<std::uint32_t> useability;
  std::optional<float> use_radius;
  std::optional<std::uint32_t> target_type;
  std::optional<std::uint32_t> effects;
  std::optional<std::uint8_t> combat_use;
  std::optional<std::uint16_t> structure;
  std::optional<std::uint16_t> max_structure;
  std::optional<std::uint16_t> stack_size;
  std::optional<std::uint16_t> max_stack_size;
  std::optional<ObjectId> container_id;
  std::optional<ObjectId> wielder_id;
  std::optional<std::uint32_t> valid_locations;
  std::optional<std::uint32_t> location;
  std::optional<std::uint32_t> priority;
  std::optional<std::uint8_t> blip_color;
  std::optional<std::uint8_t> radar_enum;
  std::optional<std::uint16_t> pscript;
  std::optional<float> workmanship;
  std::optional<std::uint16_t> burden;
  std::optional<std::uint16_t> spell_id;
  std::optional<ObjectId> house_owner_iid;
  std::optional<RestrictionDb> restrictions;
  std::optional<std::uint32_t> hook_item_types;
  std::optional<ObjectId> monarch;
  std::optional<std::uint16_t> hook_type;
  std::optional<DataId> icon_overlay_id;
  std::optional<DataId> icon_underlay_id;
  std::optional<std::uint32_t> material_type;
  std::optional<std::uint32_t> cooldown_id;
  std::optional<double> cooldown_duration;
  std::optional<ObjectId> pet_owner;

  static Result<PublicWeenieDesc> read(Reader& reader);
  Result<void> write(Writer& writer) const;

  bool operator==(const PublicWeenieDesc&) const = default;
};

void write_form(std::string& out, const RestrictionDb& value);
void write_form(std::string& out, const ContentProfile& value);
void write_form(std::string& out, const InventoryPlacement& value);
void write_form(std::string& out, const PublicWeenieDesc& value);

}  // namespace ostrel::protocol
