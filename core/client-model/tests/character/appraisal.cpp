#include <ostrel/client-model/character/appraisal.hpp>
#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

using primitives::ServerTime;

constexpr std::uint64_t kDay = 86400;

protocol::AppraisalProfile plain_profile() {
  protocol::AppraisalProfile profile;
  profile.success_flag = 1;
  return profile;
}

Weenie item(std::uint32_t id, std::string name, std::uint32_t obj_type = 0x1) {
  Weenie w;
  w.id = ObjectId{id};
  w.pwd.name = std::move(name);
  w.pwd.obj_type = obj_type;
  w.pwd.wcid = 100 + id;
  return w;
}

void add(World& world, Weenie w) {
  world.objects.tables.weenies.insert(w.id, std::move(w));
}

void add_inside(World& world, Weenie w, ObjectId container) {
  w.pwd.container_id = container;
  add(world, std::move(w));
}

void add_wielded(World& world, Weenie w, ObjectId wielder) {
  w.pwd.wielder_id = wielder;
  add(world, std::move(w));
}

const protocol::ItemAppraise& appraise_at(const RecordingRequests& sink, std::size_t i) {
  return std::get<protocol::ItemAppraise>(sink.requests().at(i).record());
}

TEST(AppraisalWorld, SecondExamineBeforeAnswerRaisesBusyOnce) {
  World world;
  RecordingRequests requests;
  RecordingSink notices;
  world.examine_object(requests, ObjectId{0});
  EXPECT_TRUE(requests.requests().empty());
  world.examine_object(requests, ObjectId{1});
  world.examine_object(requests, ObjectId{2});
  EXPECT_EQ(world.magic.busy_count, 1U);
  EXPECT_EQ(world.appraisals.examine_serial, 2U);
  ASSERT_EQ(requests.requests().size(), 2U);
  EXPECT_EQ(appraise_at(requests, 1).target, ObjectId{2});
  // A's late answer: busy count stays, B stays awaited.
  world.set_appraise_info(ObjectId{1}, plain_profile(), notices);
  EXPECT_EQ(world.magic.busy_count, 1U);
  EXPECT_EQ(world.appraisals.awaiting_answer, ObjectId{2});
  world.set_appraise_info(ObjectId{2}, plain_profile(), notices);
  EXPECT_EQ(world.magic.busy_count, 0U);
  EXPECT_FALSE(world.appraisals.awaiting_answer);
  EXPECT_EQ(notices.notices(), (std::vector<Notice>{notice::AppraisalArrived{ObjectId{1}},
                                                    notice::AppraisalArrived{ObjectId{2}}}));
}

TEST(AppraisalWorld, CancelWithoutAwaitedAnswerLeavesBusyAlone) {
  World world;
  RecordingRequests requests;
  world.magic.busy_count = 3;
  world.cancel_appraisal(requests);
  EXPECT_EQ(world.magic.busy_count, 3U);
  ASSERT_EQ(requests.requests().size(), 1U);
  EXPECT_EQ(appraise_at(requests, 0).target, ObjectId{0});
  world.examine_object(requests, ObjectId{4});
  world.cancel_appraisal(requests);
  EXPECT_EQ(world.magic.busy_count, 3U);
  EXPECT_FALSE(world.appraisals.examining);
}

TEST(AppraisalWorld, TwoAnswersGiveConsecutiveDeliveries) {
  World world;
  NullSink notices;
  world.set_appraise_info(ObjectId{9}, plain_profile(), notices);
  const auto first = world.appraisals.delivery(ObjectId{9});
  world.set_appraise_info(ObjectId{9}, plain_profile(), notices);
  ASSERT_TRUE(first);
  EXPECT_EQ(world.appraisals.delivery(ObjectId{9}), *first + 1);
  EXPECT_FALSE(world.appraisals.origin(ObjectId{9})->remembered);
  // Not in the table: no stamp, nothing kept.
  EXPECT_FALSE(world.appraisals.stamps.contains(ObjectId{9}));
}

// A world with a kept file holding the sword (id 7) and the given profile, appraised
// `age` seconds before `wall`.
World world_with_kept(std::uint64_t wall, std::uint64_t age, protocol::AppraisalProfile profile) {
  World world;
  add(world, item(7, "Sword"));
  AppraisalStore source;
  source.file = std::filesystem::path("x.bin");
  source.wall = wall - age;
  source.keep(ObjectId{7}, Stamp::of(world.objects.weenie(ObjectId{7})->pwd), Place::Carried,
              profile);
  const auto bytes = source.to_bytes();
  world.load_kept_appraisals("x.bin", bytes, wall, ServerTime{10.0});
  return world;
}

TEST(AppraisalKept, AgeAndHighlightsDecideAskAgain) {
  const std::uint64_t wall = 100 * kDay;
  World old_one = world_with_kept(wall, 8 * kDay, plain_profile());
  ASSERT_TRUE(old_one.appraisals.get(ObjectId{7}));
  EXPECT_EQ(old_one.appraisals.origin(ObjectId{7}), (Origin{true, wall - 8 * kDay, false, true}));
  World fresh = world_with_kept(wall, 6 * kDay, plain_profile());
  EXPECT_EQ(fresh.appraisals.origin(ObjectId{7}), (Origin{true, wall - 6 * kDay, false, false}));

  protocol::AppraisalProfile enchanted = plain_profile();
  enchanted.flags = protocol::appraisal_bits::kWeaponEnchantment;
  enchanted.weapon_enchantment = 0x00010000;  // high half only: not highlighted
  ASSERT_TRUE(world_with_kept(wall, 1, enchanted).appraisals.origin(ObjectId{7}));
  EXPECT_FALSE(world_with_kept(wall, 1, enchanted).appraisals.origin(ObjectId{7})->ask_again);
  enchanted.weapon_enchantment = 0x00000001;
  EXPECT_TRUE(world_with_kept(wall, 1, enchanted).appraisals.origin(ObjectId{7})->ask_again);
  protocol::AppraisalProfile worn = plain_profile();
  worn.flags = protocol::appraisal_bits::kSpellBook;
  worn.spell_book = std::vector<std::uint32_t>{12, 0x80000010};
  EXPECT_TRUE(world_with_kept(wall, 1, worn).appraisals.origin(ObjectId{7})->ask_again);
  protocol::AppraisalProfile lifespan = plain_profile();
  lifespan.flags = protocol::appraisal_bits::kInts;
  lifespan.tables.ints = protocol::PackedHash<std::uint32_t, std::int32_t>{16, {{268, 50}}};
  EXPECT_TRUE(world_with_kept(wall, 1, lifespan).appraisals.origin(ObjectId{7})->ask_again);
}

TEST(AppraisalKept, OfferedOnceEvenAfterClear) {
  World world = world_with_kept(100 * kDay, 1, plain_profile());
  ASSERT_TRUE(world.appraisals.get(ObjectId{7}));
  const Stamp stamp = Stamp::of(world.objects.weenie(ObjectId{7})->pwd);
  world.appraisals.clear(ObjectId{7});
  EXPECT_FALSE(world.appraisals.offer_kept(ObjectId{7}, stamp));
  EXPECT_FALSE(world.appraisals.get(ObjectId{7}));
}

TEST(AppraisalKept, ChangedStampDropsTheKeptEntry) {
  World world;
  add(world, item(7, "Arrows"));
  world.objects.weenie_mut(ObjectId{7})->pwd.stack_size = 20;
  AppraisalStore source;
  source.file = std::filesystem::path("x.bin");
  source.keep(ObjectId{7}, Stamp::of(world.objects.weenie(ObjectId{7})->pwd), Place::Carried,
              plain_profile());
  world.objects.weenie_mut(ObjectId{7})->pwd.stack_size = 19;
  world.load_kept_appraisals("x.bin", source.to_bytes(), 5, ServerTime{10.0});
  EXPECT_FALSE(world.appraisals.get(ObjectId{7}));
  EXPECT_TRUE(world.appraisals.kept.entries.empty());
  EXPECT_EQ(world.appraisals.kept.unsaved_since, 10.0);
}

TEST(AppraisalKept, AnswerIsKeptWithItsPlaceAndChangedForgetsIt) {
  World world;
  world.set_player(ObjectId{0x50000001});
  add(world, item(0x50000001, "Me", 0x10));
  add_inside(world, item(20, "Pack", 0x200), ObjectId{0x50000001});
  add_inside(world, item(21, "Gem"), ObjectId{20});
  world.load_kept_appraisals("x.bin", std::nullopt, 1000, ServerTime{1.0});
  NullSink notices;
  world.set_appraise_info(ObjectId{21}, plain_profile(), notices);
  ASSERT_TRUE(world.appraisals.kept.entries.contains(ObjectId{21}));
  EXPECT_EQ(world.appraisals.kept.entries.at(ObjectId{21}).place, Place::Carried);
  EXPECT_EQ(world.appraisals.stamps.at(ObjectId{21}).name, "Gem");
  world.appraisals.changed(ObjectId{21});
  EXPECT_TRUE(world.appraisals.origin(ObjectId{21})->changed);
  EXPECT_FALSE(world.appraisals.kept.entries.contains(ObjectId{21}));
}

TEST(AppraisalKept, PlaceOfObjects) {
  World world;
  world.set_player(ObjectId{1});
  add(world, item(1, "Me", 0x10));
  add(world, item(2, "Chest", 0x200));
  add_inside(world, item(3, "Coin"), ObjectId{2});
  Weenie corpse = item(4, "Corpse", 0x200);
  corpse.pwd.bitfield = 0x2000;
  add(world, corpse);
  add_inside(world, item(5, "Loot"), ObjectId{4});
  add(world, item(6, "Drudge", 0x10));
  add_wielded(world, item(7, "Claw"), ObjectId{6});
  Weenie other = item(8, "Someone", 0x10);
  other.pwd.bitfield = 0x8;
  add(world, other);
  add_wielded(world, item(9, "Sword"), ObjectId{8});
  add_inside(world, item(10, "Lost"), ObjectId{99});
  add_inside(world, item(11, "Wares"), ObjectId{12});
  add(world, item(12, "Shopkeeper", 0x10));
  world.shop.vendor_id = ObjectId{12};

  EXPECT_EQ(world.place_of(ObjectId{3}), Place::Kept);
  EXPECT_EQ(world.place_of(ObjectId{2}), Place::Passing);
  EXPECT_EQ(world.place_of(ObjectId{5}), Place::Passing);
  EXPECT_EQ(world.place_of(ObjectId{7}), Place::Passing);
  EXPECT_EQ(world.place_of(ObjectId{9}), Place::Kept);
  EXPECT_EQ(world.place_of(ObjectId{10}), Place::Passing);
  EXPECT_EQ(world.place_of(ObjectId{11}), Place::Passing);
}

TEST(AppraisalKeptFile, UnknownVersionIsLeftUntouched) {
  World world;
  add(world, item(7, "Sword"));
  std::vector<std::uint8_t> newer = {'O', 'S', 'A', 'M', 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(world.load_kept_appraisals("x.bin", newer, 1000, ServerTime{1.0}),
            KeptFileKind::UnknownVersion);
  NullSink notices;
  world.set_appraise_info(ObjectId{7}, plain_profile(), notices);
  EXPECT_TRUE(world.appraisals.kept.entries.empty());
  EXPECT_FALSE(world.appraisals.kept.unsaved_since);
  world.close_kept_appraisals();
  EXPECT_TRUE(world.appraisals.kept.pending.empty());
}

TEST(AppraisalKeptFile, OnePendingWritePerFile) {
  World world;
  add(world, item(7, "Sword"));
  NullSink notices;
  world.load_kept_appraisals("a.bin", std::nullopt, 1000, ServerTime{1.0});
  world.set_appraise_info(ObjectId{7}, plain_profile(), notices);
  world.close_kept_appraisals();
  world.load_kept_appraisals("b.bin", std::nullopt, 1000, ServerTime{1.0});
  world.close_kept_appraisals();
  world.close_kept_appraisals();  // closed already: nothing
  auto writes = world.appraisals.kept.take_pending();
  ASSERT_EQ(writes.size(), 2U);
  EXPECT_EQ(writes[0].path, std::filesystem::path("a.bin"));
  EXPECT_EQ(AppraisalStore::parse(writes[0].bytes).size(), 1U);
  EXPECT_EQ(writes[1].path, std::filesystem::path("b.bin"));
  EXPECT_TRUE(AppraisalStore::parse(writes[1].bytes).empty());
  EXPECT_TRUE(world.appraisals.kept.pending.empty());
}

TEST(AppraisalKeptFile, ReopenedFileClosedAgainKeepsOnlyItsLatestWrite) {
  World world;
  add(world, item(7, "Sword"));
  add(world, item(8, "Shield"));
  NullSink notices;
  world.load_kept_appraisals("a.bin", std::nullopt, 1000, ServerTime{1.0});
  world.set_appraise_info(ObjectId{7}, plain_profile(), notices);
  world.close_kept_appraisals();
  // The runtime has not written yet; the file is opened from what is pending and closed again.
  const KeptBytes first = world.appraisals.kept.pending.at("a.bin");
  world.load_kept_appraisals("a.bin", first, 1000, ServerTime{2.0});
  world.set_appraise_info(ObjectId{8}, plain_profile(), notices);
  world.close_kept_appraisals();
  auto writes = world.appraisals.kept.take_pending();
  ASSERT_EQ(writes.size(), 1U);
  EXPECT_EQ(AppraisalStore::parse(writes[0].bytes).size(), 2U);
}

TEST(AppraisalKeptFile, SavingMarksSeenAndClearsUnsaved) {
  World world;
  add(world, item(7, "Sword"));
  NullSink notices;
  world.load_kept_appraisals("a.bin", std::nullopt, 1000, ServerTime{1.0});
  world.set_appraise_info(ObjectId{7}, plain_profile(), notices);
  EXPECT_EQ(world.appraisals.kept.unsaved_since, 1.0);
  world.appraisals.kept.wall = 5000;
  const auto bytes = world.kept_appraisals_bytes();
  EXPECT_FALSE(world.appraisals.kept.unsaved_since);
  const auto read = AppraisalStore::parse(bytes);
  ASSERT_EQ(read.size(), 1U);
  EXPECT_EQ(read.at(ObjectId{7}).seen, 5000U);
  EXPECT_EQ(read.at(ObjectId{7}).assessed, 1000U);
}

TEST(AppraisalInquiries, FirstPairAndCreatureBits) {
  protocol::AppraisalProfile p;
  p.tables.ints = protocol::PackedHash<std::uint32_t, std::int32_t>{16, {{5, 1}, {5, 2}}};
  p.tables.bools = protocol::PackedHash<std::uint32_t, std::int32_t>{16, {{1, 7}, {2, 0}}};
  p.tables.strings = protocol::PackedHash<std::uint32_t, std::string>{16, {{1, "x"}}};
  EXPECT_EQ(inq::int32(p, 5), 1);
  EXPECT_EQ(inq::int32(p, 6), std::nullopt);
  EXPECT_EQ(inq::int64(p, 5), std::nullopt);
  EXPECT_EQ(inq::boolean(p, 1), true);
  EXPECT_EQ(inq::boolean(p, 2), false);
  EXPECT_EQ(inq::string(p, 1), "x");
  EXPECT_EQ(creature_attribute_enchanted(p, 3), std::nullopt);
  p.creature_profile = protocol::CreatureAppraisalProfile{};
  p.creature_profile->enchantment_bitfield = 0x00040004;
  EXPECT_EQ(creature_attribute_enchanted(p, 3), true);
  EXPECT_EQ(creature_attribute_enchanted(p, 7), std::nullopt);
  p.creature_profile->enchantment_bitfield = 0x00000004;
  EXPECT_EQ(creature_attribute_enchanted(p, 3), false);
  p.creature_profile->enchantment_bitfield = 0;
  EXPECT_EQ(creature_attribute_enchanted(p, 3), std::nullopt);
}

}  // namespace
}  // namespace ostrel::client_model
