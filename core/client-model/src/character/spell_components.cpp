#include <ostrel/client-model/character/spell_components.hpp>

#include <algorithm>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;

namespace {
std::int64_t item_count(std::uint32_t stack_size) {
  return std::max<std::int64_t>(stack_size, 1);
}
}  // namespace

ComponentCatalogue ComponentCatalogue::make(
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
    const std::vector<std::pair<std::uint32_t, ComponentBase>>& table) {
  ComponentCatalogue catalogue;
  for (const auto& [scid, wcid] : pairs) {
    catalogue.scid_to_wcid.insert_or_assign(scid, wcid);
    catalogue.wcid_to_scid.insert_or_assign(wcid, scid);
  }
  for (const auto& [scid, base] : table) {
    catalogue.bases.insert_or_assign(scid, base);
  }
  return catalogue;
}

std::uint32_t ComponentCatalogue::class_of(std::uint32_t component_id) const {
  const auto it = scid_to_wcid.find(component_id);
  return it == scid_to_wcid.end() ? 0 : it->second;
}

std::uint32_t ComponentCatalogue::component_of(std::uint32_t class_id) const {
  const auto it = wcid_to_scid.find(class_id);
  return it == wcid_to_scid.end() ? 0 : it->second;
}

std::optional<std::uint32_t> ComponentCatalogue::component_icon(std::uint32_t class_id) const {
  const ComponentBase* base = inq_spell_component_base(component_of(class_id));
  if (base == nullptr || base->icon == 0) {
    return std::nullopt;
  }
  return base->icon;
}

const ComponentBase* ComponentCatalogue::inq_spell_component_base(
    std::uint32_t component_id) const {
  const auto it = bases.find(component_id);
  return it == bases.end() ? nullptr : &it->second;
}

std::uint32_t ComponentCatalogue::category_of(std::uint32_t class_id) const {
  const ComponentBase* base = inq_spell_component_base(component_of(class_id));
  return base == nullptr ? 8 : base->category;
}

ComponentData ComponentData::make(ObjectId object, std::uint32_t class_id, std::string name,
                                  std::uint32_t icon, std::uint32_t stack_size) {
  ComponentData data;
  data.class_id = class_id;
  data.name = std::move(name);
  data.icon = icon;
  const std::int64_t count = item_count(stack_size);
  data.objects.emplace(object, static_cast<std::uint32_t>(count));
  data.num_items = count;
  return data;
}

std::optional<ObjectId> ComponentData::first_object_id() const {
  if (objects.empty()) {
    return std::nullopt;
  }
  return objects.begin()->first;
}

std::vector<ComponentData>& ComponentTracker::list_for(const ComponentCatalogue& catalogue,
                                                       std::uint32_t class_id) {
  if (lists.empty()) {
    lists.resize(kComponentCategoryCount);
  }
  const std::size_t index =
      std::min<std::size_t>(catalogue.category_of(class_id), lists.size() - 1);
  return lists[index];
}

void ComponentTracker::add_component(const ComponentCatalogue& catalogue, ObjectId object,
                                     std::uint32_t class_id, const std::string& name,
                                     std::uint32_t icon, std::uint32_t stack_size) {
  object_ids.insert_or_assign(object, class_id);
  std::vector<ComponentData>& list = list_for(catalogue, class_id);
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const ComponentData& entry) { return !(entry.name < name); });
  if (it != list.end() && it->name == name) {
    // Another class of the same name joins the entry; the entry keeps its first class.
    const std::int64_t count = item_count(stack_size);
    it->objects.insert_or_assign(object, static_cast<std::uint32_t>(count));
    it->num_items += count;
    return;
  }
  list.insert(it, ComponentData::make(object, class_id, name, icon, stack_size));
  class_ids.insert(class_id);
}

void ComponentTracker::remove_component(const ComponentCatalogue& catalogue, ObjectId object,
                                        std::uint32_t class_id, std::uint32_t stack_size) {
  object_ids.erase(object);
  std::vector<ComponentData>& list = list_for(catalogue, class_id);
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const ComponentData& entry) { return entry.class_id == class_id; });
  if (it == list.end()) {
    return;
  }
  it->objects.erase(object);
  it->num_items -= item_count(stack_size);
  if (it->num_items == 0) {
    list.erase(it);
    class_ids.erase(class_id);
  }
}

std::uint8_t ComponentTracker::update_stack_size(const ComponentCatalogue& catalogue,
                                                 ObjectId object, std::uint32_t class_id,
                                                 std::uint32_t stack_size) {
  std::vector<ComponentData>& list = list_for(catalogue, class_id);
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const ComponentData& entry) { return entry.class_id == class_id; });
  if (it == list.end()) {
    return kComponentUnchanged;
  }
  const std::int64_t now_count = item_count(stack_size);
  const auto held = it->objects.find(object);
  const std::int64_t old_count = held == it->objects.end() ? 0 : held->second;
  if (now_count == old_count) {
    return kComponentUnchanged;
  }
  it->num_items += now_count - old_count;
  it->objects.insert_or_assign(object, static_cast<std::uint32_t>(now_count));
  return now_count < old_count ? kComponentShrank : kComponentGrew;
}

const std::vector<ComponentData>& ComponentTracker::category(std::size_t index) const {
  static const std::vector<ComponentData> kNone;
  return index < lists.size() ? lists[index] : kNone;
}

void write_form(std::string& out, const ComponentBase& base) {
  RecordForm(out, "ComponentBase")
      .field("name", base.name)
      .field("category", base.category)
      .field("icon", base.icon)
      .end();
}

void write_form(std::string& out, const ComponentData& data) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> objects;
  for (const auto& [id, count] : data.objects) {
    objects.emplace_back(id.value, count);
  }
  RecordForm(out, "ComponentData")
      .field("class_id", data.class_id)
      .field("name", data.name)
      .field("icon", data.icon)
      .field("objects", objects)
      .field("num_items", data.num_items)
      .end();
}

}  // namespace ostrel::client_model
