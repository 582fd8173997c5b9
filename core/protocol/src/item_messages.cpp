#include <ostrel/protocol/item_messages.hpp>

#include "message_fields.hpp"

namespace ostrel::protocol {

using primitives::RecordForm;

Result<SalvageResult> SalvageResult::read(Reader& reader) {
  return fields::read_as<SalvageResult>(
      reader, [](SalvageResult& m) { return std::tie(m.material, m.workmanship, m.units); });
}
Result<void> SalvageResult::write(Writer& writer) const {
  return fields::put_all(writer, material, workmanship, units);
}

Result<InventoryPutItemInContainer> InventoryPutItemInContainer::read(Reader& reader) {
  return fields::read_as<InventoryPutItemInContainer>(
      reader, [](InventoryPutItemInContainer& m) { return std::tie(m.item, m.container, m.slot); });
}
Result<void> InventoryPutItemInContainer::write(Writer& writer) const {
  return fields::put_all(writer, item, container, slot);
}

Result<InventoryGetAndWieldItem> InventoryGetAndWieldItem::read(Reader& reader) {
  return fields::read_as<InventoryGetAndWieldItem>(
      reader, [](InventoryGetAndWieldItem& m) { return std::tie(m.item, m.slot); });
}
Result<void> InventoryGetAndWieldItem::write(Writer& writer) const {
  return fields::put_all(writer, item, slot);
}

Result<InventoryDropItem> InventoryDropItem::read(Reader& reader) {
  return fields::read_as<InventoryDropItem>(reader,
                                            [](InventoryDropItem& m) { return std::tie(m.item); });
}
Result<void> InventoryDropItem::write(Writer& writer) const {
  return fields::put_all(writer, item);
}

Result<InventoryUseWithTargetEvent> InventoryUseWithTargetEvent::read(Reader& reader) {
  return fields::read_as<InventoryUseWithTargetEvent>(
      reader, [](InventoryUseWithTargetEvent& m) { return std::tie(m.object, m.target); });
}
Result<void> InventoryUseWithTargetEvent::write(Writer& writer) const {
  return fields::put_all(writer, object, target);
}

Result<InventoryUseEvent> InventoryUseEvent::read(Reader& reader) {
  return fields::read_as<InventoryUseEvent>(
      reader, [](InventoryUseEvent& m) { return std::tie(m.object); });
}
Result<void> InventoryUseEvent::write(Writer& writer) const {
  return fields::put_all(writer, object);
}

Result<InventoryStackableMerge> InventoryStackableMerge::read(Reader& reader) {
  return fields::read_as<InventoryStackableMerge>(reader, [](InventoryStackableMerge& m) {
    return std::tie(m.merge_from, m.merge_to, m.amount);
  });
}
Result<void> InventoryStackableMerge::write(Writer& writer) const {
  return fields::put_all(writer, merge_from, merge_to, amount);
}

Result<InventoryStackableSplitToContainer> InventoryStackableSplitToContainer::read(
    Reader& reader) {
  return fields::read_as<InventoryStackableSplitToContainer>(
      reader, [](InventoryStackableSplitToContainer& m) {
        return std::tie(m.stack, m.container, m.slot, m.amount);
      });
}
Result<void> InventoryStackableSplitToContainer::write(Writer& writer) const {
  return fields::put_all(writer, stack, container, slot, amount);
}

Result<InventoryStackableSplitTo3d> InventoryStackableSplitTo3d::read(Reader& reader) {
  return fields::read_as<InventoryStackableSplitTo3d>(
      reader, [](InventoryStackableSplitTo3d& m) { return std::tie(m.stack, m.amount); });
}
Result<void> InventoryStackableSplitTo3d::write(Writer& writer) const {
  return fields::put_all(writer, stack, amount);
}

Result<InventoryGiveObjectRequest> InventoryGiveObjectRequest::read(Reader& reader) {
  return fields::read_as<InventoryGiveObjectRequest>(
      reader, [](InventoryGiveObjectRequest& m) { return std::tie(m.target, m.item, m.amount); });
}
Result<void> InventoryGiveObjectRequest::write(Writer& writer) const {
  return fields::put_all(writer, target, item, amount);
}

Result<ItemUpdateStackSize> ItemUpdateStackSize::read(Reader& reader) {
  return fields::read_as<ItemUpdateStackSize>(reader, [](ItemUpdateStackSize& m) {
    return std::tie(m.sequence, m.item, m.amount, m.new_value);
  });
}
Result<void> ItemUpdateStackSize::write(Writer& writer) const {
  return fields::put_all(writer, sequence, item, amount, new_value);
}

Result<InventoryStackableSplitToWield> InventoryStackableSplitToWield::read(Reader& reader) {
  return fields::read_as<InventoryStackableSplitToWield>(
      reader,
      [](InventoryStackableSplitToWield& m) { return std::tie(m.stack, m.slot, m.amount); });
}
Result<void> InventoryStackableSplitToWield::write(Writer& writer) const {
  return fields::put_all(writer, stack, slot, amount);
}

Result<ItemQueryItemMana> ItemQueryItemMana::read(Reader& reader) {
  return fields::read_as<ItemQueryItemMana>(
      reader, [](ItemQueryItemMana& m) { return std::tie(m.object); });
}
Result<void> ItemQueryItemMana::write(Writer& writer) const {
  return fields::put_all(writer, object);
}

Result<ItemQueryItemManaResponse> ItemQueryItemManaResponse::read(Reader& reader) {
  return fields::read_as<ItemQueryItemManaResponse>(
      reader, [](ItemQueryItemManaResponse& m) { return std::tie(m.object, m.mana, m.success); });
}
Result<void> ItemQueryItemManaResponse::write(Writer& writer) const {
  return fields::put_all(writer, object, mana, success);
}

Result<InventoryCreateTinkeringTool> InventoryCreateTinkeringTool::read(Reader& reader) {
  return fields::read_as<InventoryCreateTinkeringTool>(
      reader, [](InventoryCreateTinkeringTool& m) { return std::tie(m.tool, m.items); });
}
Result<void> InventoryCreateTinkeringTool::write(Writer& writer) const {
  return fields::put_all(writer, tool, items);
}

Result<SalvageResultMessage> SalvageResultMessage::read(Reader& reader) {
  return fields::read_as<SalvageResultMessage>(reader, [](SalvageResultMessage& m) {
    return std::tie(m.skill_used, m.not_salvagable, m.results, m.aug_bonus);
  });
}
Result<void> SalvageResultMessage::write(Writer& writer) const {
  return fields::put_all(writer, skill_used, not_salvagable, results, aug_bonus);
}

void write_form(std::string& out, const SalvageResult& v) {
  RecordForm(out, "SalvageResult")
      .field("material", v.material)
      .field("workmanship", v.workmanship)
      .field("units", v.units)
      .end();
}

void write_form(std::string& out, const InventoryPutItemInContainer& v) {
  RecordForm(out, "InventoryPutItemInContainer")
      .field("item", v.item)
      .field("container", v.container)
      .field("slot", v.slot)
      .end();
}

void write_form(std::string& out, const InventoryGetAndWieldItem& v) {
  RecordForm(out, "InventoryGetAndWieldItem").field("item", v.item).field("slot", v.slot).end();
}

void write_form(std::string& out, const InventoryDropItem& v) {
  RecordForm(out, "InventoryDropItem").field("item", v.item).end();
}

void write_form(std::string& out, const InventoryUseWithTargetEvent& v) {
  RecordForm(out, "InventoryUseWithTargetEvent")
      .field("object", v.object)
      .field("target", v.target)
      .end();
}

void write_form(std::string& out, const InventoryUseEvent& v) {
  RecordForm(out, "InventoryUseEvent").field("object", v.object).end();
}

void write_form(std::string& out, const InventoryStackableMerge& v) {
  RecordForm(out, "InventoryStackableMerge")
      .field("merge_from", v.merge_from)
      .field("merge_to", v.merge_to)
      .field("amount", v.amount)
      .end();
}

void write_form(std::string& out, const InventoryStackableSplitToContainer& v) {
  RecordForm(out, "InventoryStackableSplitToContainer")
      .field("stack", v.stack)
      .field("container", v.container)
      .field("slot", v.slot)
      .field("amount", v.amount)
      .end();
}

void write_form(std::string& out, const InventoryStackableSplitTo3d& v) {
  RecordForm(out, "InventoryStackableSplitTo3d")
      .field("stack", v.stack)
      .field("amount", v.amount)
      .end();
}

void write_form(std::string& out, const InventoryGiveObjectRequest& v) {
  RecordForm(out, "InventoryGiveObjectRequest")
      .field("target", v.target)
      .field("item", v.item)
      .field("amount", v.amount)
      .end();
}

void write_form(std::string& out, const ItemUpdateStackSize& v) {
  RecordForm(out, "ItemUpdateStackSize")
      .field("sequence", v.sequence)
      .field("item", v.item)
      .field("amount", v.amount)
      .field("new_value", v.new_value)
      .end();
}

void write_form(std::string& out, const InventoryStackableSplitToWield& v) {
  RecordForm(out, "InventoryStackableSplitToWield")
      .field("stack", v.stack)
      .field("slot", v.slot)
      .field("amount", v.amount)
      .end();
}

void write_form(std::string& out, const ItemQueryItemMana& v) {
  RecordForm(out, "ItemQueryItemMana").field("object", v.object).end();
}

void write_form(std::string& out, const ItemQueryItemManaResponse& v) {
  RecordForm(out, "ItemQueryItemManaResponse")
      .field("object", v.object)
      .field("mana", v.mana)
      .field("success", v.success)
      .end();
}

void write_form(std::string& out, const InventoryCreateTinkeringTool& v) {
  RecordForm(out, "InventoryCreateTinkeringTool")
      .field("tool", v.tool)
      .field("items", v.items)
      .end();
}

void write_form(std::string& out, const SalvageResultMessage& v) {
  RecordForm(out, "SalvageResultMessage")
      .field("skill_used", v.skill_used)
      .field("not_salvagable", v.not_salvagable)
      .field("results", v.results)
      .field("aug_bonus", v.aug_bonus)
      .end();
}

}  // namespace ostrel::protocol
