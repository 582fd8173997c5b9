#pragma once

// Weenie: the model's record of one object the server has described, and the small records
// the object tables hold beside it (physics presence, placeholders, contents, lost cells).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/client-model/objects/qualities.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/protocol/public_description.hpp>

namespace ostrel::client_model {

using primitives::CellId;
using primitives::ObjectId;
using primitives::ServerTime;

// Where an object is.
enum class PositionState : std::uint8_t { In3dView, Wielded, InContainer, BeingRemoved };

struct Weenie {
  ObjectId id;
  protocol::PublicWeenieDesc pwd;
  bool valid = false;
  bool awaiting_authentication = false;
  bool marked_for_deletion = false;
  bool moved_while_marked_for_deletion = false;
  bool being_removed = false;
  PositionState current_state = PositionState::In3dView;
  bool selected = false;
  bool waiting = false;
  std::uint32_t sell_state = 0;
  std::uint32_t trade_state = 0;
  std::int32_t shortcut_num = 0;
  bool shortcut_ghosted = false;
  // The placement kept while the object is removed from the interface.
  ObjectId pre_remove_container;
  ObjectId pre_remove_wielder;
  std::uint32_t pre_remove_location = 0;
  std::uint32_t pre_remove_place = 0;
  bool has_phys_obj = false;
  bool phys_has_cell = false;
  // Drops property updates older than the last one accepted for the same key.
  std::optional<PropertySequenceGate> stamper;
  // The object's qualities; the player's weenie always has them.
  std::optional<Qualities> qualities;
  std::uint16_t instance_seq = 0;
  std::optional<std::uint8_t> house_restriction_ts;

  bool operator==(const Weenie&) const = default;
};

// A parent link: the parent object and the holding location on it.
using ParentLink = std::pair<ObjectId, std::uint32_t>;

// The physical presence of a described object.
struct PhysicsPresence {
  std::optional<CellId> cell;
  std::uint32_t state = 0;
  std::optional<ParentLink> parent;
  std::uint32_t setup_id = 0;

  bool operator==(const PhysicsPresence&) const = default;
};

// An id the model has heard of but holds no description for.
struct NullPlaceholder {
  ServerTime update_time;
  std::optional<ParentLink> parent;

  bool operator==(const NullPlaceholder&) const = default;
};

struct InventoryPlacement {
  ObjectId iid;
  std::uint32_t loc = 0;
  std::uint32_t priority = 0;

  bool operator==(const InventoryPlacement&) const = default;
};

// The known contents of a container, or of the player.
struct ObjectInventory {
  ObjectId container;
  std::vector<ObjectId> items;
  std::vector<ObjectId> containers;
  std::vector<InventoryPlacement> placements;

  // items followed by containers.
  std::vector<ObjectId> all_contents() const;

  // Drops every placement of iid; when loc is not 0, puts the new one at the front and sorts
  // stably by priority, highest first, so the one just set leads among equal priorities.
  void set_placement(ObjectId iid, std::uint32_t loc, std::uint32_t priority);

  bool operator==(const ObjectInventory&) const = default;
};

// Objects waiting in a cell that is not loaded.
struct LostCell {
  CellId cell;
  std::vector<ObjectId> objects;

  bool operator==(const LostCell&) const = default;
};

void write_form(std::string& out, PositionState state);
void write_form(std::string& out, const Weenie& weenie);
void write_form(std::string& out, const PhysicsPresence& presence);
void write_form(std::string& out, const NullPlaceholder& placeholder);
void write_form(std::string& out, const InventoryPlacement& placement);
void write_form(std::string& out, const ObjectInventory& inventory);
void write_form(std::string& out, const LostCell& cell);

}  // namespace ostrel::client_model
