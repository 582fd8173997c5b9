#include <ostrel/client-model/objects/weenie.hpp>

#include <algorithm>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;
using primitives::write_form;

std::vector<ObjectId> ObjectInventory::all_contents() const {
  std::vector<ObjectId> out;
  out.reserve(items.size() + containers.size());
  out.insert(out.end(), items.begin(), items.end());
  out.insert(out.end(), containers.begin(), containers.end());
  return out;
}

void ObjectInventory::set_placement(ObjectId iid, std::uint32_t loc, std::uint32_t priority) {
  std::erase_if(placements, [&](const InventoryPlacement& p) { return p.iid == iid; });
  if (loc == 0) {
    return;
  }
  placements.insert(placements.begin(), InventoryPlacement{iid, loc, priority});
  std::stable_sort(placements.begin(), placements.end(),
                   [](const InventoryPlacement& a, const InventoryPlacement& b) {
                     return a.priority > b.priority;
                   });
}

void write_form(std::string& out, PositionState state) {
  switch (state) {
    case PositionState::In3dView:
      out += "In3dView";
      return;
    case PositionState::Wielded:
      out += "Wielded";
      return;
    case PositionState::InContainer:
      out += "InContainer";
      return;
    case PositionState::BeingRemoved:
      out += "BeingRemoved";
      return;
  }
  out += "PositionState(?)";
}

void write_form(std::string& out, const Weenie& w) {
  RecordForm(out, "Weenie")
      .field("id", w.id)
      .field("pwd", w.pwd)
      .field("valid", w.valid)
      .field("awaiting_authentication", w.awaiting_authentication)
      .field("marked_for_deletion", w.marked_for_deletion)
      .field("moved_while_marked_for_deletion", w.moved_while_marked_for_deletion)
      .field("being_removed", w.being_removed)
      .field("current_state", w.current_state)
      .field("selected", w.selected)
      .field("waiting", w.waiting)
      .field("sell_state", w.sell_state)
      .field("trade_state", w.trade_state)
      .field("shortcut_num", w.shortcut_num)
      .field("shortcut_ghosted", w.shortcut_ghosted)
      .field("pre_remove_container", w.pre_remove_container)
      .field("pre_remove_wielder", w.pre_remove_wielder)
      .field("pre_remove_location", w.pre_remove_location)
      .field("pre_remove_place", w.pre_remove_place)
      .field("has_phys_obj", w.has_phys_obj)
      .field("phys_has_cell", w.phys_has_cell)
      .field("stamper", w.stamper)
      .field("qualities", w.qualities)
      .field("instance_seq", w.instance_seq)
      .field("house_restriction_ts", w.house_restriction_ts)
      .end();
}

void write_form(std::string& out, const PhysicsPresence& p) {
  RecordForm(out, "PhysicsPresence")
      .field("cell", p.cell)
      .field("state", p.state)
      .field("parent", p.parent)
      .field("setup_id", p.setup_id)
      .end();
}

void write_form(std::string& out, const NullPlaceholder& p) {
  RecordForm(out, "NullPlaceholder")
      .field("update_time", p.update_time)
      .field("parent", p.parent)
      .end();
}

void write_form(std::string& out, const InventoryPlacement& p) {
  RecordForm(out, "InventoryPlacement")
      .field("iid", p.iid)
      .field("loc", p.loc)
      .field("priority", p.priority)
      .end();
}

void write_form(std::string& out, const ObjectInventory& inv) {
  RecordForm(out, "ObjectInventory")
      .field("container", inv.container)
      .field("items", inv.items)
      .field("containers", inv.containers)
      .field("placements", inv.placements)
      .end();
}

void write_form(std::string& out, const LostCell& cell) {
  RecordForm(out, "LostCell").field("cell", cell.cell).field("objects", cell.objects).end();
}

}  // namespace ostrel::client_model
