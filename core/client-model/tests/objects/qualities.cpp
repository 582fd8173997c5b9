#include <ostrel/client-model/objects/qualities.hpp>

#include <gtest/gtest.h>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/quality_messages.hpp>
#include <ostrel/rules/inquiries.hpp>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

namespace sv = stat_value;
using primitives::to_form;

// The body of a message after its opcode, as the session hands it over.
template <class Msg>
std::vector<std::uint8_t> body_of(const Msg& message) {
  protocol::Writer writer(4);
  EXPECT_TRUE(message.write(writer).has_value());
  return std::move(writer).finish();
}

StatKey key(StatKind kind, std::uint32_t id) {
  return StatKey::of(kind, id);
}

protocol::Attribute attr(std::uint32_t ranks, std::uint32_t init) {
  return protocol::Attribute{ranks, init, 0};
}

// A character whose health maximum comes out at endurance / 2 + the bought ranks.
struct VitalFixture {
  Qualities q;
  assets::Attribute2ndTable formulas;

  VitalFixture() {
    formulas.health = assets::SkillFormula{0, 1, 0, 2, 2, 0};
    formulas.stamina = assets::SkillFormula{0, 1, 0, 1, 2, 0};
    formulas.mana = assets::SkillFormula{0, 1, 0, 1, 6, 0};
    q.set(2, sv::Attribute{attr(0, 100)});                                      // endurance
    q.set(1, sv::Attribute2nd{protocol::SecondaryAttribute{attr(10, 0), 30}});  // health
  }
};

TEST(QualitiesGate, SequencesWrapAtHalfTheRange) {
  struct Case {
    std::uint8_t stored, incoming;
    bool accepted;
  };
  const Case cases[] = {
      {10, 10, true},  {10, 9, false},  {10, 11, true}, {250, 3, true},
      {3, 250, false}, {0, 128, false}, {128, 0, true}, {0, 127, true},
  };
  for (const Case& c : cases) {
    PropertySequenceGate gate;
    const StatKey k = key(StatKind::Int, 5);
    ASSERT_TRUE(gate.update(k, c.stored));
    EXPECT_EQ(gate.update(k, c.incoming), c.accepted) << int(c.stored) << " " << int(c.incoming);
    EXPECT_EQ(gate.stamps.at(k), c.accepted ? c.incoming : c.stored);
    EXPECT_EQ(gate.rejected, c.accepted ? 0U : 1U);
  }
}

TEST(QualitiesGate, KeysAreGatedApart) {
  PropertySequenceGate gate;
  EXPECT_TRUE(gate.update(key(StatKind::Int, 1), 50));
  EXPECT_TRUE(gate.update(key(StatKind::Float, 1), 3));
  EXPECT_FALSE(gate.update(key(StatKind::Int, 1), 49));
  EXPECT_TRUE(gate.update(key(StatKind::Float, 1), 4));
}

TEST(QualitiesStore, KindOutsideTheTableReadsAsInt) {
  Qualities q;
  ASSERT_TRUE(q.set(7, sv::Int{42}));
  EXPECT_EQ(q.get(StatKey{0x00000007}), StatValue{sv::Int{42}});
  EXPECT_EQ(q.get(StatKey{0x000F0007}), StatValue{sv::Int{42}});
  EXPECT_EQ(q.get(StatKey{0xFFFF0007}), StatValue{sv::Int{42}});
  EXPECT_EQ(q.get(key(StatKind::Unused11, 7)), std::nullopt);
}

TEST(QualitiesStore, SetAndGetEveryPlainKind) {
  Qualities q;
  const protocol::PositionWire where{0xA9B40022, {}};
  const std::pair<StatKey, StatValue> cases[] = {
      {key(StatKind::Int, 3), sv::Int{-5}},
      {key(StatKind::Int64, 1), sv::Int64{1LL << 40}},
      {key(StatKind::Bool, 9), sv::Bool{true}},
      {key(StatKind::Float, 2), sv::Float{0.25}},
      {key(StatKind::String, 1), sv::Str{"Ostrel"}},
      {key(StatKind::DataId, 4), sv::Did{DataId{0x06001234}}},
      {key(StatKind::InstanceId, 26), sv::Iid{ObjectId{0x50000001}}},
      {key(StatKind::Position, 14), sv::Position{where}},
      {key(StatKind::Skill, 24), sv::Skill{protocol::Skill{5, 0, 2, 100, 10, 0, 0}}},
  };
  for (const auto& [k, v] : cases) {
    EXPECT_TRUE(q.set(k.id(), v)) << to_form(v);
  }
  for (const auto& [k, v] : cases) {
    EXPECT_EQ(q.get(k), v) << to_form(k);
  }
  // Nothing leaks across kinds: the Int table holds id 3 only.
  EXPECT_EQ(q.get(key(StatKind::Int, 9)), std::nullopt);
  EXPECT_EQ(q.ints->size(), 1U);
}

TEST(QualitiesStore, LevelChangesNeedTheRecord) {
  Qualities q;
  EXPECT_FALSE(q.set(24, sv::SkillLevel{3}));
  EXPECT_FALSE(q.set(24, sv::SkillAdvancementClass{2}));
  EXPECT_FALSE(q.set(1, sv::AttributeLevel{3}));
  EXPECT_FALSE(q.set(2, sv::Attribute2ndLevel{3}));
  EXPECT_EQ(q.skills, std::nullopt);
  EXPECT_EQ(q.attributes, std::nullopt);

  ASSERT_TRUE(q.set(24, sv::Skill{protocol::Skill{}}));
  EXPECT_TRUE(q.set(24, sv::SkillLevel{70000}));
  EXPECT_EQ(q.skill_record(24)->level_from_pp, 65535);
  EXPECT_TRUE(q.set(24, sv::SkillAdvancementClass{3}));
  EXPECT_EQ(q.skill(24)->sac, 3U);
}

TEST(QualitiesStore, AttributesKeepThePresenceMask) {
  Qualities q;
  // An id outside 1 to 6 fails but leaves the cache it created.
  EXPECT_FALSE(q.set(7, sv::Attribute{attr(1, 1)}));
  ASSERT_TRUE(q.attributes.has_value());
  EXPECT_EQ(q.attributes->flags, 0U);

  EXPECT_TRUE(q.set(3, sv::Attribute{protocol::Attribute{4, 50, 900}}));
  EXPECT_TRUE(q.set(3, sv::AttributeLevel{9}));
  EXPECT_EQ(q.attribute(3), (protocol::Attribute{9, 50, 900}));
  EXPECT_TRUE(q.set(6, sv::Attribute2nd{protocol::SecondaryAttribute{attr(2, 0), 77}}));
  EXPECT_TRUE(q.set(5, sv::Attribute2ndLevel{12}));
  EXPECT_EQ(q.attributes->flags, 0x4U | 0x100U);
  EXPECT_EQ(q.attribute_2nd(rules::VitalPool::Mana)->current_level, 12U);
  // Kind 9 reads the pool through either of its ids.
  EXPECT_EQ(q.get(key(StatKind::Attribute2nd, 5)), q.get(key(StatKind::Attribute2nd, 6)));
  EXPECT_EQ(q.get(key(StatKind::Attribute2nd, 7)), std::nullopt);
  EXPECT_EQ(q.get(key(StatKind::Attribute, 0)), std::nullopt);
  EXPECT_EQ(q.get(key(StatKind::Attribute2nd, 1)), std::nullopt);  // health not present
}

TEST(QualitiesStore, RemoveLeavesRecordsAndEmptyTables) {
  Qualities q;
  q.set(5, sv::Str{"x"});
  q.set(24, sv::Skill{protocol::Skill{}});
  q.set(1, sv::Attribute{attr(1, 1)});
  EXPECT_TRUE(q.remove(key(StatKind::String, 5)));
  EXPECT_FALSE(q.remove(key(StatKind::String, 5)));
  ASSERT_TRUE(q.strings.has_value());
  EXPECT_TRUE(q.strings->empty());
  EXPECT_FALSE(q.remove(key(StatKind::Skill, 24)));
  EXPECT_FALSE(q.remove(key(StatKind::Attribute, 1)));
  EXPECT_TRUE(q.skill(24).has_value());
  EXPECT_TRUE(q.attribute(1).has_value());
  EXPECT_FALSE(q.remove(key(StatKind::Int64, 1)));  // no table
}

TEST(QualitiesVitalClamp, CurrentValueIsHeldToTheComputedMaximum) {
  VitalFixture f;
  const std::uint32_t max =
      *rules::inq_attribute_2nd(f.q, f.formulas, 1, rules::Reading::Enchanted, nullptr);
  ASSERT_EQ(max, 60U);  // 100 / 2 + 10 ranks
  const StatKey health = key(StatKind::Attribute2nd, 2);

  EXPECT_TRUE(f.q.set_received(health, sv::Attribute2ndLevel{75}, &f.formulas, nullptr));
  EXPECT_EQ(f.q.attribute_2nd(2U)->current_level, 60U);
  EXPECT_TRUE(f.q.set_received(health, sv::Attribute2ndLevel{41}, &f.formulas, nullptr));
  EXPECT_EQ(f.q.attribute_2nd(2U)->current_level, 41U);
  // Bit 31 set: stored as 0 with formulas, as received without.
  EXPECT_TRUE(f.q.set_received(health, sv::Attribute2ndLevel{0xFFFFFFFB}, &f.formulas, nullptr));
  EXPECT_EQ(f.q.attribute_2nd(2U)->current_level, 0U);
  EXPECT_TRUE(f.q.set_received(health, sv::Attribute2ndLevel{0xFFFFFFFB}, nullptr, nullptr));
  EXPECT_EQ(f.q.attribute_2nd(2U)->current_level, 0xFFFFFFFBU);
  // A whole record keeps its other fields and is lowered to the maximum.
  EXPECT_TRUE(f.q.set_received(health,
                               sv::Attribute2nd{protocol::SecondaryAttribute{attr(10, 0), 500}},
                               &f.formulas, nullptr));
  EXPECT_EQ(f.q.attribute_2nd(2U), (protocol::SecondaryAttribute{attr(10, 0), 60}));
  // The maximum itself (odd id) is never clamped.
  EXPECT_TRUE(f.q.set_received(key(StatKind::Attribute2nd, 1), sv::Attribute2ndLevel{999},
                               &f.formulas, nullptr));
  EXPECT_EQ(f.q.attribute_2nd(1U)->current_level, 999U);
}

TEST(QualitiesVitalClamp, UnknownMaximumStoresNothing) {
  Qualities q;  // no attributes: the stamina maximum cannot be computed
  assets::Attribute2ndTable formulas;
  formulas.stamina = assets::SkillFormula{0, 1, 0, 1, 2, 0};
  EXPECT_FALSE(q.set_received(key(StatKind::Attribute2nd, 4),
                              sv::Attribute2nd{protocol::SecondaryAttribute{attr(1, 0), 5}},
                              &formulas, nullptr));
  EXPECT_EQ(q.attribute_2nd(rules::VitalPool::Stamina), std::nullopt);
}

TEST(QualitiesPayload, ApplyReplacesEverythingAndDropsAbsentTables) {
  Qualities q;
  q.set(1, sv::Str{"old name"});
  q.set(24, sv::Skill{protocol::Skill{}});

  protocol::KcQualities payload;
  payload.base.weenie_type = 10;
  payload.base.tables.ints =
      protocol::PackedHash<std::uint32_t, std::int32_t>{8, {{25, 12}, {5, 300}, {25, 13}}};
  payload.base.tables.bools =
      protocol::PackedHash<std::uint32_t, std::int32_t>{8, {{1, 2}, {2, 0}}};
  payload.has_health = 0x77;
  protocol::EnchantmentRegistry reg;
  protocol::Enchantment e;
  e.id = 0x10002;
  e.start_time = -5.0;
  e.duration = 60.0;
  e.smod.kind = 0x4000 | 0x1000 | 0x1;
  reg.multiplicative = std::vector<protocol::Enchantment>{e};
  payload.enchantments = reg;
  q.apply_kc_qualities(payload, ServerTime{100.0});

  EXPECT_EQ(q.weenie_type, 10U);
  EXPECT_EQ(q.wcid_dword, 0x77U);
  EXPECT_EQ(q.inq_int(25), 13);  // a repeated key keeps its last value
  EXPECT_EQ(q.inq_int(5), 300);
  EXPECT_TRUE(q.inq_bool(1));
  EXPECT_FALSE(q.inq_bool(2));
  EXPECT_EQ(q.get(key(StatKind::String, 1)), std::nullopt);
  EXPECT_EQ(q.strings, std::nullopt);
  EXPECT_EQ(q.skills, std::nullopt);
  ASSERT_EQ(q.enchantments().mult_list.size(), 1U);
  EXPECT_EQ(q.enchantments().mult_list[0].start_time, 95.0);
}

TEST(QualitiesPayload, IdsAboveSixteenBitsStayButCannotBeAddressed) {
  Qualities q;
  protocol::KcQualities payload;
  payload.base.tables.ints =
      protocol::PackedHash<std::uint32_t, std::int32_t>{8, {{0x10005, 1}, {5, 2}}};
  q.apply_kc_qualities(payload, ServerTime{0});
  EXPECT_EQ(q.ints->count(0x10005), 1U);
  EXPECT_EQ(q.get(key(StatKind::Int, 0x10005)), StatValue{sv::Int{2}});
}

TEST(QualitiesDecode, PublicAndPrivateFormsGiveTheSameKeyAndValue) {
  using namespace protocol;
  const auto priv = body_of(QualitiesPrivateUpdateString{{7, 1, AlignedString{"Vessa"}}});
  const auto pub =
      body_of(QualitiesUpdateString{{7, ObjectId{0x50000002}, 1, AlignedString{"Vessa"}}});
  const auto a = update::decode(0x02D5, priv);
  const auto b = update::decode(0x02D6, pub);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->object, std::nullopt);
  EXPECT_EQ(b->object, ObjectId{0x50000002});
  EXPECT_EQ(a->key, b->key);
  EXPECT_EQ(a->key.raw, 0x00050001U);
  EXPECT_EQ(a->value, b->value);
  EXPECT_EQ(a->value, StatValue{sv::Str{"Vessa"}});
  EXPECT_EQ(a->sequence, 7);
}

TEST(QualitiesDecode, EveryUpdateOpcodeCarriesItsKindAndVariant) {
  using namespace protocol;
  const ObjectId o{0x80000001};
  struct Case {
    std::uint32_t opcode;
    std::vector<std::uint8_t> body;
    std::uint32_t key;
    StatValue value;
  };
  const Case cases[] = {
      {0x02CE, body_of(QualitiesUpdateInt{{1, o, 25, -3}}), 0x10019, sv::Int{-3}},
      {0x02D0, body_of(QualitiesUpdateInt64{{1, o, 1, 1LL << 33}}), 0xE0001, sv::Int64{1LL << 33}},
      {0x02D2, body_of(QualitiesUpdateBool{{1, o, 3, 7}}), 0xD0003, sv::Bool{true}},
      {0x02D4, body_of(QualitiesUpdateFloat{{1, o, 4, 1.5}}), 0x20004, sv::Float{1.5}},
      {0x02D8, body_of(QualitiesUpdateDataId{{1, o, 8, 0x06000001}}), 0x60008,
       sv::Did{DataId{0x06000001}}},
      {0x02DA, body_of(QualitiesUpdateInstanceId{{1, o, 26, ObjectId{9}}}), 0x7001A,
       sv::Iid{ObjectId{9}}},
      {0x02E0, body_of(QualitiesUpdateSkillLevel{{1, o, 24, 6}}), 0x40018, sv::SkillLevel{6}},
      {0x02E2, body_of(QualitiesUpdateSkillAc{{1, o, 24, 3}}), 0x40018,
       sv::SkillAdvancementClass{3}},
      {0x02E6, body_of(QualitiesUpdateAttributeLevel{{1, o, 2, 11}}), 0x80002,
       sv::AttributeLevel{11}},
      {0x02EA, body_of(QualitiesUpdateAttribute2ndLevel{{1, o, 2, 40}}), 0x90002,
       sv::Attribute2ndLevel{40}},
      {0x02E9, body_of(QualitiesPrivateUpdateAttribute2ndLevel{{1, 6, 40}}), 0x90006,
       sv::Attribute2ndLevel{40}},
  };
  for (const Case& c : cases) {
    const auto u = update::decode(c.opcode, c.body);
    ASSERT_TRUE(u.has_value()) << std::hex << c.opcode;
    EXPECT_EQ(u->key.raw, c.key) << std::hex << c.opcode;
    EXPECT_EQ(u->value, c.value) << std::hex << c.opcode;
  }
}

TEST(QualitiesDecode, ShortBodiesAndOtherOpcodesGiveNothing) {
  using namespace protocol;
  auto body = body_of(QualitiesUpdateInt{{1, ObjectId{1}, 25, 3}});
  body.pop_back();
  EXPECT_EQ(update::decode(0x02CE, body), std::nullopt);
  EXPECT_EQ(update::decode(0x02CC, body_of(QualitiesUpdateInt{{1, ObjectId{1}, 25, 3}})),
            std::nullopt);
  // Trailing bytes are ignored.
  auto longer = body_of(QualitiesPrivateUpdateInt{{1, 25, 3}});
  longer.push_back(0xAB);
  EXPECT_TRUE(update::decode(0x02CD, longer).has_value());
  EXPECT_EQ(remove::decode(0x01D2, std::vector<std::uint8_t>{1, 2}), std::nullopt);
}

TEST(QualitiesDecode, OpcodeRanges) {
  int updates = 0;
  int removes = 0;
  for (std::uint32_t op = 0x100; op < 0x400; ++op) {
    updates += update::is_update_opcode(op) ? 1 : 0;
    removes += remove::is_remove_opcode(op) ? 1 : 0;
  }
  EXPECT_EQ(updates, 30);
  EXPECT_EQ(removes, 16);
  EXPECT_TRUE(remove::is_remove_opcode(0x02B9));
  EXPECT_FALSE(remove::is_remove_opcode(0x02BA));
}

TEST(QualitiesDecode, RemovalsCarryTheirKind) {
  using namespace protocol;
  const auto pub = remove::decode(0x02B9, body_of(QualitiesRemoveInt64{{9, ObjectId{4}, 2}}));
  ASSERT_TRUE(pub.has_value());
  EXPECT_EQ(pub->object, ObjectId{4});
  EXPECT_EQ(pub->key, key(StatKind::Int64, 2));
  EXPECT_EQ(pub->sequence, 9);
  const auto priv = remove::decode(0x01DD, body_of(QualitiesPrivateRemovePosition{{3, 14}}));
  ASSERT_TRUE(priv.has_value());
  EXPECT_EQ(priv->object, std::nullopt);
  EXPECT_EQ(priv->key, key(StatKind::Position, 14));
}

TEST(QualitiesDecode, WhichUpdatesAnswerARaise) {
  struct Case {
    StatKey key;
    StatValue value;
    bool answers;
  };
  const Case cases[] = {
      {key(StatKind::Int, 24), sv::Int{1}, true},
      {key(StatKind::Int, 25), sv::Int{1}, true},
      {key(StatKind::Int, 26), sv::Int{1}, false},
      {key(StatKind::Int64, 1), sv::Int64{1}, true},
      {key(StatKind::Int64, 2), sv::Int64{1}, true},
      {key(StatKind::Int64, 3), sv::Int64{1}, false},
      {key(StatKind::Skill, 40), sv::SkillLevel{1}, true},
      {key(StatKind::Attribute, 1), sv::AttributeLevel{1}, true},
      {key(StatKind::Attribute2nd, 2), sv::Attribute2ndLevel{1}, false},
      {key(StatKind::Attribute2nd, 1), sv::Attribute2nd{}, true},
      {key(StatKind::Float, 1), sv::Float{1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(update::answers_a_raise_update(QualityUpdate{std::nullopt, c.value, c.key, 0}),
              c.answers)
        << to_form(c.key);
  }
}

TEST(QualitiesForm, KeyAndValue) {
  EXPECT_EQ(to_form(stat_key::kCoinValue), "StatKey(0x00010014)");
  EXPECT_EQ(to_form(StatValue{sv::Iid{ObjectId{2}}}), "Iid(ObjectId(0x00000002))");
}

}  // namespace
}  // namespace ostrel::client_model
