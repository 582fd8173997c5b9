#include <ostrel/protocol/actions.hpp>
#include <ostrel/protocol/codecs.hpp>
#include <ostrel/protocol/events.hpp>
#include <ostrel/protocol/spell_messages.hpp>

#include "message_checks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace ostrel::protocol {
namespace {

using checks::hex;
using primitives::to_form;

Enchantment sample_Enchantment() {
  Enchantment e;
  e.id = 0x10002;
  e.power_level = 150;
  e.start_time = -3.5;
  e.duration = 1800;
  e.caster = ObjectId{0x50000001};
  e.degrade_limit = 1.0f;
  e.smod = StatMod{1, 2, 10.0f};
  return e;
}

// Sample records of every spell_messages message, made by the family test.
struct Row {
  std::uint32_t code;
  std::string_view table_name;
};

TEST(SpellMessages, OpcodesAreTheirTableRows) {
  const Row rows[] = {
      {MagicRemoveSpell::OPCODE, "Magic_RemoveSpell"},
      {MagicUpdateSpell::OPCODE, "Magic_UpdateSpell"},
      {MagicUpdateEnchantment::OPCODE, "Magic_UpdateEnchantment"},
      {MagicRemoveEnchantment::OPCODE, "Magic_RemoveEnchantment"},
      {MagicUpdateMultipleEnchantments::OPCODE, "Magic_UpdateMultipleEnchantments"},
      {MagicRemoveMultipleEnchantments::OPCODE, "Magic_RemoveMultipleEnchantments"},
      {MagicPurgeEnchantments::OPCODE, "Magic_PurgeEnchantments"},
      {MagicDispelEnchantment::OPCODE, "Magic_DispelEnchantment"},
      {MagicDispelMultipleEnchantments::OPCODE, "Magic_DispelMultipleEnchantments"},
      {MagicPurgeBadEnchantments::OPCODE, "Magic_PurgeBadEnchantments"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checks::table_name(row.code), row.table_name) << std::hex << row.code;
  }
}

// Each record, with every field set, round-trips and fails cleanly when cut anywhere.
template <class T>
void check_sample(const T& record) {
  checks::expect_round_trip(record);
  auto body = write_body(record);
  ASSERT_TRUE(body.has_value());
  checks::expect_cut_everywhere<T>(*body);
}

TEST(SpellMessages, EveryRecordRoundTripsAndRefusesEveryCut) {
  {
    MagicRemoveSpell v;
    v.layered_spell_id = 257;
    check_sample(v);
  }
  {
    MagicUpdateSpell v;
    v.layered_spell_id = 257;
    check_sample(v);
  }
  {
    MagicUpdateEnchantment v;
    v.enchantment = sample_Enchantment();
    check_sample(v);
  }
  {
    MagicRemoveEnchantment v;
    v.layered_spell_id = 257;
    check_sample(v);
  }
  {
    MagicUpdateMultipleEnchantments v;
    v.enchantments = {sample_Enchantment(), sample_Enchantment()};
    check_sample(v);
  }
  {
    MagicRemoveMultipleEnchantments v;
    v.layered_spell_ids = {257, 258};
    check_sample(v);
  }
  {
    MagicDispelEnchantment v;
    v.layered_spell_id = 257;
    check_sample(v);
  }
  {
    MagicDispelMultipleEnchantments v;
    v.layered_spell_ids = {257, 258};
    check_sample(v);
  }
}

TEST(SpellMessages, BodiesHaveTheirExactBytes) {
  checks::expect_body(MagicRemoveSpell{0x0002003E}, hex("3E 00 02 00"));
  checks::expect_body(MagicRemoveMultipleEnchantments{{}}, hex("00 00 00 00"));
  checks::expect_body(MagicDispelMultipleEnchantments{{1, 0x10002}},
                      hex("02 00 00 00 01 00 00 00 02 00 01 00"));
}

TEST(SpellMessages, ARemovedSpellIsTheSameBytesEitherWay) {
  // The server's event body, read and sent back as the client's action, keeps its word.
  const Bytes event = hex("B0 F7 00 00 01 00 00 50 05 00 00 00 A8 01 00 00 3E 00 02 00");
  auto split = split_ui_blob(ByteView(event));
  ASSERT_TRUE(split.has_value()) << split.error().message();
  auto record = read_body<MagicRemoveSpell>(split->body);
  ASSERT_TRUE(record.has_value()) << record.error().message();
  auto action = pack_action(2, *record);
  ASSERT_TRUE(action.has_value());
  EXPECT_EQ(*action, hex("B1 F7 00 00 02 00 00 00 A8 01 00 00 3E 00 02 00"));
}

TEST(SpellMessages, PurgesTakeOnlyPadding) {
  for (std::size_t len = 0; len <= 3; ++len) {
    const Bytes body(len, 0);
    EXPECT_TRUE(codecs::dec<MagicPurgeEnchantments>(ByteView(body), kEventHeaderLen)) << len;
  }
  const Bytes four(4, 0);
  auto refused = codecs::dec<MagicPurgeBadEnchantments>(ByteView(four), kEventHeaderLen);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), MessageError::trailing_bytes(4));
  EXPECT_EQ(to_form(MagicPurgeEnchantments{}), "MagicPurgeEnchantments");
}

TEST(SpellMessages, AListWithACutSecondEntryFailsWhole) {
  auto body =
      write_body(MagicUpdateMultipleEnchantments{{sample_Enchantment(), sample_Enchantment()}});
  ASSERT_TRUE(body.has_value());
  body->resize(body->size() - 10);
  auto read = read_body<MagicUpdateMultipleEnchantments>(ByteView(*body));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().kind, MessageError::Kind::UnexpectedEof);
}

TEST(SpellMessages, TextFormsWrapTheirPayload) {
  EXPECT_EQ(to_form(MagicRemoveEnchantment{7}), "MagicRemoveEnchantment { layered_spell_id: 7 }");
  EXPECT_EQ(to_form(MagicRemoveMultipleEnchantments{{1, 2}}),
            "MagicRemoveMultipleEnchantments([1, 2])");
  EXPECT_EQ(to_form(MagicUpdateEnchantment{sample_Enchantment()})
                .rfind("MagicUpdateEnchantment(Enchantment {", 0),
            0u);
}

}  // namespace
}  // namespace ostrel::protocol
