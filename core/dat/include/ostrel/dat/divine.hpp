#pragma once

// Record kinds: every record of the portal-type containers has a kind that follows from its
// data id alone, by the id ranges the game allots each kind.

#include <ostrel/primitives/asset.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::dat {

// The kind of a record, numbered as the game numbers its record types. None (0) is no kind.
enum class DbType : std::uint32_t {
  None = 0,
  LandBlock = 1,
  Lbi = 2,
  Cell = 3,
  Lbo = 4,
  Instantiation = 5,
  GfxObj = 6,
  Setup = 7,
  Anim = 8,
  AnimationHook = 9,
  Palette = 10,
  SurfaceTexture = 11,
  RenderSurface = 12,
  Surface = 13,
  MTable = 14,
  Wave = 15,
  Environment = 16,
  ChatPoseTable = 17,
  ObjectHierarchy = 18,
  BadData = 19,
  TabooTable = 20,
  File2IdTable = 21,
  NameFilterTable = 22,
  MonitoredProperties = 23,
  PalSet = 24,
  Clothing = 25,
  DegradeInfo = 26,
  Scene = 27,
  Region = 28,
  Keymap = 29,
  RenderTexture = 30,
  RenderMaterial = 31,
  MaterialModifier = 32,
  MaterialInstance = 33,
  STable = 34,
  UiLayout = 35,
  EnumMapper = 36,
  StringTable = 37,
  DidMapper = 38,
  ActionMap = 39,
  DualDidMapper = 40,
  StringType = 41,
  ParticleEmitter = 42,
  PhysicsScript = 43,
  PhysicsScriptTable = 44,
  MasterProperty = 45,
  Font = 46,
  FontLocal = 47,
  StringState = 48,
  DbProperties = 49,
  RenderMesh = 67,
  WeenieDef = 0x10000001,
  CharGen = 0x10000002,
  Attribute2ndTable = 0x10000003,
  SkillTable = 0x10000004,
  SpellTable = 0x10000005,
  SpellComponentTable = 0x10000006,
  WTreasureSystem = 0x10000007,
  WCraftTable = 0x10000008,
  XpTable = 0x10000009,
  QuestDefDb = 0x1000000A,
  GameEventDb = 0x1000000B,
  QualityFilter = 0x1000000C,
  CombatTable = 0x1000000D,
  MutateFilter = 0x1000000E,
  ContractTable = 0x10000010,
};

// The kind's name ("GfxObj"); none for a number that names no kind (0 included).
std::optional<std::string_view> db_type_name(DbType type);
// A number as a kind, when it names one.
std::optional<DbType> db_type_from(std::uint32_t value);
// Prints the name; a number that names no kind prints as DbType(n).
void write_form(std::string& out, DbType type);

// The container family a record lives in.
enum class DatKind : std::uint8_t { Portal, Cell, Local };
void write_form(std::string& out, DatKind kind);

namespace divine {

// The kind of a portal-type id, or None.
DbType divine_type(primitives::DataId id);
// `divine_type`, and for a classic container the few ids only classic data give a kind.
DbType divine_type_in(primitives::ContainerEra era, primitives::DataId id);

}  // namespace divine

}  // namespace ostrel::dat
