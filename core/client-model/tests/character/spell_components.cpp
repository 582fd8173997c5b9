#include <ostrel/client-model/character/spell_components.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model {
namespace {

// Component 1 (class 100) and 2 (class 200) are herbs (category 3); 3 (class 300) has no base.
ComponentCatalogue herb_catalogue() {
  return ComponentCatalogue::make(
      {{1, 100}, {2, 200}, {3, 300}},
      {{1, ComponentBase{"Hyssop", 3, 0x06000100}}, {2, ComponentBase{"Mandrake", 3, 0}}});
}

TEST(SpellComponentsCatalogue, LaterPairWinsAndLookups) {
  const auto catalogue = ComponentCatalogue::make({{1, 100}, {1, 101}, {2, 101}}, {});
  EXPECT_EQ(catalogue.class_of(1), 101U);
  EXPECT_EQ(catalogue.class_of(9), 0U);
  EXPECT_EQ(catalogue.component_of(101), 2U);
  EXPECT_EQ(catalogue.component_of(100), 1U);
  const auto herbs = herb_catalogue();
  EXPECT_EQ(herbs.component_icon(100), 0x06000100U);
  EXPECT_EQ(herbs.component_icon(200), std::nullopt);
  EXPECT_EQ(herbs.component_icon(300), std::nullopt);
  EXPECT_EQ(herbs.category_of(300), 8U);
  EXPECT_EQ(herbs.category_of(100), 3U);
}

TEST(SpellComponentsTracker, SameNameSharesOneEntryKeepingFirstClass) {
  const auto catalogue = herb_catalogue();
  ComponentTracker tracker;
  tracker.add_component(catalogue, ObjectId{10}, 100, "Hyssop", 1, 5);
  tracker.add_component(catalogue, ObjectId{11}, 200, "Hyssop", 1, 2);
  ASSERT_EQ(tracker.lists.size(), 9U);
  const auto& herbs = tracker.category(3);
  ASSERT_EQ(herbs.size(), 1U);
  EXPECT_EQ(herbs[0].class_id, 100U);
  EXPECT_EQ(herbs[0].num_items, 7);
  EXPECT_TRUE(tracker.component_is_owned(100));
  EXPECT_FALSE(tracker.component_is_owned(200));
  EXPECT_EQ(herbs[0].first_object_id(), ObjectId{10});
}

TEST(SpellComponentsTracker, EntriesStaySortedByName) {
  const auto catalogue = herb_catalogue();
  ComponentTracker tracker;
  tracker.add_component(catalogue, ObjectId{1}, 100, "Mandrake", 0, 1);
  tracker.add_component(catalogue, ObjectId{2}, 200, "Hyssop", 0, 1);
  tracker.add_component(catalogue, ObjectId{3}, 100, "Yarrow", 0, 1);
  std::vector<std::string> names;
  for (const auto& entry : tracker.category(3)) {
    names.push_back(entry.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Hyssop", "Mandrake", "Yarrow"}));
}

TEST(SpellComponentsTracker, StackZeroCountsOneAndLastRemovalDropsEntry) {
  const auto catalogue = herb_catalogue();
  ComponentTracker tracker;
  tracker.add_component(catalogue, ObjectId{1}, 300, "Lead Scarab", 0, 0);
  ASSERT_EQ(tracker.category(8).size(), 1U);
  EXPECT_EQ(tracker.category(8)[0].num_items, 1);
  tracker.remove_component(catalogue, ObjectId{1}, 300, 0);
  EXPECT_TRUE(tracker.category(8).empty());
  EXPECT_FALSE(tracker.component_is_owned(300));
  EXPECT_TRUE(tracker.object_ids.empty());
}

TEST(SpellComponentsTracker, UpdateStackSizeOutcomes) {
  const auto catalogue = herb_catalogue();
  ComponentTracker tracker;
  tracker.add_component(catalogue, ObjectId{1}, 100, "Hyssop", 0, 4);
  EXPECT_EQ(tracker.update_stack_size(catalogue, ObjectId{1}, 100, 4), kComponentUnchanged);
  EXPECT_EQ(tracker.update_stack_size(catalogue, ObjectId{1}, 100, 9), kComponentGrew);
  EXPECT_EQ(tracker.category(3)[0].num_items, 9);
  EXPECT_EQ(tracker.update_stack_size(catalogue, ObjectId{1}, 100, 0), kComponentShrank);
  EXPECT_EQ(tracker.category(3)[0].num_items, 1);
  EXPECT_EQ(tracker.update_stack_size(catalogue, ObjectId{1}, 999, 3), kComponentUnchanged);
}

TEST(SpellComponentsTracker, CategoryBeyondListsIsEmpty) {
  ComponentTracker tracker;
  EXPECT_TRUE(tracker.category(0).empty());
  tracker.add_component(herb_catalogue(), ObjectId{1}, 100, "Hyssop", 0, 1);
  EXPECT_TRUE(tracker.category(20).empty());
}

}  // namespace
}  // namespace ostrel::client_model
