// A scripted session through the World: the server's object, placement, stack-size, delete
// and quality messages, as the decoder hands them over, build the client's model, and the
// model's commands produce the requests that go back. Each test follows one stream and
// checks the World, the notices and the requests at the points where they matter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-model/inventory/inventory_lock.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/protocol/archive.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/quality_messages.hpp>

#include "objects/player_builder.hpp"

namespace ostrel::client_model {
namespace {

constexpr std::uint32_t kPack = 0x80000100;
constexpr std::uint32_t kCoins = 0x80000101;
constexpr std::uint32_t kSword = 0x80000102;
constexpr std::uint32_t kChest = 0x80000200;
constexpr std::uint32_t kGem = 0x80000201;
constexpr std::uint32_t kUnknown = 0x8000DEAD;
constexpr std::uint32_t kCell = 0xA9B40022;

// A quality update or removal as it comes off the wire: the opcode and the body after it.
struct QualityEvent {
  std::uint32_t opcode = 0;
  std::vector<std::uint8_t> body;
};

using ServerMessage = std::variant<protocol::ItemCreateObject, protocol::ItemServerSaysContainId,
                                   protocol::ItemWearItem, protocol::ItemUpdateStackSize,
                                   protocol::ItemServerSaysRemove, protocol::ItemDeleteObject,
                                   protocol::ItemOnViewContents, QualityEvent>;

template <class Msg>
QualityEvent quality_event(const Msg& message) {
  protocol::Writer writer(4);
  EXPECT_TRUE(message.write(writer).has_value());
  return QualityEvent{Msg::OPCODE, std::move(writer).finish()};
}

// Builds the server's messages.
struct Server {
  static protocol::ObjectCreatePayload object(std::uint32_t id, std::string name,
                                              std::uint16_t stamp = 1) {
    protocol::ObjectCreatePayload payload;
    payload.id = oid(id);
    payload.physicsdesc.timestamps.instance = stamp;
    payload.wdesc.name = std::move(name);
    return payload;
  }
  static ServerMessage create(protocol::ObjectCreatePayload payload) {
    return protocol::ItemCreateObject{std::move(payload)};
  }
  static ServerMessage create_in_cell(std::uint32_t id, std::string name) {
    protocol::ObjectCreatePayload payload = object(id, std::move(name));
    protocol::PositionWire position;
    position.objcell_id = kCell;
    payload.physicsdesc.position = position;
    return create(std::move(payload));
  }
  static ServerMessage create_pack_in(std::uint32_t id, std::uint32_t container) {
    protocol::ObjectCreatePayload payload = object(id, "Pack");
    payload.wdesc.container_id = oid(container);
    payload.wdesc.items_capacity = 24;
    payload.wdesc.bitfield = 0x00800000;  // takes a pack slot
    return create(std::move(payload));
  }
  static protocol::ObjectCreatePayload coins_in(std::uint32_t container, std::uint16_t stack) {
    protocol::ObjectCreatePayload payload = object(kCoins, "Pyreal");
    payload.wdesc.container_id = oid(container);
    payload.wdesc.stack_size = stack;
    payload.wdesc.max_stack_size = 25000;
    payload.wdesc.wcid = 273;
    return payload;
  }
  static ServerMessage contain(std::uint32_t item, std::uint32_t container, std::uint32_t slot) {
    return protocol::ItemServerSaysContainId{oid(item), oid(container), slot, 0};
  }
  static ServerMessage stack_size(std::uint32_t item, std::uint8_t sequence, std::uint32_t amount,
                                  std::uint32_t value) {
    return protocol::ItemUpdateStackSize{sequence, oid(item), amount, value};
  }
  static ServerMessage view(std::uint32_t container, std::vector<std::uint32_t> items) {
    protocol::ItemOnViewContents message;
    message.container = oid(container);
    for (std::uint32_t item : items) {
      message.contents.push_back(protocol::ContentProfile{oid(item), 0});
    }
    return message;
  }
  static ServerMessage remove(std::uint32_t id) { return protocol::ItemServerSaysRemove{oid(id)}; }
  static ServerMessage destroy(std::uint32_t id) { return protocol::ItemDeleteObject{oid(id), 1}; }
  static ServerMessage int_update(std::uint32_t id, std::uint8_t sequence, std::uint32_t property,
                                  std::int32_t value) {
    return quality_event(protocol::QualitiesUpdateInt{{sequence, oid(id), property, value}});
  }
  static ServerMessage private_int_update(std::uint8_t sequence, std::uint32_t property,
                                          std::int32_t value) {
    return quality_event(protocol::QualitiesPrivateUpdateInt{{sequence, property, value}});
  }
  static ServerMessage private_int_remove(std::uint8_t sequence, std::uint32_t property) {
    return quality_event(protocol::QualitiesPrivateRemoveInt{{sequence, property}});
  }
};

// The client: a World fed message by message, as the runtime serves the server's events,
// with the notices and requests each step leaves.
struct Client {
  World world;
  RecordingSink notices;
  RecordingRequests requests;
  double now = 100.0;
  std::uint32_t dropped = 0;

  Client() { world.set_player(oid(kPlayer)); }

  ServerTime time() const { return ServerTime{now}; }

  void feed(const ServerMessage& message) {
    std::visit([this](const auto& m) { serve(m); }, message);
  }
  void feed(const std::vector<ServerMessage>& messages) {
    for (const ServerMessage& m : messages) {
      feed(m);
    }
  }
  void tick(double at) {
    now = at;
    world.use_time(dispatch_to(notices), requests, time());
  }
  std::vector<Notice> taken() { return notices.take(); }
  std::vector<Request> sent() { return requests.take(); }

  const Weenie& at(std::uint32_t id) const {
    const Weenie* w = world.objects.weenie(oid(id));
    EXPECT_NE(w, nullptr) << std::hex << id;
    return *w;
  }
  std::vector<ObjectId> items_of(std::uint32_t container) const {
    const ObjectInventory* inv = world.objects.inventory(oid(container));
    return inv == nullptr ? std::vector<ObjectId>{} : inv->items;
  }
  std::vector<ObjectId> packs_of(std::uint32_t container) const {
    const ObjectInventory* inv = world.objects.inventory(oid(container));
    return inv == nullptr ? std::vector<ObjectId>{} : inv->containers;
  }

 private:
  void serve(const protocol::ItemCreateObject& m) {
    world.create_or_merge(m.payload, dispatch_to(notices), requests, time());
  }
  void serve(const protocol::ItemServerSaysContainId& m) {
    if (world.objects.weenie(m.item) != nullptr) {
      world.server_says_move_item(m.item, m.container, m.slot, ObjectId{0}, 0, true, notices);
    } else {
      world.server_says_contain_id(m.container, m.item, m.slot, m.container_properties != 0);
    }
  }
  void serve(const protocol::ItemWearItem& m) {
    world.server_says_move_item(m.item, ObjectId{0}, 0, world.objects.player.value_or(ObjectId{0}),
                                m.slot, true, notices);
  }
  void serve(const protocol::ItemUpdateStackSize& m) {
    world.server_says_set_stack_size(m.item, m.sequence, static_cast<std::uint16_t>(m.amount),
                                     m.new_value, notices);
  }
  void serve(const protocol::ItemServerSaysRemove& m) {
    world.server_says_remove(m.object, dispatch_to(notices), time());
  }
  void serve(const protocol::ItemDeleteObject& m) {
    world.delete_object(m.id, dispatch_to(notices), time());
  }
  void serve(const protocol::ItemOnViewContents& m) {
    std::vector<std::pair<ObjectId, bool>> contents;
    for (const protocol::ContentProfile& c : m.contents) {
      contents.emplace_back(c.iid, c.container_properties != 0);
    }
    world.view_object_contents(m.container, contents, notices);
  }
  void serve(const QualityEvent& m) {
    if (update::is_update_opcode(m.opcode)) {
      if (const std::optional<QualityUpdate> u = update::decode(m.opcode, m.body)) {
        world.apply_quality_update(*u, notices);
        return;
      }
    } else if (remove::is_remove_opcode(m.opcode)) {
      if (const std::optional<QualityRemoval> r = remove::decode(m.opcode, m.body)) {
        world.apply_quality_removal(*r, notices);
        return;
      }
    }
    ++dropped;
  }
};

// The player in the world with an empty main pack, as the login leaves them.
void log_in(Client& c) {
  c.feed({Server::create_in_cell(kPlayer, "Ilsa"), Server::view(kPlayer, {})});
  c.taken();
  c.sent();
}

TEST(WorldStream, CreatesAndContentsBuildThePlayersPossessions) {
  Client c;
  log_in(c);
  ASSERT_NE(c.world.player_qualities(), nullptr);

  c.feed({Server::create_pack_in(kPack, kPlayer), Server::view(kPack, {}),
          Server::create(Server::coins_in(kPack, 10))});
  EXPECT_EQ(c.packs_of(kPlayer), (std::vector<ObjectId>{oid(kPack)}));
  EXPECT_TRUE(c.items_of(kPlayer).empty());
  EXPECT_EQ(c.items_of(kPack), (std::vector<ObjectId>{oid(kCoins)}));
  EXPECT_EQ(c.at(kCoins).current_state, PositionState::InContainer);
  EXPECT_TRUE(c.world.objects.is_owned_by_player(oid(kCoins)));
  EXPECT_EQ(c.world.objects.top_owner(oid(kCoins)), oid(kPlayer));

  const std::vector<Notice> notices = c.taken();
  std::vector<Notice> created;
  for (const Notice& n : notices) {
    if (std::holds_alternative<notice::ObjectCreated>(n)) {
      created.push_back(n);
    }
  }
  EXPECT_EQ(created, (std::vector<Notice>{notice::ObjectCreated{oid(kPack)},
                                          notice::ObjectCreated{oid(kCoins)}}));
  EXPECT_NE(std::find(notices.begin(), notices.end(), Notice{notice::ContentsChanged{oid(kPack)}}),
            notices.end());
  // Nothing the server described needs asking for.
  EXPECT_TRUE(c.sent().empty());
}

TEST(WorldStream, RepeatedCreatesMergeWithoutDuplicatesAndStaleOnesAreRefused) {
  Client c;
  log_in(c);
  c.feed({Server::create_pack_in(kPack, kPlayer), Server::view(kPack, {}),
          Server::create(Server::coins_in(kPack, 10))});
  c.taken();

  // The same instance again: merged, listed once, the new stack size taken.
  c.feed(Server::create(Server::coins_in(kPack, 12)));
  EXPECT_EQ(c.items_of(kPack), (std::vector<ObjectId>{oid(kCoins)}));
  EXPECT_EQ(c.at(kCoins).pwd.stack_size, 12);
  EXPECT_EQ(c.world.objects.tables.weenies.size(), 3U);

  // An older instance of the same object is refused: nothing changes.
  protocol::ObjectCreatePayload old = Server::coins_in(kPack, 99);
  c.feed(Server::create(old));
  protocol::ObjectCreatePayload older = old;
  older.physicsdesc.timestamps.instance = 0;
  c.taken();
  c.feed(Server::create(older));
  EXPECT_EQ(c.at(kCoins).pwd.stack_size, 99);
  EXPECT_TRUE(c.taken().empty());

  // A newer instance replaces the object: deleted, then created afresh.
  protocol::ObjectCreatePayload newer = Server::coins_in(kPack, 5);
  newer.physicsdesc.timestamps.instance = 2;
  c.feed(Server::create(newer));
  const std::vector<Notice> notices = c.taken();
  const auto deleted =
      std::find(notices.begin(), notices.end(), Notice{notice::ObjectDeleted{oid(kCoins)}});
  const auto created =
      std::find(notices.begin(), notices.end(), Notice{notice::ObjectCreated{oid(kCoins)}});
  ASSERT_NE(deleted, notices.end());
  ASSERT_NE(created, notices.end());
  EXPECT_LT(deleted, created);
  EXPECT_EQ(c.at(kCoins).instance_seq, 2);
  EXPECT_EQ(c.items_of(kPack), (std::vector<ObjectId>{oid(kCoins)}));
}

TEST(WorldStream, StackSizesAndPropertiesPassTheSequenceGate) {
  Client c;
  log_in(c);
  c.feed({Server::create_pack_in(kPack, kPlayer), Server::view(kPack, {}),
          Server::create(Server::coins_in(kPack, 10))});
  c.taken();

  c.feed(Server::stack_size(kCoins, 5, 40, 40));
  EXPECT_EQ(c.at(kCoins).pwd.stack_size, 40);
  EXPECT_EQ(c.at(kCoins).pwd.value, 40U);
  EXPECT_EQ(c.taken(), (std::vector<Notice>{notice::ObjectChanged{oid(kCoins), 0}}));
  // An older stack size is dropped; the stack-size key has its own sequence.
  c.feed(Server::stack_size(kCoins, 4, 30, 30));
  EXPECT_EQ(c.at(kCoins).pwd.stack_size, 40);
  EXPECT_TRUE(c.taken().empty());
  // More than the stack holds is not applied.
  c.feed(Server::stack_size(kCoins, 6, 30000, 1));
  EXPECT_EQ(c.at(kCoins).pwd.stack_size, 40);

  // The value property: applied, then an older one dropped.
  c.feed({Server::int_update(kCoins, 3, 19, 45), Server::int_update(kCoins, 2, 19, 1)});
  EXPECT_EQ(c.at(kCoins).pwd.value, 45U);
  EXPECT_EQ(c.taken(), (std::vector<Notice>{notice::ObjectChanged{oid(kCoins), 0},
                                            notice::PropertyUpdated{oid(kCoins), 0x10013}}));

  // The player's own coins arrive by the private form and reach the vendor session.
  c.feed(Server::private_int_update(1, 20, 4500));
  EXPECT_EQ(c.world.player_qualities()->inq_int(20), 4500);
  EXPECT_EQ(c.world.shop.total_value, 4500);
  c.feed(Server::private_int_remove(2, 20));
  EXPECT_EQ(c.world.shop.total_value, 0);
  EXPECT_EQ(c.dropped, 0U);
  EXPECT_TRUE(c.sent().empty());
}

TEST(WorldStream, EventsForUnknownObjectsChangeNothing) {
  Client c;
  log_in(c);
  const std::size_t known = c.world.objects.tables.weenies.size();
  c.feed({Server::stack_size(kUnknown, 1, 5, 5), Server::int_update(kUnknown, 1, 19, 5),
          Server::remove(kUnknown), Server::destroy(0x8000BEEF)});
  EXPECT_EQ(c.world.objects.tables.weenies.size(), known);
  EXPECT_EQ(c.world.objects.weenie(oid(kUnknown)), nullptr);
  // The remove of an unknown id still tells the interface the id is gone from where it
  // might show; nothing else is reported, and nothing is asked of the server.
  EXPECT_EQ(c.taken(),
            (std::vector<Notice>{notice::ObjectMoved{oid(kUnknown), ObjectId{0}, ObjectId{0}, 0,
                                                     ObjectId{0}, 0, ObjectId{0}, 0}}));
  EXPECT_TRUE(c.sent().empty());
  // A contain event for an item not yet described lists it in a viewed container.
  c.feed(Server::contain(kUnknown, kPlayer, 0));
  EXPECT_EQ(c.items_of(kPlayer), (std::vector<ObjectId>{oid(kUnknown)}));
  // A message that does not decode is dropped.
  QualityEvent broken = quality_event(protocol::QualitiesUpdateInt{{1, oid(kPlayer), 19, 5}});
  broken.body.pop_back();
  c.feed(broken);
  EXPECT_EQ(c.dropped, 1U);
}

TEST(WorldStream, ContainedObjectsOfADeletedContainerAreDestroyedLater) {
  Client c;
  log_in(c);
  c.feed({Server::create_in_cell(kChest, "Chest"), Server::view(kChest, {})});
  protocol::ObjectCreatePayload gem = Server::object(kGem, "Gem");
  gem.wdesc.container_id = oid(kChest);
  c.feed(Server::create(gem));
  EXPECT_EQ(c.items_of(kChest), (std::vector<ObjectId>{oid(kGem)}));
  c.taken();

  c.feed(Server::destroy(kChest));
  EXPECT_EQ(c.world.objects.weenie(oid(kChest)), nullptr);
  EXPECT_EQ(c.world.objects.inventory(oid(kChest)), nullptr);
  const std::vector<Notice> notices = c.taken();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back(), Notice{notice::ObjectDeleted{oid(kChest)}});
  // The gem lies nowhere now and waits 25 s for a fresh description.
  ASSERT_NE(c.world.objects.weenie(oid(kGem)), nullptr);
  c.tick(c.now + 24.0);
  EXPECT_NE(c.world.objects.weenie(oid(kGem)), nullptr);
  c.tick(c.now + 2.0);
  EXPECT_EQ(c.world.objects.weenie(oid(kGem)), nullptr);
  EXPECT_EQ(c.taken().back(), Notice{notice::ObjectDeleted{oid(kGem)}});
}

TEST(WorldStream, RemovedObjectsAreDestroyedUnlessDescribedAgain) {
  Client c;
  log_in(c);
  c.feed({Server::create_in_cell(kSword, "Sword"), Server::create_in_cell(kGem, "Gem")});
  c.feed({Server::remove(kSword), Server::remove(kGem)});
  c.tick(c.now + 10.0);
  // Described again before its time: kept.
  c.feed(Server::create_in_cell(kGem, "Gem"));
  c.taken();
  c.tick(c.now + 20.0);
  EXPECT_EQ(c.world.objects.weenie(oid(kSword)), nullptr);
  EXPECT_NE(c.world.objects.weenie(oid(kGem)), nullptr);
  EXPECT_EQ(c.taken(),
            (std::vector<Notice>{notice::ObjectMoved{oid(kSword), ObjectId{0}, ObjectId{0}, 0,
                                                     ObjectId{0}, 0, ObjectId{0}, 0},
                                 notice::ObjectDeleted{oid(kSword)}}));
}

TEST(WorldStream, WieldingAndUnwieldingMoveTheEquipMasks) {
  Client c;
  log_in(c);
  protocol::ObjectCreatePayload shirt = Server::object(kSword, "Shirt");
  shirt.wdesc.container_id = oid(kPlayer);
  shirt.wdesc.valid_locations = 0x00000002 | 0x00000040;  // shirt and trousers, a robe
  shirt.wdesc.priority = 0x8;
  c.feed(Server::create(shirt));
  c.feed(protocol::ItemWearItem{oid(kSword), 0x00000002});
  EXPECT_EQ(c.world.inventory_mask, 0x42U);
  EXPECT_EQ(c.world.clothing_priority_mask, 0x8U);
  EXPECT_EQ(c.at(kSword).current_state, PositionState::Wielded);
  EXPECT_TRUE(c.items_of(kPlayer).empty());
  // Worn clothing fills every location it may take.
  EXPECT_EQ(c.world.inv_slots.item_at(0x2), oid(kSword));
  EXPECT_EQ(c.world.inv_slots.item_at(0x40), oid(kSword));
  c.feed(Server::contain(kSword, kPlayer, 0));
  EXPECT_EQ(c.world.inv_slots.item_at(0x2), std::nullopt);
  EXPECT_EQ(c.world.inv_slots.item_at(0x40), std::nullopt);
  EXPECT_EQ(c.world.inventory_mask, 0U);
  EXPECT_EQ(c.world.clothing_priority_mask, 0U);
  EXPECT_EQ(c.items_of(kPlayer), (std::vector<ObjectId>{oid(kSword)}));
}

TEST(WorldStream, CommandsProduceTheirRequestsInOrder) {
  Client c;
  log_in(c);
  c.feed(Server::create_in_cell(kGem, "Gem"));
  c.sent();
  InventorySinks sinks{c.notices, c.requests};
  ASSERT_TRUE(
      attempt_put_in_container(c.world, oid(kGem), oid(kPlayer), 0, sinks, c.time(), Quiet::No)
          .has_value());
  c.world.set_player_option(c.requests, 0, false, c.time());  // AutoRepeatAttack, sent at once
  c.world.set_player_option(c.requests, 8, false, c.time());  // ShowTooltips, saved later
  c.world.train_attribute(c.requests, 1, 100);
  EXPECT_EQ(c.sent(),
            (std::vector<Request>{protocol::InventoryPutItemInContainer{oid(kGem), oid(kPlayer), 0},
                                  protocol::CharacterPlayerOptionChangedEvent{0, 0},
                                  protocol::TrainAttribute{1, 100}}));
  // The pickup lands: the move releases the lock.
  c.feed(Server::contain(kGem, kPlayer, 0));
  EXPECT_FALSE(c.world.request_lock.held());
}

TEST(WorldStream, InventoryLockIsReleasedWhenItsObjectIsDeleted) {
  Client c;
  log_in(c);
  c.feed(Server::create_in_cell(kGem, "Gem"));
  InventorySinks sinks{c.notices, c.requests};
  ASSERT_TRUE(
      attempt_put_in_container(c.world, oid(kGem), oid(kPlayer), 0, sinks, c.time(), Quiet::No)
          .has_value());
  ASSERT_TRUE(c.world.request_lock.held());
  EXPECT_FALSE(inventory_gate(c.world).has_value());
  c.feed(Server::destroy(kGem));
  EXPECT_FALSE(c.world.request_lock.held());
  EXPECT_TRUE(inventory_gate(c.world).has_value());
}

TEST(WorldStream, InventoryLockIsReleasedAfterTheTimeOutOnTheFrameStep) {
  Client c;
  log_in(c);
  c.feed(Server::create_in_cell(kGem, "Gem"));
  InventorySinks sinks{c.notices, c.requests};
  const double sent_at = c.now;
  ASSERT_TRUE(
      attempt_put_in_container(c.world, oid(kGem), oid(kPlayer), 0, sinks, c.time(), Quiet::No)
          .has_value());
  c.tick(sent_at + 14.5);
  EXPECT_TRUE(c.world.request_lock.held());
  c.tick(sent_at + 15.0);
  EXPECT_FALSE(c.world.request_lock.held());
  EXPECT_FALSE(c.at(kGem).waiting);
}

TEST(WorldStream, InventoryLockIsReleasedWhenItsObjectLeavesThePlayer) {
  Client c;
  log_in(c);
  c.feed({Server::create_pack_in(kPack, kPlayer), Server::view(kPack, {}),
          Server::create(Server::coins_in(kPack, 10)), Server::create_in_cell(kChest, "Chest"),
          Server::view(kChest, {})});
  InventorySinks sinks{c.notices, c.requests};
  ASSERT_TRUE(
      attempt_put_in_container(c.world, oid(kCoins), oid(kChest), 0, sinks, c.time(), Quiet::No)
          .has_value());
  ASSERT_TRUE(c.world.request_lock.held());
  // The pack the coins are in goes to the chest: the coins left the player without an
  // event of their own, so the request about them will not be answered.
  c.feed(Server::contain(kPack, kChest, 0));
  EXPECT_TRUE(c.world.request_lock.held());
  c.tick(c.now + 0.1);
  EXPECT_FALSE(c.world.request_lock.held());
}

}  // namespace
}  // namespace ostrel::client_model
