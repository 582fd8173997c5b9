#include <ostrel/assets/hook.hpp>
#include <ostrel/assets/motion.hpp>

#include <ostrel/primitives/record_form.hpp>

#include "payload_builder.hpp"

#include <gtest/gtest.h>

namespace ostrel::assets {
namespace {

using test::expect_overrun;
using test::expect_trailing;
using test::id;
using test::Payload;

constexpr ContainerEra kClassic = ContainerEra::Classic;
constexpr ContainerEra kModern = ContainerEra::Modern;

AssetResult<AnimHook> decode_hook(const Payload& p, std::size_t* end = nullptr) {
  dat::Cursor cursor(p.bytes);
  auto hook = AnimHook::decode(cursor);
  if (end != nullptr) {
    *end = cursor.pos;
  }
  return hook;
}

TEST(AnimHook, EveryTypeReadsItsPayloadCase) {
  struct Case {
    std::uint32_t type;
    std::size_t case_index;
    std::size_t payload_bytes;
  };
  const Case cases[] = {
      {0, 0, 0},    {1, 1, 4},   {2, 2, 4},    {3, 3, 28},  {4, 0, 0},   {6, 5, 4},   {7, 6, 16},
      {8, 7, 12},   {9, 6, 16},  {10, 7, 12},  {11, 6, 16}, {12, 8, 8},  {13, 9, 40}, {14, 10, 4},
      {15, 10, 4},  {16, 11, 4}, {17, 0, 0},   {18, 12, 4}, {19, 13, 8}, {20, 7, 12}, {21, 14, 16},
      {22, 15, 12}, {23, 16, 8}, {24, 17, 12}, {25, 18, 4}, {26, 9, 40}};
  for (const Case& c : cases) {
    Payload p;
    p.u32(c.type).i32(1);
    if (c.type == 13 || c.type == 26) {
      p.u32(0x32000001).u32(2).identity_frame(1, 2, 3).u32(9);
    } else {
      for (std::size_t i = 0; i < c.payload_bytes / 4; ++i) {
        p.f32(static_cast<float>(i + 1));
      }
    }
    std::size_t end = 0;
    auto hook = decode_hook(p, &end);
    ASSERT_TRUE(hook.has_value()) << c.type << ": " << hook.error().message();
    EXPECT_EQ(hook->hook_type, c.type);
    EXPECT_EQ(hook->data.index(), c.case_index) << c.type;
    EXPECT_EQ(end, 8 + c.payload_bytes) << c.type;
    if (c.payload_bytes > 0) {
      expect_overrun(decode_hook(Payload{p.cut(p.size() - 1)}), 1);
    }
  }
}

TEST(AnimHook, PayloadFieldsLandInTheirRecords) {
  Payload attack;
  attack.u32(3).i32(0).u32(2).f32s({1, 2, 3, 4, 5, 6});
  auto cone = decode_hook(attack);
  ASSERT_TRUE(cone.has_value());
  EXPECT_EQ(std::get<records::hook::AttackCone>(cone->data),
            (records::hook::AttackCone{2, {1, 2}, {3, 4}, 5, 6}));
  Payload tweak;
  tweak.u32(21).i32(0).u32(0x0A000005).f32s({0.5F, 2, 0.75F});
  auto sound = decode_hook(tweak);
  ASSERT_TRUE(sound.has_value());
  EXPECT_EQ(std::get<records::hook::HookSoundTweaked>(sound->data),
            (records::hook::HookSoundTweaked{id(0x0A000005), 0.5F, 2, 0.75F}));
  // A particle offset whose rotation is not a unit quaternion gets the identity.
  Payload particle;
  particle.u32(13).i32(0).u32(0x32000001).u32(2).frame(1, 2, 3, 2, 0, 0, 0).u32(9);
  auto created = decode_hook(particle);
  ASSERT_TRUE(created.has_value());
  const auto& offset = std::get<records::hook::HookCreateParticle>(created->data).offset;
  EXPECT_EQ(offset, (primitives::Frame{{1, 2, 3}, {1, 0, 0, 0}}));
  EXPECT_EQ(primitives::to_form(*cone),
            "AnimHook { hook_type: 3, direction: 0, data: Attack(AttackCone { part_index: 2, "
            "left: [1.0, 2.0], right: [3.0, 4.0], radius: 5.0, height: 6.0 }) }");
}

TEST(AnimHook, ReplaceObjectUsesThePackedIdAndAligns) {
  Payload short_form;
  short_form.u32(5).i32(0).u8(3).u16(0x0123).zeros(1);
  std::size_t end = 0;
  auto hook = decode_hook(short_form, &end);
  ASSERT_TRUE(hook.has_value()) << hook.error().message();
  EXPECT_EQ(std::get<hook_data::ReplaceObject>(hook->data),
            (hook_data::ReplaceObject{3, id(0x01000123)}));
  EXPECT_EQ(end, 12U);
  Payload long_form;
  long_form.u32(5).i32(0).u8(3).u16(0x8001).u16(0x0002).zeros(3);
  hook = decode_hook(long_form, &end);
  ASSERT_TRUE(hook.has_value());
  EXPECT_EQ(std::get<hook_data::ReplaceObject>(hook->data).part_id, id(0x01010002));
  EXPECT_EQ(end, 16U);
  // The payload may end right after the id.
  hook = decode_hook(Payload{short_form.cut(11)}, &end);
  ASSERT_TRUE(hook.has_value());
  EXPECT_EQ(end, 11U);
}

TEST(AnimHook, TypesAbove26AreUnknownTags) {
  Payload p;
  p.u32(27).i32(0).u32(0);
  auto hook = decode_hook(p);
  ASSERT_FALSE(hook.has_value());
  EXPECT_EQ(hook.error().kind, AssetError::Kind::UnknownTag);
  EXPECT_EQ(hook.error().what, "animation hook");
  EXPECT_EQ(hook.error().value, 27U);
  EXPECT_EQ(hook.error().message(), "animation hook: unknown tag 0x1B");
  // The head must be whole before the type is judged.
  expect_overrun(decode_hook(Payload{p.cut(6)}), 2);
  Payload list;
  list.u32(2).u32(0).i32(0).u32(99).i32(0);
  dat::Cursor cursor(list.bytes);
  auto hooks = read_hooks(cursor);
  ASSERT_FALSE(hooks.has_value());
  EXPECT_EQ(hooks.error().value, 99U);
}

void motion_data(Payload& p, std::uint32_t key, std::uint8_t flags, int anims) {
  p.u32(key).u8(static_cast<std::uint8_t>(anims)).u8(0x20).u8(flags).zeros(1);
  for (int i = 0; i < anims; ++i) {
    p.u32(0x03000001 + i).i32(0).i32(-1).f32(30);
  }
  if ((flags & 1) != 0) {
    p.f32s({0, 4, 0});
  }
  if ((flags & 2) != 0) {
    p.f32s({0, 0, 1.5F});
  }
}

TEST(MotionData, FlagsAnnounceTheVectorsAndTheHeadAligns) {
  for (std::uint8_t flags : {0x0, 0x1, 0x2, 0x3}) {
    Payload p;
    motion_data(p, 0x41000003, flags, 1);
    dat::Cursor cursor(p.bytes);
    auto data = MotionData::decode(cursor);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->velocity.has_value(), (flags & 1) != 0);
    EXPECT_EQ(data->omega.has_value(), (flags & 2) != 0);
    EXPECT_EQ(data->bitfield, 0x20);
    EXPECT_EQ(data->anims[0].high_frame, -1);
    EXPECT_EQ(cursor.pos, p.size());
  }
  Payload none;
  motion_data(none, 1, 0, 0);
  dat::Cursor cursor(none.bytes);
  ASSERT_TRUE(MotionData::decode(cursor).has_value());
  EXPECT_EQ(cursor.pos, 8U);
}

Payload motion_table() {
  Payload p;
  p.u32(0x09000001).u32(0x8000003D);
  p.u32(2).u32(0x8000003D).u32(0x41000003).u32(0x8000003D).u32(0x41000004);
  p.u32(1);
  motion_data(p, 0x003D0003, 1, 2);
  p.u32(0);
  p.u32(2);
  p.u32(0x003D0003).u32(1);
  motion_data(p, 0x45000005, 0, 1);
  p.u32(0x003D0003).u32(0);
  return p;
}

TEST(MotionTable, LaterStyleDefaultsAndLinkGroupsWin) {
  const Payload p = motion_table();
  auto table = MotionTable::decode_payload_in(kClassic, id(0x09000001), p.bytes);
  ASSERT_TRUE(table.has_value()) << table.error().message();
  EXPECT_EQ(table->style_defaults.size(), 1U);
  EXPECT_EQ(table->style_defaults.at(0x8000003D), 0x41000004U);
  ASSERT_EQ(table->cycles.size(), 1U);
  EXPECT_EQ(table->cycles[0].anims.size(), 2U);
  EXPECT_TRUE(table->modifiers.empty());
  ASSERT_EQ(table->links.size(), 1U);
  EXPECT_TRUE(table->links.at(0x003D0003).empty());
  EXPECT_EQ(*table, *MotionTable::decode_payload_in(kModern, id(0x09000001), p.bytes));
  test::expect_prefixes_overrun<MotionTable>(kModern, id(0x09000001), p, p.size());
  expect_trailing(MotionTable::decode_payload(id(0x09000001), p.with_extra(4)), 4);
}

TEST(PhysicsScript, StepsAreTimedHooksAndTheEndAligns) {
  Payload empty;
  empty.u32(0x33000001).u32(0);
  auto none = PhysicsScript::decode_payload(id(0x33000001), empty.bytes);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->script_data.empty());

  Payload p;
  p.u32(0x33000002).u32(2);
  p.f64(0.5).u32(19).i32(0).u32(0x33000009).f32(1);
  p.f64(1.25).u32(5).i32(0).u8(1).u16(0x0010).zeros(1);
  auto script = PhysicsScript::decode_payload_in(kClassic, id(0x33000002), p.bytes);
  ASSERT_TRUE(script.has_value()) << script.error().message();
  ASSERT_EQ(script->script_data.size(), 2U);
  EXPECT_EQ(script->script_data[1].start_time, 1.25);
  EXPECT_EQ(std::get<records::hook::HookCallPes>(script->script_data[0].hook.data),
            (records::hook::HookCallPes{id(0x33000009), 1}));
  test::expect_prefixes_overrun<PhysicsScript>(kModern, id(0x33000002), p, p.size() - 1);

  Payload bad;
  bad.u32(0x33000002).u32(1).f64(0).u32(30).i32(0);
  auto refused = PhysicsScript::decode_payload(id(0x33000002), bad.bytes);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, AssetError::Kind::UnknownTag);
}

TEST(PhysicsScriptTable, FirstListOfATypeWins) {
  Payload p;
  p.u32(0x34000001).u32(2);
  p.u32(5).u32(1).f32(0.5F).u32(0x33000001);
  p.u32(5).u32(2).f32(1).u32(0x33000002).f32(2).u32(0x33000003);
  auto table = PhysicsScriptTable::decode_payload(id(0x34000001), p.bytes);
  ASSERT_TRUE(table.has_value());
  ASSERT_EQ(table->script_table.size(), 1U);
  EXPECT_EQ(table->script_table.at(5),
            (std::vector<records::ScriptAndMod>{{0.5F, id(0x33000001)}}));
  test::expect_prefixes_overrun<PhysicsScriptTable>(kClassic, id(0x34000001), p, p.size());
}

}  // namespace
}  // namespace ostrel::assets
