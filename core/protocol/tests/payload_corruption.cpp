// Every payload record read over a valid fixture with one byte corrupted at every position:
// the read answers a record or an error value (the sanitizers catch any bad access), and a
// record it answers is stable: writing it, reading that back and writing again gives the
// same bytes.

#include <ostrel/protocol/appraisal.hpp>
#include <ostrel/protocol/enchantments.hpp>
#include <ostrel/protocol/motion.hpp>
#include <ostrel/protocol/object_description.hpp>
#include <ostrel/protocol/physics_description.hpp>
#include <ostrel/protocol/properties.hpp>
#include <ostrel/protocol/public_description.hpp>
#include <ostrel/protocol/qualities.hpp>

#include "payload_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace ostrel::protocol {
namespace {

using namespace fixtures;

template <Record T>
void sweep_corruptions(const T& sample, std::size_t base) {
  auto written = write_at(sample, base);
  ASSERT_TRUE(written) << written.error().message();
  const Bytes clean = *written;
  ASSERT_TRUE(read_at<T>(clean, base));
  for (std::size_t at = 0; at < clean.size(); ++at) {
    for (std::uint8_t replacement : {0x00, 0xFF, 0x80, 0x7F, 0x01}) {
      Bytes bytes = clean;
      bytes[at] = replacement;
      auto first = read_at<T>(bytes, base);
      if (!first) {
        continue;
      }
      auto once = write_at(*first, base);
      if (!once) {
        continue;
      }
      auto second = read_at<T>(*once, base);
      ASSERT_TRUE(second) << "byte " << at
                          << ": a written record does not read back: " << second.error().message();
      auto twice = write_at(*second, base);
      ASSERT_TRUE(twice);
      ASSERT_EQ(*once, *twice) << "byte " << at << " set to " << int(replacement);
    }
  }
}

Enchantment sample_enchantment(std::uint32_t category_word) {
  Enchantment e;
  e.id = 0x1002A;
  e.category_word = category_word;
  e.duration = 900;
  e.caster = ObjectId{0x50000001};
  e.smod = StatMod{0x8000, 6, 10};
  if (category_word > 0xFFFF) {
    e.spell_set_id = 3;
  }
  return e;
}

TEST(PayloadCorruption, DescriptionsStayStable) {
  ObjDesc obj{DataId{0x04001234},
              {{DataId{0x04000010}, 8, 2}},
              {{3, DataId{0x05000100}, DataId{0x05123456}}},
              {{9, DataId{0x01004000}}}};
  sweep_corruptions(obj, 4);

  PhysicsDesc physics;
  physics.bitfield = 0x0007FBFF & ~physics_bits::kAnimationFrame;
  physics.movement = std::pair{hex_bytes("AA BB CC"), 7u};
  physics.position = PositionWire{0xA9B40022, Frame{}};
  physics.mtable_id = 1;
  physics.stable_id = 2;
  physics.phstable_id = 3;
  physics.setup_id = 4;
  physics.parent = std::pair{ObjectId{5}, 6u};
  physics.children = std::vector<ChildLink>{{ObjectId{7}, 8}};
  physics.object_scale = 1;
  physics.friction = 0.5F;
  physics.elasticity = 0.25F;
  physics.translucency = 0;
  physics.velocity = Vec3{1, 2, 3};
  physics.acceleration = Vec3{};
  physics.omega = Vec3{};
  physics.default_script = 9;
  physics.default_script_intensity = 1;
  sweep_corruptions(physics, 4);

  PublicWeenieDesc weenie;
  weenie.header = weenie_header::kPluralName | weenie_header::kItemsCapacity |
                  weenie_header::kAmmoType | weenie_header::kRestrictions |
                  weenie_header::kIconOverlay;
  weenie.name = "Rat";
  weenie.wcid = 0x12345;
  weenie.icon_id = DataId{0x06001234};
  weenie.bitfield = kWeenieDescHasHeader2;
  weenie.header2 = weenie_header::kCooldownDuration;
  weenie.plural_name = "Rats";
  weenie.items_capacity = 1;
  weenie.ammo_type = 2;
  weenie.restrictions = RestrictionDb{0x10000, 3, ObjectId{4}, {3, {{ObjectId{5}, 6}}}};
  weenie.icon_overlay_id = DataId{0x06000001};
  weenie.cooldown_duration = 1.5;
  sweep_corruptions(weenie, 4);
}

TEST(PayloadCorruption, QualitiesAndAppraisalStayStable) {
  KcQualities q;
  q.base.flags = 0xB1;  // ints, int64s, strings, positions
  q.base.tables.ints = PackedHash<std::uint32_t, std::int32_t>{8, {{1, 2}}};
  q.base.tables.int64s = PackedHash<std::uint32_t, std::int64_t>{8, {{3, 4}}};
  q.base.tables.strings = PackedHash<std::uint32_t, std::string>{8, {{5, "abc"}}};
  q.base.tables.positions = PackedHash<std::uint32_t, PositionWire>{8, {{6, PositionWire{}}}};
  q.flags = 0x32B;
  q.attribute_cache = AttributeCache{
      0x41, Attribute{1, 2, 3}, {}, {}, {}, {}, {}, SecondaryAttribute{Attribute{4, 5, 6}, 7}, {},
      {}};
  q.skills = PackedHash<std::uint32_t, Skill>{4, {{6, Skill{}}}};
  q.spell_book = PackedHash<std::uint32_t, SpellBookPage>{4, {{0x2A, SpellBookPage{0.5F, {}}}}};
  q.enchantments = EnchantmentRegistry{
      0x5, std::vector{sample_enchantment(0x1002A)}, {}, {}, sample_enchantment(0x2A)};
  q.event_filter = std::vector<std::uint32_t>{1, 2};
  q.creation_profiles = std::vector{CreationProfile{1, 2, 0.5F, 3, 4, 5}};
  sweep_corruptions(q, 4);

  AppraisalProfile p;
  p.flags = 0x7FFF;
  p.success_flag = 1;
  p.tables.ints = PackedHash<std::uint32_t, std::int32_t>{4, {{1, 2}}};
  p.tables.floats = PackedHash<std::uint32_t, double>{4, {{3, 0.5}}};
  p.tables.int64s = PackedHash<std::uint32_t, std::int64_t>{4, {}};
  p.tables.bools = PackedHash<std::uint32_t, std::int32_t>{4, {}};
  p.tables.strings = PackedHash<std::uint32_t, std::string>{4, {{4, "x"}}};
  p.tables.dids = PackedHash<std::uint32_t, DataId>{4, {}};
  p.spell_book = std::vector<std::uint32_t>{1};
  p.armor_profile = ArmorProfile{};
  p.creature_profile = CreatureAppraisalProfile{0x9, 1, 2, std::array<std::uint32_t, 10>{}, 3};
  p.weapon_profile = WeaponProfile{};
  p.hook_profile = HookAppraisalProfile{};
  p.armor_enchantment = 1;
  p.weapon_enchantment = 2;
  p.resist_enchantment = 3;
  p.base_armor = std::array<std::uint32_t, 9>{};
  sweep_corruptions(p, 0);
}

TEST(PayloadCorruption, MotionAndPropertiesStayStable) {
  MovementBuffer buffer;
  buffer.movement_timestamp = 5;
  buffer.body.style = 0x3D;
  buffer.body.option_flags = kStickToObject;
  buffer.body.interpreted = InterpretedMotionState{};
  buffer.body.interpreted->current_style = 0x3D;
  buffer.body.interpreted->turn_speed = 1.5F;
  buffer.body.interpreted->actions = {MotionAction{1, 2, 3}};
  buffer.body.sticky_object = ObjectId{0x50000001};
  sweep_corruptions(buffer, 16);

  RawMotionState raw;
  raw.forward_command = 0x45000005;
  raw.turn_speed = 0.5F;
  raw.actions = {MotionAction{1, 2, 3}, MotionAction{4, 5, 6}};
  sweep_corruptions(raw, 12);

  PackObjPropertyCollection archive;
  archive.version = 2;
  archive.properties.bucket_index = 3;
  PropertyCollection inner;
  inner.entries.push_back({1, BaseProperty{0x3, BasePropertyValue{PropertyKind::Bool, true}}});
  StringInfo info;
  info.over = 1;
  info.literal = "hi";
  info.adder = std::array<std::string, 3>{"a", "b", "c"};
  archive.properties.entries = {
      {0x100, BaseProperty{0x17, BasePropertyValue{PropertyKind::StringInfo, info}}},
      {0x101, BaseProperty{0x2F, BasePropertyValue{PropertyKind::Struct, inner}}},
      {0x102,
       BaseProperty{0x1A,
                    BasePropertyValue{PropertyKind::Array,
                                      std::vector<BaseProperty>{BaseProperty{
                                          0x10, BasePropertyValue{PropertyKind::Float, 1.0F}}}}}},
      {0x103, BaseProperty{}},
  };
  sweep_corruptions(archive, 4);
}

}  // namespace
}  // namespace ostrel::protocol
