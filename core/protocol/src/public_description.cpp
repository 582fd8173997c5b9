#include <ostrel/protocol/public_description.hpp>

#include <ostrel/primitives/try.hpp>

#include <concepts>

namespace ostrel::protocol {

using primitives::RecordForm;
namespace wh = weenie_header;

namespace {

inline constexpr std::uint32_t kLongRestrictionForm = 0x10000;

template <class T>
Result<T> read_field(Reader& reader) {
  if constexpr (std::same_as<T, std::uint8_t>) {
    return reader.u8();
  } else if constexpr (std::same_as<T, std::uint16_t>) {
    return reader.u16();
  } else if constexpr (std::same_as<T, std::uint32_t>) {
    return reader.u32();
  } else if constexpr (std::same_as<T, float>) {
    return reader.f32();
  } else if constexpr (std::same_as<T, double>) {
    return reader.f64();
  } else if constexpr (std::same_as<T, std::string>) {
    return reader.pstring();
  } else if constexpr (std::same_as<T, ObjectId>) {
    auto raw = OSTREL_TRY(reader.u32());
    return ObjectId{raw};
  } else if constexpr (std::same_as<T, DataId>) {
    auto raw = OSTREL_TRY(reader.packed_data_id(kIconIdBase));
    return DataId{raw};
  } else {
    return T::read(reader);
  }
}

template <class T>
Result<void> read_if(Reader& reader, std::uint32_t flags, std::uint32_t bit,
                     std::optional<T>& target) {
  if ((flags & bit) == 0) {
    return {};
  }
  auto value = OSTREL_TRY(read_field<T>(reader));
  target = std::move(value);
  return {};
}

template <class T>
Result<void> write_if(Writer& writer, const std::optional<T>& value) {
  if (!value) {
    return {};
  }
  if constexpr (std::same_as<T, std::uint8_t>) {
    writer.u8(*value);
  } else if constexpr (std::same_as<T, std::uint16_t>) {
    writer.u16(*value);
  } else if constexpr (std::same_as<T, std::uint32_t>) {
    writer.u32(*value);
  } else if constexpr (std::same_as<T, float>) {
    writer.f32(*value);
  } else if constexpr (std::same_as<T, double>) {
    writer.f64(*value);
  } else if constexpr (std::same_as<T, std::string>) {
    return writer.pstring(*value);
  } else if constexpr (std::same_as<T, ObjectId>) {
    writer.u32(value->value);
  } else if constexpr (std::same_as<T, DataId>) {
    return writer.packed_data_id(kIconIdBase, value->value);
  } else {
    return value->write(writer);
  }
  return {};
}

Result<std::uint32_t> read_class_id(Reader& reader) {
  std::uint16_t high = 0;
  high = OSTREL_TRY(reader.u16());
  if ((high & 0x8000) == 0) {
    return high;
  }
  std::uint16_t low = 0;
  low = OSTREL_TRY(reader.u16());
  return (static_cast<std::uint32_t>(high & 0x7FFF) << 16) | low;
}

Result<void> write_class_id(Writer& writer, std::uint32_t wcid) {
  if (wcid > 0x7FFFFFFF) {
    return std::unexpected(MessageError::unencodable("public object-description class id",
                                                     "weenie class id exceeds 0x7FFFFFFF"));
  }
  if (wcid < 0x8000) {
    writer.u16(static_cast<std::uint16_t>(wcid));
  } else {
    writer.u16(static_cast<std::uint16_t>((wcid >> 16) | 0x8000));
    writer.u16(static_cast<std::uint16_t>(wcid & 0xFFFF));
  }
  return {};
}

}  // namespace

Result<RestrictionDb> RestrictionDb::read(Reader& reader) {
  RestrictionDb db;
  std::uint32_t first = 0;
  first = OSTREL_TRY(reader.u32());
  if (first < kLongRestrictionForm) {
    db.bitmask = first;
  } else {
    db.version = first;
    db.bitmask = OSTREL_TRY(reader.u32());
    db.monarch_iid.value = OSTREL_TRY(reader.u32());
  }
  db.table = OSTREL_TRY(reader.phash<ObjectId>([](Reader& r) { return r.u32(); }, 8));
  return db;
}

Result<void> RestrictionDb::write(Writer& writer) const {
  if (version == 0) {
    if (bitmask >= kLongRestrictionForm) {
      return std::unexpected(MessageError::unencodable(
          "restriction mask",
          "version 0 stores the bitmask in the version dword, so its high word must be zero"));
    }
    writer.u32(bitmask);
  } else {
    if (version < kLongRestrictionForm) {
      return std::unexpected(MessageError::unencodable(
          "restriction version",
          "a version from 1 to 0xFFFF would read back as the bitmask of a version-0 list"));
    }
    writer.u32(version);
    writer.u32(bitmask);
    writer.u32(monarch_iid.value);
  }
  return writer.phash(table, [](Writer& w, std::uint32_t v) { w.u32(v); });
}

Result<ContentProfile> ContentProfile::read(Reader& reader) {
  ContentProfile value;
  value.iid.value = OSTREL_TRY(reader.u32());
  value.container_properties = OSTREL_TRY(reader.u32());
  return value;
}

void ContentProfile::write(Writer& writer) const {
  writer.u32(iid.value);
  writer.u32(container_properties);
}

Result<InventoryPlacement> InventoryPlacement::read(Reader& reader) {
  InventoryPlacement value;
  value.iid.value = OSTREL_TRY(reader.u32());
  value.location = OSTREL_TRY(reader.u32());
  value.priority = OSTREL_TRY(reader.u32());
  return value;
}

void InventoryPlacement::write(Writer& writer) const {
  writer.u32(iid.value);
  writer.u32(location);
  writer.u32(priority);
}

Result<PublicWeenieDesc> PublicWeenieDesc::read(Reader& reader) {
  PublicWeenieDesc d;
  d.header = OSTREL_TRY(reader.u32());
  d.name = OSTREL_TRY(reader.pstring());
  d.wcid = OSTREL_TRY(read_class_id(reader));
  d.icon_id = OSTREL_TRY(read_field<DataId>(reader));
  d.obj_type = OSTREL_TRY(reader.u32());
  d.bitfield = OSTREL_TRY(reader.u32());
  OSTREL_TRY_VOID(reader.align4());
  std::uint32_t h2 = 0;
  if ((d.bitfield & kWeenieDescHasHeader2) != 0) {
    h2 = OSTREL_TRY(reader.u32());
    d.header2 = h2;
  }
  const std::uint32_t h = d.header;
  // Wire order, which is not the order of the bits. No padding between these fields: a
  // byte may be followed by a u16 on an odd offset.
  OSTREL_TRY_VOID(read_if(reader, h, wh::kPluralName, d.plural_name));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kItemsCapacity, d.items_capacity));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kContainersCapacity, d.containers_capacity));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kAmmoType, d.ammo_type));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kValue, d.value));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kUseability, d.useability));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kUseRadius, d.use_radius));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kTargetType, d.target_type));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kEffects, d.effects));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kCombatUse, d.combat_use));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kStructure, d.structure));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kMaxStructure, d.max_structure));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kStackSize, d.stack_size));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kMaxStackSize, d.max_stack_size));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kContainerId, d.container_id));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kWielderId, d.wielder_id));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kValidLocations, d.valid_locations));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kLocation, d.location));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kPriority, d.priority));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kBlipColor, d.blip_color));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kRadarEnum, d.radar_enum));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kPscript, d.pscript));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kWorkmanship, d.workmanship));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kBurden, d.burden));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kSpellId, d.spell_id));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kHouseOwner, d.house_owner_iid));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kRestrictions, d.restrictions));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kHookItemTypes, d.hook_item_types));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kMonarch, d.monarch));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kHookType, d.hook_type));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kIconOverlay, d.icon_overlay_id));
  OSTREL_TRY_VOID(read_if(reader, h2, wh::kIconUnderlay, d.icon_underlay_id));
  OSTREL_TRY_VOID(read_if(reader, h, wh::kMaterialType, d.material_type));
  OSTREL_TRY_VOID(read_if(reader, h2, wh::kCooldownId, d.cooldown_id));
  OSTREL_TRY_VOID(read_if(reader, h2, wh::kCooldownDuration, d.cooldown_duration));
  OSTREL_TRY_VOID(read_if(reader, h2, wh::kPetOwner, d.pet_owner));
  OSTREL_TRY_VOID(reader.align4());
  return d;
}

Result<void> PublicWeenieDesc::write(Writer& writer) const {
  writer.u32(header);
  OSTREL_TRY_VOID(writer.pstring(name));
  OSTREL_TRY_VOID(write_class_id(writer, wcid));
  OSTREL_TRY_VOID(writer.packed_data_id(kIconIdBase, icon_id.value));
  writer.u32(obj_type);
  writer.u32(bitfield);
  writer.align4();
  OSTREL_TRY_VOID(write_if(writer, header2));
  OSTREL_TRY_VOID(write_if(writer, plural_name));
  OSTREL_TRY_VOID(write_if(writer, items_capacity));
  OSTREL_TRY_VOID(write_if(writer, containers_capacity));
  OSTREL_TRY_VOID(write_if(writer, ammo_type));
  OSTREL_TRY_VOID(write_if(writer, value));
  OSTREL_TRY_VOID(write_if(writer, useability));
  OSTREL_TRY_VOID(write_if(writer, use_radius));
  OSTREL_TRY_VOID(write_if(writer, target_type));
  OSTREL_TRY_VOID(write_if(writer, effects));
  OSTREL_TRY_VOID(write_if(writer, combat_use));
  OSTREL_TRY_VOID(write_if(writer, structure));
  OSTREL_TRY_VOID(write_if(writer, max_structure));
  OSTREL_TRY_VOID(write_if(writer, stack_size));
  OSTREL_TRY_VOID(write_if(writer, max_stack_size));
  OSTREL_TRY_VOID(write_if(writer, container_id));
  OSTREL_TRY_VOID(write_if(writer, wielder_id));
  OSTREL_TRY_VOID(write_if(writer, valid_locations));
  OSTREL_TRY_VOID(write_if(writer, location));
  OSTREL_TRY_VOID(write_if(writer, priority));
  OSTREL_TRY_VOID(write_if(writer, blip_color));
  OSTREL_TRY_VOID(write_if(writer, radar_enum));
  OSTREL_TRY_VOID(write_if(writer, pscript));
  OSTREL_TRY_VOID(write_if(writer, workmanship));
  OSTREL_TRY_VOID(write_if(writer, burden));
  OSTREL_TRY_VOID(write_if(writer, spell_id));
  OSTREL_TRY_VOID(write_if(writer, house_owner_iid));
  OSTREL_TRY_VOID(write_if(writer, restrictions));
  OSTREL_TRY_VOID(write_if(writer, hook_item_types));
  OSTREL_TRY_VOID(write_if(writer, monarch));
  OSTREL_TRY_VOID(write_if(writer, hook_type));
  OSTREL_TRY_VOID(write_if(writer, icon_overlay_id));
  OSTREL_TRY_VOID(write_if(writer, icon_underlay_id));
  OSTREL_TRY_VOID(write_if(writer, material_type));
  OSTREL_TRY_VOID(write_if(writer, cooldown_id));
  OSTREL_TRY_VOID(write_if(writer, cooldown_duration));
  OSTREL_TRY_VOID(write_if(writer, pet_owner));
  writer.align4();
  return {};
}

void write_form(std::string& out, const RestrictionDb& value) {
  RecordForm(out, "RestrictionDb")
      .field("version", value.version)
      .field("bitmask", value.bitmask)
      .field("monarch_iid", value.monarch_iid)
      .field("table", value.table)
      .end();
}

void write_form(std::string& out, const ContentProfile& value) {
  RecordForm(out, "ContentProfile")
      .field("iid", value.iid)
      .field("container_properties", value.container_properties)
      .end();
}

void write_form(std::string& out, const InventoryPlacement& value) {
  RecordForm(out, "InventoryPlacement")
      .field("iid", value.iid)
      .field("location", value.location)
      .field("priority", value.priority)
      .end();
}

void write_form(std::string& out, const PublicWeenieDesc& d) {
  RecordForm(out, "PublicWeenieDesc")
      .field("header", d.header)
      .field("name", d.name)
      .field("wcid", d.wcid)
      .field("icon_id", d.icon_id)
      .field("obj_type", d.obj_type)
      .field("bitfield", d.bitfield)
      .field("header2", d.header2)
      .field("plural_name", d.plural_name)
      .field("items_capacity", d.items_capacity)
      .field("containers_capacity", d.containers_capacity)
      .field("ammo_type", d.ammo_type)
      .field("value", d.value)
      .field("useability", d.useability)
      .field("use_radius", d.use_radius)
      .field("target_type", d.target_type)
      .field("effects", d.effects)
      .field("combat_use", d.combat_use)
      .field("structure", d.structure)
      .field("max_structure", d.max_structure)
      .field("stack_size", d.stack_size)
      .field("max_stack_size", d.max_stack_size)
      .field("container_id", d.container_id)
      .field("wielder_id", d.wielder_id)
      .field("valid_locations", d.valid_locations)
      .field("location", d.location)
      .field("priority", d.priority)
      .field("blip_color", d.blip_color)
      .field("radar_enum", d.radar_enum)
      .field("pscript", d.pscript)
      .field("workmanship", d.workmanship)
      .field("burden", d.burden)
      .field("spell_id", d.spell_id)
      .field("house_owner_iid", d.house_owner_iid)
      .field("restrictions", d.restrictions)
      .field("hook_item_types", d.hook_item_types)
      .field("monarch", d.monarch)
      .field("hook_type", d.hook_type)
      .field("icon_overlay_id", d.icon_overlay_id)
      .field("icon_underlay_id", d.icon_underlay_id)
      .field("material_type", d.material_type)
      .field("cooldown_id", d.cooldown_id)
      .field("cooldown_duration", d.cooldown_duration)
      .field("pet_owner", d.pet_owner)
      .end();
}

}  // namespace ostrel::protocol
