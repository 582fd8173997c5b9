// Property update and removal events through the World: the sequence gate, the qualities,
// the mirrored description fields, the notices, the player's private forms and the era
// feature switches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ostrel/client-model/objects/world.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

namespace sv = stat_value;

constexpr std::uint32_t kSword = 0x80000010;
constexpr std::uint32_t kPack = 0x80000020;
constexpr std::uint32_t kStranger = 0x80000030;

StatKey key(StatKind kind, std::uint32_t id) {
  return StatKey::of(kind, id);
}

struct PropertyWorld {
  World world;
  RecordingSink notices;

  Weenie& add(std::uint32_t id) { return add_weenie(world, oid(id), "Thing"); }

  PropertyWorld() {
    add(kPlayer);
    world.set_player(oid(kPlayer));
    add(kPack).pwd.container_id = oid(kPlayer);
    add(kSword).pwd.container_id = oid(kPack);
    add(kStranger);
  }

  bool update(std::uint32_t id, StatKey k, StatValue v, std::uint8_t seq) {
    return world.apply_stat_update(oid(id), k, v, seq, notices);
  }
  bool remove(std::uint32_t id, StatKey k, std::uint8_t seq) {
    return world.apply_stat_remove(oid(id), k, seq, notices);
  }
  std::vector<Notice> taken() { return notices.take(); }
};

TEST(WorldPropertyUpdate, UnknownObjectIsRefusedWithoutNotices) {
  PropertyWorld m;
  EXPECT_FALSE(m.update(0x80009999, key(StatKind::Int, 19), sv::Int{5}, 1));
  EXPECT_TRUE(m.taken().empty());
}

TEST(WorldPropertyUpdate, OlderSequenceIsDroppedAndEqualOneAppliedAgain) {
  PropertyWorld m;
  const StatKey value_key = key(StatKind::Int, 19);
  ASSERT_TRUE(m.update(kStranger, value_key, sv::Int{100}, 10));
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->pwd.value, 100U);
  m.taken();

  EXPECT_FALSE(m.update(kStranger, value_key, sv::Int{50}, 9));
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->pwd.value, 100U);
  EXPECT_TRUE(m.taken().empty());
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->stamper->rejected, 1U);

  EXPECT_TRUE(m.update(kStranger, value_key, sv::Int{75}, 10));
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->pwd.value, 75U);
  // Another key keeps a sequence of its own.
  EXPECT_TRUE(m.update(kStranger, key(StatKind::Int, 1), sv::Int{0x10}, 0));
}

TEST(WorldPropertyUpdate, ObjectWithoutQualitiesStillMirrorsAndReports) {
  PropertyWorld m;
  ASSERT_FALSE(m.world.objects.weenie(oid(kStranger))->qualities.has_value());
  ASSERT_TRUE(m.update(kStranger, key(StatKind::Int, 19), sv::Int{250}, 1));
  EXPECT_FALSE(m.world.objects.weenie(oid(kStranger))->qualities.has_value());
  EXPECT_EQ(m.taken(), (std::vector<Notice>{notice::ObjectChanged{oid(kStranger), 0},
                                            notice::PropertyUpdated{oid(kStranger), 0x10013}}));
}

TEST(WorldPropertyUpdate, LookChangeReportsDetailTwoAndPlainPropertiesOnlyTheUpdate) {
  PropertyWorld m;
  // The icon shows in the look.
  ASSERT_TRUE(m.update(kStranger, key(StatKind::DataId, 8), sv::Did{DataId{0x06001234}}, 1));
  EXPECT_EQ(m.taken(), (std::vector<Notice>{notice::ObjectChanged{oid(kStranger), 2},
                                            notice::PropertyUpdated{oid(kStranger), 0x60008}}));
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->pwd.icon_id, DataId{0x06001234});
  // A float has no description field.
  ASSERT_TRUE(m.update(kStranger, key(StatKind::Float, 5), sv::Float{2.5}, 1));
  EXPECT_EQ(m.taken(), (std::vector<Notice>{notice::PropertyUpdated{oid(kStranger), 0x20005}}));
}

TEST(WorldPropertyUpdate, ObjectsWithQualitiesStoreTheValue) {
  PropertyWorld m;
  m.world.objects.weenie_mut(oid(kStranger))->qualities = Qualities{};
  ASSERT_TRUE(m.update(kStranger, key(StatKind::String, 1), sv::Str{"Lugian"}, 1));
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->qualities->get(key(StatKind::String, 1)),
            StatValue{sv::Str{"Lugian"}});
  ASSERT_TRUE(m.remove(kStranger, key(StatKind::String, 1), 2));
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->qualities->get(key(StatKind::String, 1)),
            std::nullopt);
  EXPECT_EQ(m.taken().back(), (Notice{notice::PropertyRemoved{oid(kStranger), 0x50001}}));
}

TEST(WorldPropertyUpdate, OwnedObjectsKeepTheirPlacementForTheMoveEvents) {
  PropertyWorld m;
  // A carried sword's container comes only from the move events.
  ASSERT_TRUE(m.update(kSword, key(StatKind::InstanceId, 2), sv::Iid{oid(kStranger)}, 1));
  EXPECT_EQ(m.world.objects.weenie(oid(kSword))->pwd.container_id, oid(kPack));
  // A stranger's container is written.
  ASSERT_TRUE(m.update(kStranger, key(StatKind::InstanceId, 2), sv::Iid{oid(kPack)}, 1));
  EXPECT_EQ(m.world.objects.weenie(oid(kStranger))->pwd.container_id, oid(kPack));

  // So is an object on the ground the inventory request is about.
  PropertyWorld locked;
  locked.world.request_lock.pending = InventoryRequest::PickUp;
  locked.world.request_lock.object = oid(kStranger);
  ASSERT_TRUE(locked.update(kStranger, key(StatKind::InstanceId, 2), sv::Iid{oid(kPlayer)}, 1));
  EXPECT_EQ(locked.world.objects.weenie(oid(kStranger))->pwd.container_id, std::nullopt);
}

TEST(WorldPropertyUpdate, ObjectIdZeroReportsNoPropertyUpdated) {
  PropertyWorld m;
  m.add(0);
  ASSERT_TRUE(m.update(0, key(StatKind::Float, 5), sv::Float{1.0}, 1));
  EXPECT_TRUE(m.taken().empty());
  ASSERT_TRUE(m.remove(0, key(StatKind::Float, 5), 2));
  EXPECT_TRUE(m.taken().empty());
}

TEST(WorldPropertyUpdate, AppraisalRelevantKeysMarkAHeldAppraisalChanged) {
  struct Case {
    StatKey key;
    StatValue value;
    bool changes;
  };
  const Case cases[] = {
      {key(StatKind::Int, 19), sv::Int{5}, true},
      {key(StatKind::Int, 10), sv::Int{5}, false},   // wielded location
      {key(StatKind::Int, 65), sv::Int{5}, false},   // placement
      {key(StatKind::Int, 107), sv::Int{5}, false},  // current mana
      {key(StatKind::Int, 268), sv::Int{5}, false},  // remaining lifespan
      {key(StatKind::Float, 5), sv::Float{1}, true},
      {key(StatKind::String, 1), sv::Str{"x"}, true},
      {key(StatKind::DataId, 8), sv::Did{DataId{1}}, true},
      {key(StatKind::Bool, 3), sv::Bool{true}, true},
      {key(StatKind::Int64, 1), sv::Int64{9}, true},
      {key(StatKind::InstanceId, 26), sv::Iid{oid(1)}, false},
      {key(StatKind::Position, 1), sv::Position{}, false},
  };
  for (const Case& c : cases) {
    PropertyWorld m;
    m.world.set_appraise_info(oid(kStranger), protocol::AppraisalProfile{}, m.notices);
    ASSERT_NE(m.world.appraisals.get(oid(kStranger)), nullptr);
    ASSERT_TRUE(m.update(kStranger, c.key, c.value, 1));
    ASSERT_TRUE(m.world.appraisals.origin(oid(kStranger)).has_value());
    EXPECT_EQ(m.world.appraisals.origin(oid(kStranger))->changed, c.changes) << c.key.raw;
  }
}

TEST(WorldPropertyUpdate, PlayersCoinsFollowIntoTheVendorSession) {
  PropertyWorld m;
  ASSERT_TRUE(m.update(kPlayer, stat_key::kCoinValue, sv::Int{1234}, 1));
  EXPECT_EQ(m.world.shop.total_value, 1234);
  // Another object's coins are not the player's.
  ASSERT_TRUE(m.update(kStranger, stat_key::kCoinValue, sv::Int{99}, 1));
  EXPECT_EQ(m.world.shop.total_value, 1234);
  ASSERT_TRUE(m.remove(kPlayer, stat_key::kCoinValue, 2));
  EXPECT_EQ(m.world.shop.total_value, 0);
}

TEST(WorldPlayerQualityUpdate, IgnoredWithoutPlayerOrForAnotherObject) {
  World bare;
  EXPECT_EQ(bare.apply_player_quality_update({std::nullopt, sv::Int{1}, stat_key::kCoinValue, 1}),
            std::nullopt);
  PropertyWorld m;
  EXPECT_EQ(
      m.world.apply_player_quality_update({oid(kStranger), sv::Int{1}, stat_key::kCoinValue, 1}),
      std::nullopt);
  EXPECT_EQ(m.world.apply_player_quality_remove({oid(kStranger), stat_key::kCoinValue, 1}),
            std::nullopt);
  // The player's weenie unknown: ignored too.
  World unseen;
  unseen.set_player(oid(kPlayer));
  EXPECT_EQ(unseen.apply_player_quality_update({std::nullopt, sv::Int{1}, stat_key::kCoinValue, 1}),
            std::nullopt);
}

TEST(WorldPlayerQualityUpdate, GateThenStoreThenCoins) {
  PropertyWorld m;
  const QualityUpdate coins{std::nullopt, sv::Int{500}, stat_key::kCoinValue, 20};
  EXPECT_EQ(m.world.apply_player_quality_update(coins), Outcome::Applied);
  EXPECT_EQ(m.world.player_qualities()->inq_int(20), 500);
  EXPECT_EQ(m.world.shop.total_value, 500);
  QualityUpdate older = coins;
  older.sequence = 19;
  older.value = sv::Int{1};
  EXPECT_EQ(m.world.apply_player_quality_update(older), Outcome::Stale);
  EXPECT_EQ(m.world.shop.total_value, 500);
  // A level change of a skill the player does not have cannot be stored.
  EXPECT_EQ(m.world.apply_player_quality_update(
                {std::nullopt, sv::SkillLevel{5}, key(StatKind::Skill, 6), 1}),
            Outcome::Unstorable);
  // Removal: applied once, then nothing left to remove.
  EXPECT_EQ(m.world.apply_player_quality_remove({std::nullopt, stat_key::kCoinValue, 21}),
            Outcome::Applied);
  EXPECT_EQ(m.world.shop.total_value, 0);
  EXPECT_EQ(m.world.apply_player_quality_remove({std::nullopt, stat_key::kCoinValue, 22}),
            Outcome::Unstorable);
  EXPECT_EQ(m.world.apply_player_quality_remove({std::nullopt, stat_key::kCoinValue, 3}),
            Outcome::Stale);
}

TEST(WorldPlayerQualityUpdate, PlayerKillerStatusSetsExactlyOneBit) {
  struct Case {
    std::int32_t status;
    std::uint32_t bits;
  };
  const Case cases[] = {{64, 0x02000000}, {32, 0x00200000}, {4, 0x00000020}, {2, 0}, {0, 0}};
  for (const Case& c : cases) {
    PropertyWorld m;
    // Every PK bit set beforehand, beside one that is not a PK bit.
    m.world.objects.weenie_mut(oid(kPlayer))->pwd.bitfield = 0x02200028;
    ASSERT_EQ(m.world.apply_player_quality_update(
                  {std::nullopt, sv::Int{c.status}, stat_key::kPlayerKillerStatus, 1}),
              Outcome::Applied);
    EXPECT_EQ(m.world.objects.weenie(oid(kPlayer))->pwd.bitfield, 0x8U | c.bits) << c.status;
  }
}

TEST(WorldPlayerQualityUpdate, MonarchOnlyFromThePrivateForm) {
  PropertyWorld m;
  ASSERT_EQ(m.world.apply_player_quality_update(
                {oid(kPlayer), sv::Iid{oid(0x50000077)}, stat_key::kMonarch, 1}),
            Outcome::Applied);
  EXPECT_EQ(m.world.objects.weenie(oid(kPlayer))->pwd.monarch, std::nullopt);
  ASSERT_EQ(m.world.apply_player_quality_update(
                {std::nullopt, sv::Iid{oid(0x50000077)}, stat_key::kMonarch, 2}),
            Outcome::Applied);
  EXPECT_EQ(m.world.objects.weenie(oid(kPlayer))->pwd.monarch, oid(0x50000077));
}

TEST(WorldPlayerQualityUpdate, RoutingByFormReachesTheRightPath) {
  PropertyWorld m;
  // The public form about the player reports its notice; the private one does not.
  EXPECT_TRUE(m.world.apply_quality_update({oid(kPlayer), sv::Int{7}, key(StatKind::Int, 25), 1},
                                           m.notices));
  EXPECT_EQ(m.taken(), (std::vector<Notice>{notice::PropertyUpdated{oid(kPlayer), 0x10019}}));
  EXPECT_TRUE(m.world.apply_quality_update({std::nullopt, sv::Int{8}, key(StatKind::Int, 25), 2},
                                           m.notices));
  EXPECT_TRUE(m.taken().empty());
  EXPECT_EQ(m.world.player_qualities()->inq_int(25), 8);
  EXPECT_FALSE(m.world.apply_quality_update({std::nullopt, sv::Int{9}, key(StatKind::Int, 25), 1},
                                            m.notices));
  EXPECT_TRUE(m.world.apply_quality_removal({std::nullopt, key(StatKind::Int, 25), 3}, m.notices));
  EXPECT_EQ(m.world.player_qualities()->int_property(25), std::nullopt);
}

TEST(WorldEraFeatures, StoredInWorldAndPlayerSystemAndAppliedToChat) {
  World world;
  world.chat.enabled[static_cast<std::size_t>(TalkFocus::General)] = true;
  world.chat.menu_enabled[static_cast<std::size_t>(TalkFocus::General)] = true;
  world.chat.talk_focus = TalkFocus::General;
  primitives::EraFeatures features = default_world_era_features();
  features.global_chat_rooms = false;
  features.fellowship_auto_accept = false;
  world.set_era_features(features);
  EXPECT_EQ(world.era_features, features);
  EXPECT_EQ(world.player_system.era_features, features);
  EXPECT_FALSE(world.chat.is_enabled(TalkFocus::General));
  EXPECT_EQ(world.chat.talk_focus, TalkFocus::All);
  EXPECT_EQ(world.chat.talk_focus_notices,
            (std::vector<TalkFocusNotice>{{TalkFocus::General, false, false}}));
  // A focus number past the foci is never enabled, nor read past the end of the flags.
  EXPECT_FALSE(world.chat.is_enabled(static_cast<TalkFocus>(14)));
  EXPECT_FALSE(world.chat.is_menu_enabled(static_cast<TalkFocus>(14)));
}

TEST(WorldEraFeatures, PlayerSystemOptionLinksFollowTheInstalledEra) {
  // IgnoreFellowshipRequests switches auto-accept off only where the era has auto-accept.
  for (const bool auto_accept : {true, false}) {
    World world;
    primitives::EraFeatures features = default_world_era_features();
    features.fellowship_auto_accept = auto_accept;
    world.set_era_features(features);
    world.player_system.options.options |= 0x20000000;  // auto-accept on
    world.player_system.options.options &= ~0x8U;       // ignore requests off
    RecordingRequests requests;
    const OptionChange change = world.set_player_option(requests, 2, true, ServerTime{1});
    using Pairs = std::vector<std::pair<std::uint32_t, bool>>;
    const Pairs expected = auto_accept ? Pairs{{18, false}, {2, true}} : Pairs{{2, true}};
    EXPECT_EQ(change.immediate, expected);
    ASSERT_EQ(requests.size(), change.immediate.size());
    const auto* last =
        requests.requests().back().get<protocol::CharacterPlayerOptionChangedEvent>();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->option, 2U);
    EXPECT_EQ(last->value, 1U);
  }
}

}  // namespace
}  // namespace ostrel::client_model
