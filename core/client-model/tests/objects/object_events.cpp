// Object lifecycle events through a small model builder: decoded create payloads go into a
// World, and the tests check the tables, the notices and the requests that come out.

#include <ostrel/client-model/objects/object_events.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {
namespace {

using primitives::CellId;
using primitives::ObjectId;
using primitives::ServerTime;

constexpr std::uint32_t kCell = 0xA9B40022;

// Builds create payloads the way the decoder hands them over.
class ObjectBuilder {
 public:
  ObjectBuilder(std::uint32_t id, std::uint16_t stamp) {
    payload_.id = ObjectId{id};
    payload_.physicsdesc.timestamps.instance = stamp;
    payload_.wdesc.name = "Thing";
  }
  ObjectBuilder& named(std::string name) {
    payload_.wdesc.name = std::move(name);
    return *this;
  }
  ObjectBuilder& in_cell(std::uint32_t cell) {
    protocol::PositionWire position;
    position.objcell_id = cell;
    payload_.physicsdesc.position = position;
    return *this;
  }
  ObjectBuilder& in_container(std::uint32_t container) {
    payload_.wdesc.container_id = ObjectId{container};
    return *this;
  }
  ObjectBuilder& stack(std::uint16_t size, std::uint16_t max) {
    payload_.wdesc.stack_size = size;
    payload_.wdesc.max_stack_size = max;
    return *this;
  }
  ObjectBuilder& pack() {
    payload_.wdesc.items_capacity = 24;
    return *this;
  }
  const protocol::ObjectCreatePayload& payload() const { return payload_; }

 private:
  protocol::ObjectCreatePayload payload_;
};

// A World fed through the plain forms, keeping what it reports.
struct Model {
  World world;
  RecordingSink notices;
  RecordingRequests requests;

  CreateOutcome create(const ObjectBuilder& object, double now) {
    return world.create_or_merge(object.payload(), dispatch_to(notices), requests, ServerTime{now});
  }
  void remove(std::uint32_t id, double now) {
    world.server_says_remove(ObjectId{id}, dispatch_to(notices), ServerTime{now});
  }
  void tick(double now) { world.use_time(dispatch_to(notices), requests, ServerTime{now}); }
  std::vector<Notice> take_notices() { return notices.take(); }

  // The contents list the server sends when the player opens a pack.
  void fill(std::uint32_t container, std::vector<std::uint32_t> items) {
    ObjectInventory inv;
    inv.container = ObjectId{container};
    for (std::uint32_t item : items) {
      inv.items.push_back(ObjectId{item});
    }
    world.objects.tables.inventories.insert(ObjectId{container}, std::move(inv));
  }
};

template <class Kind>
std::size_t count_of(const std::vector<Notice>& notices) {
  std::size_t n = 0;
  for (const Notice& notice : notices) {
    n += std::holds_alternative<Kind>(notice) ? 1 : 0;
  }
  return n;
}

TEST(ModelObjectEvents, CreateOfUnknownObjectBuildsItAndReportsCreated) {
  Model m;
  const CreateOutcome outcome =
      m.create(ObjectBuilder(0x80000010, 4).named("Sword").in_cell(kCell), 10);
  EXPECT_EQ(outcome, CreateOutcome{create_outcome::Instantiated{ObjectId{0x80000010}}});
  const Weenie* w = m.world.objects.weenie(ObjectId{0x80000010});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pwd.name, "Sword");
  EXPECT_EQ(w->instance_seq, 4);
  EXPECT_TRUE(w->valid);
  EXPECT_TRUE(w->has_phys_obj);
  EXPECT_TRUE(w->phys_has_cell);
  ASSERT_NE(m.world.objects.physics(ObjectId{0x80000010}), nullptr);
  EXPECT_EQ(m.world.objects.physics(ObjectId{0x80000010})->cell, CellId{kCell});

  const std::vector<Notice> notices = m.take_notices();
  ASSERT_FALSE(notices.empty());
  // The creation notice closes the step, after what the description reported.
  EXPECT_EQ(notices.back(), Notice{notice::ObjectCreated{ObjectId{0x80000010}}});
  EXPECT_EQ(count_of<notice::ObjectDeleted>(notices), 0U);
  EXPECT_TRUE(m.requests.empty());
}

TEST(ModelObjectEvents, RepeatedCreatesAreOrderedByInstanceStamp) {
  struct Case {
    std::uint16_t known;
    std::uint16_t incoming;
    const char* outcome;  // "merged", "refused", "rebuilt"
  };
  const Case cases[] = {
      {10, 9, "refused"},    {10, 11, "rebuilt"},    {10, 10, "merged"},
      {65535, 2, "rebuilt"}, {0, 0x8000, "refused"}, {0x8000, 0, "rebuilt"},
  };
  for (const Case& c : cases) {
    Model m;
    m.create(ObjectBuilder(0x80000020, c.known).named("Old").in_cell(kCell), 1);
    m.take_notices();
    const CreateOutcome outcome =
        m.create(ObjectBuilder(0x80000020, c.incoming).named("New").in_cell(kCell), 2);
    const std::vector<Notice> notices = m.take_notices();
    const Weenie* w = m.world.objects.weenie(ObjectId{0x80000020});
    ASSERT_NE(w, nullptr);
    const std::string expected = c.outcome;
    const std::string label = std::to_string(c.known) + " then " + std::to_string(c.incoming);
    if (expected == "refused") {
      EXPECT_EQ(
          outcome,
          (CreateOutcome{create_outcome::RefusedOlder{c.incoming, c.known, ObjectId{0x80000020}}}))
          << label;
      EXPECT_EQ(w->pwd.name, "Old") << label;
      EXPECT_TRUE(notices.empty()) << label;
    } else if (expected == "merged") {
      EXPECT_EQ(outcome, CreateOutcome{create_outcome::Merged{ObjectId{0x80000020}}}) << label;
      EXPECT_EQ(w->pwd.name, "New") << label;
      EXPECT_EQ(count_of<notice::ObjectDeleted>(notices), 0U) << label;
      EXPECT_EQ(count_of<notice::ObjectCreated>(notices), 0U) << label;
    } else {
      EXPECT_EQ(outcome, CreateOutcome{create_outcome::Instantiated{ObjectId{0x80000020}}})
          << label;
      EXPECT_EQ(w->pwd.name, "New") << label;
      EXPECT_EQ(w->instance_seq, c.incoming) << label;
      ASSERT_GE(notices.size(), 2U) << label;
      // The old object goes first, then the new one is built.
      EXPECT_EQ(count_of<notice::ObjectDeleted>(notices), 1U) << label;
      EXPECT_EQ(notices.back(), Notice{notice::ObjectCreated{ObjectId{0x80000020}}}) << label;
    }
  }
}

TEST(ModelObjectEvents, CreateOfWeenieWithoutPhysicsAlwaysRebuilds) {
  Model m;
  m.create(ObjectBuilder(0x80000030, 5).in_cell(kCell), 1);
  m.world.objects.tables.physics.remove(ObjectId{0x80000030});
  m.take_notices();
  const CreateOutcome outcome = m.create(ObjectBuilder(0x80000030, 5).in_cell(kCell), 2);
  EXPECT_EQ(outcome, CreateOutcome{create_outcome::Instantiated{ObjectId{0x80000030}}});
  const std::vector<Notice> notices = m.take_notices();
  EXPECT_EQ(count_of<notice::ObjectDeleted>(notices), 1U);
  EXPECT_EQ(count_of<notice::ObjectCreated>(notices), 1U);
}

TEST(ModelObjectEvents, MergeThatMovesAnObjectAsksForItsDescriptionOnce) {
  Model m;
  m.create(ObjectBuilder(0x50000001, 1).named("Player").in_cell(kCell), 0);
  ASSERT_TRUE(m.world.set_player(ObjectId{0x50000001}));
  m.create(ObjectBuilder(0x80000101, 1).pack().in_container(0x50000001), 0);
  m.create(ObjectBuilder(0x80000102, 1).pack().in_container(0x50000001), 0);
  m.fill(0x80000101, {0x80000200});
  m.fill(0x80000102, {});
  m.create(ObjectBuilder(0x80000200, 3).named("Gem").in_container(0x80000101), 1);
  m.requests.take();

  // The same instance arrives in the other pack without a move event.
  m.create(ObjectBuilder(0x80000200, 3).named("Gem").in_container(0x80000102), 2);
  ASSERT_EQ(m.requests.size(), 1U);
  EXPECT_EQ(m.requests.requests()[0],
            Request{protocol::ObjectSendForceObjdesc{ObjectId{0x80000200}}});
  const Weenie* gem = m.world.objects.weenie(ObjectId{0x80000200});
  ASSERT_NE(gem, nullptr);
  EXPECT_TRUE(gem->awaiting_authentication);
  EXPECT_EQ(gem->pwd.container_id, ObjectId{0x80000102});
  // The contents lists follow the move.
  EXPECT_TRUE(m.world.objects.inventory(ObjectId{0x80000101})->items.empty());
  EXPECT_EQ(m.world.objects.inventory(ObjectId{0x80000102})->items,
            (std::vector<ObjectId>{ObjectId{0x80000200}}));

  // The confirming description clears the flag and asks nothing more.
  m.create(ObjectBuilder(0x80000200, 3).named("Gem").in_container(0x80000102), 3);
  EXPECT_EQ(m.requests.size(), 1U);
  EXPECT_FALSE(m.world.objects.weenie(ObjectId{0x80000200})->awaiting_authentication);
}

TEST(ModelObjectEvents, CreateIntoAListedPackKeepsItsRowAndStackSizeFollows) {
  Model m;
  m.create(ObjectBuilder(0x50000002, 1).named("Player").in_cell(kCell), 0);
  ASSERT_TRUE(m.world.set_player(ObjectId{0x50000002}));
  m.create(ObjectBuilder(0x80000110, 1).pack().in_container(0x50000002), 0);
  m.fill(0x80000110, {0x80000111, 0x80000112});
  m.create(ObjectBuilder(0x80000112, 1).named("Pyreals").stack(20, 100).in_container(0x80000110),
           1);
  m.create(ObjectBuilder(0x80000113, 1).named("Gem").in_container(0x80000110), 1);
  // Already listed: stays in its row; not listed: goes to the front.
  EXPECT_EQ(
      m.world.objects.inventory(ObjectId{0x80000110})->items,
      (std::vector<ObjectId>{ObjectId{0x80000113}, ObjectId{0x80000111}, ObjectId{0x80000112}}));
  EXPECT_EQ(m.world.objects.weenie(ObjectId{0x80000112})->current_state,
            PositionState::InContainer);
  m.take_notices();

  EXPECT_TRUE(m.world.server_says_set_stack_size(ObjectId{0x80000112}, 1, 35, 35, m.notices));
  EXPECT_EQ(m.world.objects.weenie(ObjectId{0x80000112})->pwd.stack_size, 35);
  EXPECT_EQ(m.take_notices(),
            (std::vector<Notice>{notice::ObjectChanged{ObjectId{0x80000112}, 0}}));

  // Removing the pack schedules its contents with it.
  m.remove(0x80000110, 10);
  for (std::uint32_t id : {0x80000110U, 0x80000111U, 0x80000112U, 0x80000113U}) {
    ASSERT_NE(m.world.objects.tables.doomed.get(ObjectId{id}), nullptr) << id;
    EXPECT_EQ(m.world.objects.tables.doomed.get(ObjectId{id})->value, 35.0) << id;
  }
  m.take_notices();
  // Whichever falls due first, everything is gone once the pack's own deletion has
  // rescheduled what was still inside it; the id never described reports nothing.
  m.tick(35.5);
  m.tick(61);
  for (std::uint32_t id : {0x80000110U, 0x80000112U, 0x80000113U}) {
    EXPECT_EQ(m.world.objects.weenie(ObjectId{id}), nullptr) << id;
  }
  EXPECT_TRUE(m.world.objects.tables.doomed.empty());
  EXPECT_EQ(count_of<notice::ObjectDeleted>(m.take_notices()), 3U);
}

TEST(ModelObjectEvents, RemoveOfUnknownObjectReportsAnEmptyMove) {
  Model m;
  m.remove(0x80000999, 5);
  const std::vector<Notice> notices = m.take_notices();
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_EQ(notices[0], (Notice{notice::ObjectMoved{ObjectId{0x80000999}, ObjectId{0}, ObjectId{0},
                                                    0, ObjectId{0}, 0, ObjectId{0}, 0}}));
  EXPECT_TRUE(m.world.objects.tables.doomed.empty());
}

TEST(ModelObjectEvents, RemovedObjectStaysUntilItsDestructionFallsDue) {
  Model m;
  m.create(ObjectBuilder(0x80000040, 1).in_cell(kCell), 0);
  m.world.set_selected_object(ObjectId{0x80000040}, SelectionForce::Unforced, m.notices);
  m.take_notices();

  m.remove(0x80000040, 100);
  std::vector<Notice> notices = m.take_notices();
  EXPECT_FALSE(m.world.selected.has_value());
  EXPECT_EQ(m.world.prev_selected, ObjectId{0x80000040});
  EXPECT_EQ(count_of<notice::SelectionChanged>(notices), 1U);
  EXPECT_NE(m.world.objects.weenie(ObjectId{0x80000040}), nullptr);

  m.tick(124.9);
  EXPECT_NE(m.world.objects.weenie(ObjectId{0x80000040}), nullptr);
  EXPECT_EQ(count_of<notice::ObjectDeleted>(m.take_notices()), 0U);

  m.tick(125.1);
  EXPECT_EQ(m.world.objects.weenie(ObjectId{0x80000040}), nullptr);
  EXPECT_EQ(m.world.objects.physics(ObjectId{0x80000040}), nullptr);
  notices = m.take_notices();
  ASSERT_EQ(count_of<notice::ObjectDeleted>(notices), 1U);
}

TEST(ModelObjectEvents, CreateCancelsAPendingDestruction) {
  Model m;
  m.create(ObjectBuilder(0x80000041, 1).in_cell(kCell), 0);
  m.remove(0x80000041, 10);
  m.create(ObjectBuilder(0x80000041, 2).in_cell(kCell), 12);
  m.take_notices();
  m.tick(40);
  EXPECT_NE(m.world.objects.weenie(ObjectId{0x80000041}), nullptr);
  EXPECT_EQ(count_of<notice::ObjectDeleted>(m.take_notices()), 0U);
}

TEST(ModelObjectEvents, RescheduledDestructionOnlyTheLaterEntryDeletes) {
  Model m;
  m.create(ObjectBuilder(0x80000050, 1).in_cell(kCell), 0);
  m.world.schedule_destroy(ObjectId{0x80000050}, ServerTime{10});
  m.world.schedule_destroy(ObjectId{0x80000050}, ServerTime{15});
  EXPECT_EQ(m.world.objects.tables.doom_queue.size(), 2U);
  m.take_notices();
  m.tick(36);
  EXPECT_NE(m.world.objects.weenie(ObjectId{0x80000050}), nullptr);
  m.tick(40.5);
  EXPECT_EQ(m.world.objects.weenie(ObjectId{0x80000050}), nullptr);
  EXPECT_EQ(count_of<notice::ObjectDeleted>(m.take_notices()), 1U);
}

TEST(ModelObjectEvents, DeletingAPackSchedulesWhatIsStillInside) {
  Model m;
  m.create(ObjectBuilder(0x80000060, 1).pack().in_cell(kCell), 0);
  m.create(ObjectBuilder(0x80000061, 1).in_container(0x80000060), 0);
  m.create(ObjectBuilder(0x80000062, 1).in_container(0x80000060), 0);
  m.fill(0x80000060, {0x80000061, 0x80000062, 0x80000063});
  // 0x80000062 has since been dropped into the world: not the pack's to destroy.
  m.world.objects.tables.weenies.get_mut(ObjectId{0x80000062})->pwd.container_id = ObjectId{0};
  m.world.objects.tables.physics.get_mut(ObjectId{0x80000062})->cell = CellId{kCell};
  m.take_notices();

  m.world.delete_object(ObjectId{0x80000060}, dispatch_to(m.notices), ServerTime{50});
  EXPECT_EQ(m.world.objects.weenie(ObjectId{0x80000060}), nullptr);
  EXPECT_EQ(m.world.objects.inventory(ObjectId{0x80000060}), nullptr);
  EXPECT_EQ(count_of<notice::ObjectDeleted>(m.take_notices()), 1U);
  // The item inside and the id only listed (never described) are scheduled for 75 s.
  ASSERT_NE(m.world.objects.tables.doomed.get(ObjectId{0x80000061}), nullptr);
  EXPECT_EQ(m.world.objects.tables.doomed.get(ObjectId{0x80000061})->value, 75.0);
  EXPECT_NE(m.world.objects.tables.doomed.get(ObjectId{0x80000063}), nullptr);
  EXPECT_EQ(m.world.objects.tables.doomed.get(ObjectId{0x80000062}), nullptr);

  m.tick(75.5);
  EXPECT_EQ(m.world.objects.weenie(ObjectId{0x80000061}), nullptr);
  EXPECT_NE(m.world.objects.weenie(ObjectId{0x80000062}), nullptr);
}

TEST(ModelObjectEvents, DeleteOfAnIdNeverHeardOfReportsNothing) {
  Model m;
  m.world.delete_object(ObjectId{0x80000070}, dispatch_to(m.notices), ServerTime{1});
  EXPECT_TRUE(m.take_notices().empty());

  // A bare placeholder is something heard of: its deletion is reported.
  m.world.objects.tables.null_weenies.insert(ObjectId{0x80000071},
                                             NullPlaceholder{ServerTime{0}, {}});
  m.world.delete_object(ObjectId{0x80000071}, dispatch_to(m.notices), ServerTime{1});
  const std::vector<Notice> notices = m.take_notices();
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_EQ(notices[0], Notice{notice::ObjectDeleted{ObjectId{0x80000071}}});
  EXPECT_FALSE(m.world.objects.tables.null_weenies.contains(ObjectId{0x80000071}));
}

TEST(ModelObjectEvents, PlaceholdersAreAskedForEveryTwentySeconds) {
  Model m;
  m.world.objects.tables.null_weenies.insert(ObjectId{0x80000080},
                                             NullPlaceholder{ServerTime{0}, {}});
  m.world.objects.tables.null_physics.insert(ObjectId{0x80000081},
                                             NullPlaceholder{ServerTime{5}, {}});
  m.tick(20);
  EXPECT_TRUE(m.requests.empty());
  m.tick(25.5);
  ASSERT_EQ(m.requests.size(), 2U);
  // Physics placeholders are asked for first.
  EXPECT_EQ(m.requests.requests()[0],
            Request{protocol::ObjectSendForceObjdesc{ObjectId{0x80000081}}});
  EXPECT_EQ(m.requests.requests()[1],
            Request{protocol::ObjectSendForceObjdesc{ObjectId{0x80000080}}});
  m.requests.take();
  m.tick(40);
  EXPECT_TRUE(m.requests.empty());
  m.tick(45.6);
  EXPECT_EQ(m.requests.size(), 2U);
}

TEST(ModelObjectEvents, MaintenanceOffStopsTheStep) {
  Model m;
  m.create(ObjectBuilder(0x80000090, 1).in_cell(kCell), 0);
  m.remove(0x80000090, 0);
  m.world.maintenance_active = false;
  m.tick(100);
  EXPECT_NE(m.world.objects.weenie(ObjectId{0x80000090}), nullptr);
  EXPECT_TRUE(m.world.objects.tables.visible.empty());
  m.world.maintenance_active = true;
  m.tick(101);
  EXPECT_EQ(m.world.objects.weenie(ObjectId{0x80000090}), nullptr);
}

// A dispatch sees the World after the step's change: here it looks the object up when it is
// told of its creation.
TEST(ModelObjectEvents, DispatchSeesTheFinishedStep) {
  World world;
  RecordingRequests requests;
  bool seen_with_weenie = false;
  const NoticeDispatch dispatch = [&](World& w, Notice notice) {
    if (const auto* created = std::get_if<notice::ObjectCreated>(&notice)) {
      seen_with_weenie =
          w.objects.weenie(created->id) != nullptr && w.objects.physics(created->id) != nullptr;
    }
  };
  world.create_or_merge(ObjectBuilder(0x800000A0, 1).in_cell(kCell).payload(), dispatch, requests,
                        ServerTime{0});
  EXPECT_TRUE(seen_with_weenie);
}

}  // namespace
}  // namespace ostrel::client_model
