#pragma once

// The records the inventory keeps in the World: the one outstanding inventory request, the
// last stack split sent, the pending list row, the equip unblock and the item run. Plain
// data only; the operations live in the inventory headers beside this one.

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-contract/ui_request_types.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/rules/slots.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;
using primitives::ServerTime;

// The kind of the outstanding inventory request; None means the lock is free.
enum class InventoryRequest : std::uint32_t {
  None = 0,
  Merge,
  Split,
  Move,
  PickUp,
  PutInContainer,
  Drop,
  Wield,
  ViewAsGroundContainer,
  Give,
  ShopEvent,
};

// The one inventory request the server has not answered yet.
struct RequestLock {
  InventoryRequest pending = InventoryRequest::None;
  // The object the request moves (the item, not where it goes).
  std::optional<ObjectId> object;
  ServerTime at;
  // The moved object was in the player's possession when the request went out; losing it
  // afterwards releases the lock.
  bool object_was_owned = false;

  bool held() const { return pending != InventoryRequest::None; }
  bool operator==(const RequestLock&) const = default;
};

// The last stack split sent; the arriving stack is matched against it.
struct PendingSplit {
  std::uint32_t wcid = 0;
  std::uint32_t stack_size = 0;
  ServerTime at;
  bool operator==(const PendingSplit&) const = default;
};

// The row a list shows for an item on its way there.
struct PendingRow {
  ObjectId item;
  ObjectId container;
  bool containers_list = false;
  std::uint32_t index = 0;
  bool operator==(const PendingRow&) const = default;
};

// Moving a worn item out of the way so that another can be wielded in its place.
struct UnblockState {
  std::optional<ObjectId> blocking_id;
  std::optional<ObjectId> blocked_id;
  std::optional<ObjectId> blocking_dest_id;
  rules::SlotSide blocked_side = rules::SlotSide::Null;
  std::uint32_t blocked_spell_id = 0;
  std::uint32_t unblock_attempt_num = 0;
  bool operator==(const UnblockState&) const = default;
};

// Where an item was when a step's request went out.
struct ItemPlace {
  std::optional<ObjectId> container;
  std::optional<ObjectId> wielder;
  std::optional<std::uint16_t> stack;
  bool operator==(const ItemPlace&) const = default;
};

// Why an item run ended.
namespace item_run_end {
struct Done {
  bool operator==(const Done&) const = default;
};
struct TargetGone {
  std::string name;
  bool operator==(const TargetGone&) const = default;
};
struct PackFull {
  std::string name;
  bool operator==(const PackFull&) const = default;
};
struct LeftWorld {
  bool operator==(const LeftWorld&) const = default;
};
struct Combat {
  bool operator==(const Combat&) const = default;
};
struct Refused {
  bool operator==(const Refused&) const = default;
};
struct Died {
  bool operator==(const Died&) const = default;
};
struct Teleported {
  bool operator==(const Teleported&) const = default;
};
}  // namespace item_run_end

using ItemRunEnd =
    std::variant<item_run_end::Done, item_run_end::TargetGone, item_run_end::PackFull,
                 item_run_end::LeftWorld, item_run_end::Combat, item_run_end::Refused,
                 item_run_end::Died, item_run_end::Teleported>;

// The scroll a learning run is reading.
struct Reading {
  ObjectId item;
  std::uint32_t spell = 0;
  std::uint32_t uses_done = 0;
  ServerTime sent;
  bool busy = false;
  bool operator==(const Reading&) const = default;
};

// A series of single inventory moves, one request at a time.
struct ItemRun {
  client_contract::ItemRunKind kind = client_contract::ItemRunKind::Move;
  std::deque<client_contract::ItemStep> steps;
  std::uint32_t total = 0;
  std::uint32_t done = 0;
  std::uint32_t skipped = 0;
  std::optional<std::pair<client_contract::ItemStep, ItemPlace>> waiting_on;
  std::uint32_t arranged = 0;
  std::optional<Reading> reading;
  std::optional<ServerTime> next_read;
  std::uint8_t busy_tries = 0;
  std::uint32_t learned = 0;
  std::optional<ItemRunEnd> stop;
  bool operator==(const ItemRun&) const = default;
};

void write_form(std::string& out, InventoryRequest kind);
void write_form(std::string& out, const RequestLock& lock);
void write_form(std::string& out, const PendingSplit& split);
void write_form(std::string& out, const PendingRow& row);
void write_form(std::string& out, const ItemPlace& place);

}  // namespace ostrel::client_model
