#include <ostrel/client-model/objects/world.hpp>

#include <gtest/gtest.h>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr ObjectId kPack{0x80000002};
constexpr ObjectId kHyssop{0x80000010};
constexpr ObjectId kMandrake{0x80000011};
constexpr ObjectId kSword{0x80000012};
constexpr ObjectId kGroundHyssop{0x80000013};

// Component 1 (class 100) and 2 (class 200) are herbs (category 3).
ComponentCatalogue herb_catalogue() {
  return ComponentCatalogue::make(
      {{1, 100}, {2, 200}},
      {{1, ComponentBase{"Hyssop", 3, 0x06000100}}, {2, ComponentBase{"Mandrake", 3, 0}}});
}

Weenie item(ObjectId id, std::string name, std::uint32_t wcid, std::uint32_t type,
            std::optional<std::uint16_t> stack, ObjectId container) {
  Weenie w;
  w.id = id;
  w.pwd.name = std::move(name);
  w.pwd.wcid = wcid;
  w.pwd.obj_type = type;
  w.pwd.stack_size = stack;
  w.pwd.icon_id = primitives::DataId{0x06000000 + wcid};
  if (container.value != 0) {
    w.pwd.container_id = container;
  }
  return w;
}

// The player carries hyssop (stack 5) in the main pack and mandrake (no stack size) in a side
// pack, and a sword; another hyssop lies on the ground.
World component_world() {
  World world;
  add_weenie(world, kMe, "");
  world.set_player(kMe);
  world.objects.tables.weenies.insert(kPack, item(kPack, "Pack", 50, 0x200, std::nullopt, kMe));
  world.objects.tables.weenies.insert(kHyssop, item(kHyssop, "Hyssop", 100, 0x1000, 5, kMe));
  world.objects.tables.weenies.insert(kMandrake,
                                      item(kMandrake, "Mandrake", 200, 0x1000, 0, kPack));
  world.objects.tables.weenies.insert(kSword, item(kSword, "Sword", 60, 0x1, std::nullopt, kMe));
  world.objects.tables.weenies.insert(kGroundHyssop,
                                      item(kGroundHyssop, "Hyssop", 100, 0x1000, 3, ObjectId{0}));
  ObjectInventory mine;
  mine.container = kMe;
  mine.items = {kHyssop, kSword};
  mine.containers = {kPack};
  world.objects.tables.inventories.insert(kMe, mine);
  ObjectInventory pack;
  pack.container = kPack;
  pack.items = {kMandrake};
  world.objects.tables.inventories.insert(kPack, pack);
  return world;
}

TEST(SpellComponentsWorld, InstallingTheCatalogueCountsWhatThePlayerCarries) {
  World world = component_world();
  const auto [installed, changed] = world.install_component_catalogue(herb_catalogue());
  EXPECT_TRUE(installed);
  EXPECT_EQ(changed, 2U);
  const auto& herbs = world.magic.components.category(3);
  ASSERT_EQ(herbs.size(), 2U);
  EXPECT_EQ(herbs[0].name, "Hyssop");
  EXPECT_EQ(herbs[0].num_items, 5);
  EXPECT_EQ(herbs[0].icon, 0x06000064U);
  EXPECT_EQ(herbs[1].name, "Mandrake");
  EXPECT_EQ(herbs[1].num_items, 1);  // no stack size counts one
  EXPECT_TRUE(world.spell_component_is_owned(1));
  EXPECT_TRUE(world.spell_component_is_owned(2));
  EXPECT_FALSE(world.spell_component_is_owned(9));
  EXPECT_GE(world.magic.component_serial, 1U);

  // Once per world.
  auto other = herb_catalogue();
  other.bases[5] = ComponentBase{"Ash", 0, 0};
  EXPECT_EQ(world.install_component_catalogue(other), (std::pair<bool, std::size_t>{false, 0}));
  EXPECT_FALSE(world.magic.catalogue.bases.contains(5));
  // An empty catalogue is never installed.
  World fresh = component_world();
  EXPECT_EQ(fresh.install_component_catalogue(ComponentCatalogue{}),
            (std::pair<bool, std::size_t>{false, 0}));
  EXPECT_TRUE(fresh.magic.components.lists.empty());
}

TEST(SpellComponentsWorld, OneItemFollowsItsOwnershipAndStack) {
  World world = component_world();
  world.install_component_catalogue(herb_catalogue());
  const std::uint64_t serial = world.magic.component_serial;
  EXPECT_EQ(world.update_spell_component(kHyssop), kComponentUnchanged);
  EXPECT_EQ(world.magic.component_serial, serial + 1);
  world.objects.weenie_mut(kHyssop)->pwd.stack_size = 8;
  EXPECT_EQ(world.update_spell_component(kHyssop), kComponentGrew);
  world.objects.weenie_mut(kHyssop)->pwd.stack_size = 2;
  EXPECT_EQ(world.update_spell_component(kHyssop), kComponentShrank);
  EXPECT_EQ(world.magic.components.category(3)[0].num_items, 2);
  // Dropped on the ground: it leaves the tracker and its class with it.
  world.objects.weenie_mut(kHyssop)->pwd.container_id.reset();
  EXPECT_EQ(world.update_spell_component(kHyssop), kComponentShrank);
  EXPECT_FALSE(world.spell_component_is_owned(1));
  // A component the player does not own, a non-component and an unknown id change nothing.
  EXPECT_EQ(world.update_spell_component(kGroundHyssop), kComponentUnchanged);
  EXPECT_EQ(world.update_spell_component(kSword), kComponentUnchanged);
  EXPECT_EQ(world.update_spell_component(ObjectId{0x1234}), kComponentUnchanged);
  // Picked up again.
  world.objects.weenie_mut(kGroundHyssop)->pwd.container_id = kPack;
  EXPECT_EQ(world.update_spell_component(kGroundHyssop), kComponentGrew);
  EXPECT_TRUE(world.spell_component_is_owned(1));
}

TEST(SpellComponentsWorld, UpdatingUnderAPackTakesItsContentsAndStragglers) {
  World world = component_world();
  world.install_component_catalogue(herb_catalogue());
  // The ground hyssop arrives in the pack before the pack's contents list says so.
  world.objects.weenie_mut(kGroundHyssop)->pwd.container_id = kPack;
  EXPECT_EQ(world.update_spell_components_under(kPack),
            (std::pair<std::size_t, std::size_t>{3, 1}));
  EXPECT_EQ(world.magic.components.category(3)[0].num_items, 8);
  // A plain item is only itself.
  EXPECT_EQ(world.update_spell_components_under(kSword),
            (std::pair<std::size_t, std::size_t>{1, 0}));
}

TEST(SpellComponentsWorld, MovesAndStackSizesKeepTheTrackerUpToDate) {
  World world = component_world();
  world.install_component_catalogue(herb_catalogue());
  NullSink notices;
  // Picked up from the ground into the side pack.
  world.server_says_move_item(kGroundHyssop, kPack, 0, ObjectId{0}, 0, true, notices);
  EXPECT_EQ(world.magic.components.category(3)[0].num_items, 8);
  // A stack that shrinks on casting.
  world.objects.weenie_mut(kHyssop)->pwd.max_stack_size = 100;
  EXPECT_TRUE(world.server_says_set_stack_size(kHyssop, 1, 4, 40, notices));
  EXPECT_EQ(world.magic.components.category(3)[0].num_items, 7);
  // Dropped: the mandrake leaves the player and the tracker.
  world.server_says_move_item(kMandrake, ObjectId{0}, 0, ObjectId{0}, 0, true, notices);
  EXPECT_FALSE(world.spell_component_is_owned(2));
  EXPECT_EQ(world.magic.components.category(3).size(), 1U);
}

TEST(SpellComponentsWorld, AStackSizePropertyUpdateKeepsTheTrackerUpToDate) {
  World world = component_world();
  world.install_component_catalogue(herb_catalogue());
  NullSink notices;
  ASSERT_TRUE(
      world.apply_stat_update(kHyssop, stat_key::kStackSize, stat_value::Int{2}, 1, notices));
  EXPECT_EQ(world.magic.components.category(3)[0].num_items, 2);
}

TEST(SpellComponentsWorld, InitialiseWithoutPlayerLooksAtNothing) {
  World world;
  EXPECT_EQ(world.initialize_spell_components(), (std::pair<std::size_t, std::size_t>{0, 0}));
  World mine = component_world();
  EXPECT_EQ(mine.initialize_spell_components(), (std::pair<std::size_t, std::size_t>{3, 2}));
}

TEST(SpellComponentsWorld, DesiredLevelsAreSentAndKept) {
  World world;
  RecordingRequests requests;
  EXPECT_EQ(world.set_desired_component_level(requests, 7, 250), 250);
  EXPECT_EQ(world.player_system.desired_comp_level(7), 250);
  EXPECT_EQ(world.set_desired_component_level(requests, 7, 5000), 5000);
  // Above 5000 only reads.
  EXPECT_EQ(world.set_desired_component_level(requests, 7, 5001), 5000);
  EXPECT_EQ(world.set_desired_component_level(requests, 8, 9999), 0);
  ASSERT_EQ(requests.requests().size(), 2U);
  EXPECT_EQ(*requests.requests()[0].get<protocol::ComponentLevelRequest>(),
            (protocol::ComponentLevelRequest{7, 250}));
  world.clear_desired_components(requests);
  ASSERT_EQ(requests.requests().size(), 3U);
  EXPECT_EQ(*requests.requests()[2].get<protocol::ComponentLevelRequest>(),
            (protocol::ComponentLevelRequest{0, -1}));
  EXPECT_TRUE(world.player_system.desired_comps.empty());
}

}  // namespace
}  // namespace ostrel::client_model
