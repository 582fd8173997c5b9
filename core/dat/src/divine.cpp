#include <ostrel/dat/divine.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <array>
#include <utility>

namespace ostrel::dat {

namespace {

struct IdRange {
  std::uint32_t first;
  std::uint32_t last;
  DbType kind;
};

// One-of-a-kind tables at fixed ids (and the weenie range), tested first.
constexpr std::array<IdRange, 15> kSingles{{
    {0x00000001, 0x0000FFFF, DbType::WeenieDef},
    {0x0E000002, 0x0E000002, DbType::CharGen},
    {0x0E000003, 0x0E000003, DbType::Attribute2ndTable},
    {0x0E000004, 0x0E000004, DbType::SkillTable},
    {0x0E00000E, 0x0E00000E, DbType::SpellTable},
    {0x0E00000F, 0x0E00000F, DbType::SpellComponentTable},
    {0x0E000011, 0x0E000011, DbType::WTreasureSystem},
    {0x0E000019, 0x0E000019, DbType::WCraftTable},
    {0x0E000018, 0x0E000018, DbType::XpTable},
    {0x0E00001B, 0x0E00001B, DbType::QuestDefDb},
    {0x0E00001C, 0x0E00001C, DbType::GameEventDb},
    {0x0E010000, 0x0E01FFFF, DbType::QualityFilter},
    {0x30000000, 0x3000FFFF, DbType::CombatTable},
    {0x38000000, 0x3800FFFF, DbType::MutateFilter},
    {0x0E00001D, 0x0E00001D, DbType::ContractTable},
}};

// The id ranges of the record kinds; the first matching row wins (FontLocal and StringState
// begin alike, so StringState only takes 0x41000000 onwards).
constexpr std::array<IdRange, 44> kRanges{{
    {0x01000000, 0x0100FFFF, DbType::GfxObj},
    {0x02000000, 0x0200FFFF, DbType::Setup},
    {0x03000000, 0x0300FFFF, DbType::Anim},
    {0x04000000, 0x0400FFFF, DbType::Palette},
    {0x05000000, 0x05FFFFFF, DbType::SurfaceTexture},
    {0x06000000, 0x07FFFFFF, DbType::RenderSurface},
    {0x08000000, 0x0800FFFF, DbType::Surface},
    {0x09000000, 0x0900FFFF, DbType::MTable},
    {0x0A000000, 0x0A00FFFF, DbType::Wave},
    {0x0D000000, 0x0D00FFFF, DbType::Environment},
    {0x0E000007, 0x0E000007, DbType::ChatPoseTable},
    {0x0E00000D, 0x0E00000D, DbType::ObjectHierarchy},
    {0x0E00001A, 0x0E00001A, DbType::BadData},
    {0x0E00001E, 0x0E00001E, DbType::TabooTable},
    {0x0E00001F, 0x0E00001F, DbType::File2IdTable},
    {0x0E000020, 0x0E000020, DbType::NameFilterTable},
    {0x0E020000, 0x0E02FFFF, DbType::MonitoredProperties},
    {0x0F000000, 0x0F00FFFF, DbType::PalSet},
    {0x10000000, 0x1000FFFF, DbType::Clothing},
    {0x11000000, 0x1100FFFF, DbType::DegradeInfo},
    {0x12000000, 0x1200FFFF, DbType::Scene},
    {0x13000000, 0x1300FFFF, DbType::Region},
    {0x14000000, 0x1400FFFF, DbType::Keymap},
    {0x15000000, 0x15FFFFFF, DbType::RenderTexture},
    {0x16000000, 0x16FFFFFF, DbType::RenderMaterial},
    {0x17000000, 0x17FFFFFF, DbType::MaterialModifier},
    {0x18000000, 0x18FFFFFF, DbType::MaterialInstance},
    {0x19000000, 0x19FFFFFF, DbType::RenderMesh},
    {0x20000000, 0x2000FFFF, DbType::STable},
    {0x21000000, 0x21FFFFFF, DbType::UiLayout},
    {0x22000000, 0x22FFFFFF, DbType::EnumMapper},
    {0x23000000, 0x24FFFFFF, DbType::StringTable},
    {0x25000000, 0x25FFFFFF, DbType::DidMapper},
    {0x26000000, 0x2600FFFF, DbType::ActionMap},
    {0x27000000, 0x27FFFFFF, DbType::DualDidMapper},
    {0x31000000, 0x3100FFFF, DbType::StringType},
    {0x32000000, 0x3200FFFF, DbType::ParticleEmitter},
    {0x33000000, 0x3300FFFF, DbType::PhysicsScript},
    {0x34000000, 0x3400FFFF, DbType::PhysicsScriptTable},
    {0x39000000, 0x39FFFFFF, DbType::MasterProperty},
    {0x40000000, 0x40000FFF, DbType::Font},
    {0x40001000, 0x40FFFFFF, DbType::FontLocal},
    {0x40001000, 0x41FFFFFF, DbType::StringState},
    {0x78000000, 0x7FFFFFFF, DbType::DbProperties},
}};

constexpr std::array<IdRange, 3> kClassicOnly{{
    {0x0E000010, 0x0E000010, DbType::QualityFilter},
    {0x0E000017, 0x0E000017, DbType::QualityFilter},
    {0x130F0000, 0x130FFFFF, DbType::Region},
}};

template <std::size_t N>
DbType first_match(const std::array<IdRange, N>& rows, std::uint32_t id) {
  for (const auto& row : rows) {
    if (row.first <= id && id <= row.last) {
      return row.kind;
    }
  }
  return DbType::None;
}

constexpr std::pair<DbType, std::string_view> kNames[] = {
    {DbType::LandBlock, "LandBlock"},
    {DbType::Lbi, "Lbi"},
    {DbType::Cell, "Cell"},
    {DbType::Lbo, "Lbo"},
    {DbType::Instantiation, "Instantiation"},
    {DbType::GfxObj, "GfxObj"},
    {DbType::Setup, "Setup"},
    {DbType::Anim, "Anim"},
    {DbType::AnimationHook, "AnimationHook"},
    {DbType::Palette, "Palette"},
    {DbType::SurfaceTexture, "SurfaceTexture"},
    {DbType::RenderSurface, "RenderSurface"},
    {DbType::Surface, "Surface"},
    {DbType::MTable, "MTable"},
    {DbType::Wave, "Wave"},
    {DbType::Environment, "Environment"},
    {DbType::ChatPoseTable, "ChatPoseTable"},
    {DbType::ObjectHierarchy, "ObjectHierarchy"},
    {DbType::BadData, "BadData"},
    {DbType::TabooTable, "TabooTable"},
    {DbType::File2IdTable, "File2IdTable"},
    {DbType::NameFilterTable, "NameFilterTable"},
    {DbType::MonitoredProperties, "MonitoredProperties"},
    {DbType::PalSet, "PalSet"},
    {DbType::Clothing, "Clothing"},
    {DbType::DegradeInfo, "DegradeInfo"},
    {DbType::Scene, "Scene"},
    {DbType::Region, "Region"},
    {DbType::Keymap, "Keymap"},
    {DbType::RenderTexture, "RenderTexture"},
    {DbType::RenderMaterial, "RenderMaterial"},
    {DbType::MaterialModifier, "MaterialModifier"},
    {DbType::MaterialInstance, "MaterialInstance"},
    {DbType::STable, "STable"},
    {DbType::UiLayout, "UiLayout"},
    {DbType::EnumMapper, "EnumMapper"},
    {DbType::StringTable, "StringTable"},
    {DbType::DidMapper, "DidMapper"},
    {DbType::ActionMap, "ActionMap"},
    {DbType::DualDidMapper, "DualDidMapper"},
    {DbType::StringType, "StringType"},
    {DbType::ParticleEmitter, "ParticleEmitter"},
    {DbType::PhysicsScript, "PhysicsScript"},
    {DbType::PhysicsScriptTable, "PhysicsScriptTable"},
    {DbType::MasterProperty, "MasterProperty"},
    {DbType::Font, "Font"},
    {DbType::FontLocal, "FontLocal"},
    {DbType::StringState, "StringState"},
    {DbType::DbProperties, "DbProperties"},
    {DbType::RenderMesh, "RenderMesh"},
    {DbType::WeenieDef, "WeenieDef"},
    {DbType::CharGen, "CharGen"},
    {DbType::Attribute2ndTable, "Attribute2ndTable"},
    {DbType::SkillTable, "SkillTable"},
    {DbType::SpellTable, "SpellTable"},
    {DbType::SpellComponentTable, "SpellComponentTable"},
    {DbType::WTreasureSystem, "WTreasureSystem"},
    {DbType::WCraftTable, "WCraftTable"},
    {DbType::XpTable, "XpTable"},
    {DbType::QuestDefDb, "QuestDefDb"},
    {DbType::GameEventDb, "GameEventDb"},
    {DbType::QualityFilter, "QualityFilter"},
    {DbType::CombatTable, "CombatTable"},
    {DbType::MutateFilter, "MutateFilter"},
    {DbType::ContractTable, "ContractTable"},
};

}  // namespace

std::optional<std::string_view> db_type_name(DbType type) {
  for (const auto& [kind, name] : kNames) {
    if (kind == type) {
      return name;
    }
  }
  return std::nullopt;
}

std::optional<DbType> db_type_from(std::uint32_t value) {
  const auto type = static_cast<DbType>(value);
  if (db_type_name(type)) {
    return type;
  }
  return std::nullopt;
}

void write_form(std::string& out, DbType type) {
  if (auto name = db_type_name(type)) {
    out += *name;
    return;
  }
  primitives::write_wrapped(out, "DbType", static_cast<std::uint32_t>(type));
}

void write_form(std::string& out, DatKind kind) {
  switch (kind) {
    case DatKind::Portal:
      out += "Portal";
      return;
    case DatKind::Cell:
      out += "Cell";
      return;
    case DatKind::Local:
      out += "Local";
      return;
  }
}

namespace divine {

DbType divine_type(primitives::DataId id) {
  if (id.value == 0) {
    return DbType::None;
  }
  if (auto single = first_match(kSingles, id.value); single != DbType::None) {
    return single;
  }
  return first_match(kRanges, id.value);
}

DbType divine_type_in(primitives::ContainerEra era, primitives::DataId id) {
  const DbType kind = divine_type(id);
  if (kind == DbType::None && era == primitives::ContainerEra::Classic) {
    return first_match(kClassicOnly, id.value);
  }
  return kind;
}

}  // namespace divine

}  // namespace ostrel::dat
