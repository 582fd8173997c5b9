#include <ostrel/rules/pwd_mirror.hpp>

#include <array>

namespace ostrel::rules {

namespace {

struct Row {
  QualityKind kind;
  std::uint32_t property;
  MirrorField field;
};

constexpr std::array<Row, 35> kRows{{
    {QualityKind::Int, 1, {0}},
    {QualityKind::Int, 4, {1}},
    {QualityKind::Int, 6, {2}},
    {QualityKind::Int, 7, {3}},
    {QualityKind::Int, 9, {4}},
    {QualityKind::Int, 10, {5}},
    {QualityKind::Int, 11, {6}},
    {QualityKind::Int, 12, {7}},
    {QualityKind::Int, 16, {8}},
    {QualityKind::Int, 18, {9}},
    {QualityKind::Int, 19, {10}},
    {QualityKind::Int, 50, {11}},
    {QualityKind::Int, 51, {12}},
    {QualityKind::Int, 91, {13}},
    {QualityKind::Int, 92, {14}},
    {QualityKind::Int, 95, {15}},
    {QualityKind::Int, 133, {16}},
    {QualityKind::Int, 134, {17}},
    {QualityKind::Int, 151, {18}},
    {QualityKind::Int, 152, {19}},
    {QualityKind::DataId, 8, {20}},
    {QualityKind::DataId, 44, {21}},
    {QualityKind::DataId, 50, {22}},
    {QualityKind::DataId, 52, {23}},
    {QualityKind::InstanceId, 2, {24}},
    {QualityKind::InstanceId, 3, {25}},
    {QualityKind::InstanceId, 26, {26}},
    {QualityKind::InstanceId, 32, {27}},
    {QualityKind::InstanceId, 44, {28}},
    {QualityKind::Bool, 1, {29, 0x4, false}},
    {QualityKind::Bool, 3, {29, 0x1, true}},
    {QualityKind::Bool, 22, {29, 0x2, false}},
    {QualityKind::Bool, 24, {29, 0x80, false}},
    {QualityKind::Bool, 25, {29, 0x400000, false}},
    {QualityKind::Bool, 26, {29, 0x40, false}},
}};

constexpr std::uint32_t kPlayerKiller = 0x20;
constexpr std::uint32_t kFreePkStatus = 0x200000;
constexpr std::uint32_t kPkLiteStatus = 0x2000000;

QualityKind expected_kind(std::uint8_t tag) {
  if (tag <= 19) {
    return QualityKind::Int;
  }
  if (tag <= 23) {
    return QualityKind::DataId;
  }
  if (tag <= 28) {
    return QualityKind::InstanceId;
  }
  return QualityKind::Bool;
}

std::uint8_t low8(std::uint32_t v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}
std::uint16_t low16(std::uint32_t v) {
  return static_cast<std::uint16_t>(v & 0xFFFF);
}

}  // namespace

MirrorField pwd_mirror_field(QualityKind kind, std::uint32_t property) {
  for (const Row& row : kRows) {
    if (row.kind == kind && row.property == property) {
      return row.field;
    }
  }
  return MirrorField{};
}

bool apply_pwd_field(protocol::PublicWeenieDesc& d, MirrorField field, const MirrorValue& value) {
  if (field.tag > 29 || value.kind != expected_kind(field.tag)) {
    return false;
  }
  const std::uint32_t v = value.number;
  switch (field.tag) {
    case 0:
      d.obj_type = v;
      break;
    case 1:
      d.priority = v;
      break;
    case 2:
      d.items_capacity = low8(v);
      break;
    case 3:
      d.containers_capacity = low8(v);
      break;
    case 4:
      d.valid_locations = v;
      break;
    case 5:
      d.location = v;
      break;
    case 6:
      d.max_stack_size = low16(v);
      break;
    case 7:
      d.stack_size = low16(v);
      break;
    case 8:
      d.useability = v;
      break;
    case 9:
      d.effects = v;
      break;
    case 10:
      d.value = v;
      break;
    case 11:
      d.ammo_type = low16(v);
      break;
    case 12:
      d.combat_use = low8(v);
      break;
    case 13:
      d.max_structure = low16(v);
      break;
    case 14:
      d.structure = low16(v);
      break;
    case 15:
      d.blip_color = low8(v);
      break;
    case 16:
      d.radar_enum = low8(v);
      break;
    case 17:
      d.bitfield &= ~(kPlayerKiller | kFreePkStatus | kPkLiteStatus);
      if (v == 4) {
        d.bitfield |= kPlayerKiller;
      } else if (v == 32) {
        d.bitfield |= kFreePkStatus;
      } else if (v == 64) {
        d.bitfield |= kPkLiteStatus;
      }
      break;
    case 18:
      d.hook_type = low16(v);
      break;
    case 19:
      d.hook_item_types = v;
      break;
    case 20:
      d.icon_id = primitives::DataId{v};
      break;
    case 21:
      d.pscript = low16(v);
      break;
    case 22:
      d.icon_overlay_id = primitives::DataId{v};
      break;
    case 23:
      d.icon_underlay_id = primitives::DataId{v};
      break;
    case 24:
      d.container_id = primitives::ObjectId{v};
      break;
    case 25:
      d.wielder_id = primitives::ObjectId{v};
      break;
    case 26:
      d.monarch = primitives::ObjectId{v};
      break;
    case 27:
      d.house_owner_iid = primitives::ObjectId{v};
      break;
    case 28:
      d.pet_owner = primitives::ObjectId{v};
      break;
    default:
      if (value.flag != field.inverted) {
        d.bitfield |= field.bit;
      } else {
        d.bitfield &= ~field.bit;
      }
      break;
  }
  return true;
}

}  // namespace ostrel::rules
