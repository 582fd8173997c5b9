#pragma once

// The spell components the player carries, so that a cast can be refused before it is sent
// when a component is missing and the interface can list components by category. The
// catalogue maps the component ids of spell formulas to the weenie classes of the items that
// carry them; the tracker holds the player's component items, by category, merged by name.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <ostrel/primitives/ids.hpp>

namespace ostrel::client_model {

using primitives::ObjectId;

struct ComponentBase {
  std::string name;
  std::uint32_t category = 0;
  std::uint32_t icon = 0;  // picture data id

  bool operator==(const ComponentBase&) const = default;
};

struct ComponentCatalogue {
  std::map<std::uint32_t, std::uint32_t> wcid_to_scid;
  std::map<std::uint32_t, std::uint32_t> scid_to_wcid;
  std::map<std::uint32_t, ComponentBase> bases;

  // pairs are (component id, weenie class id); a key given twice keeps the later pair.
  static ComponentCatalogue make(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs,
                                 const std::vector<std::pair<std::uint32_t, ComponentBase>>& table);

  // 0 when the component id has no class.
  std::uint32_t class_of(std::uint32_t component_id) const;
  // 0 when the class carries no component.
  std::uint32_t component_of(std::uint32_t class_id) const;
  std::optional<std::uint32_t> component_icon(std::uint32_t class_id) const;
  const ComponentBase* inq_spell_component_base(std::uint32_t component_id) const;
  // The category a class is listed in: 8 when its component has no base.
  std::uint32_t category_of(std::uint32_t class_id) const;

  bool operator==(const ComponentCatalogue&) const = default;
};

struct ComponentData {
  std::uint32_t class_id = 0;
  std::string name;
  std::uint32_t icon = 0;
  std::map<ObjectId, std::uint32_t> objects;  // each item and the count it adds
  std::int64_t num_items = 0;

  // One object counting max(stack size, 1).
  static ComponentData make(ObjectId object, std::uint32_t class_id, std::string name,
                            std::uint32_t icon, std::uint32_t stack_size);
  std::optional<ObjectId> first_object_id() const;

  bool operator==(const ComponentData&) const = default;
};

inline constexpr std::size_t kComponentCategoryCount = 9;

// The outcome of one item's update: nothing, added or grew, removed or shrank.
inline constexpr std::uint8_t kComponentUnchanged = 0;
inline constexpr std::uint8_t kComponentGrew = 1;
inline constexpr std::uint8_t kComponentShrank = 2;

struct ComponentTracker {
  std::map<ObjectId, std::uint32_t> object_ids;
  std::set<std::uint32_t> class_ids;
  // Empty until the first change, then one list per category 0 to 8, each sorted by name
  // with no name twice.
  std::vector<std::vector<ComponentData>> lists;

  void add_component(const ComponentCatalogue& catalogue, ObjectId object, std::uint32_t class_id,
                     const std::string& name, std::uint32_t icon, std::uint32_t stack_size);
  void remove_component(const ComponentCatalogue& catalogue, ObjectId object,
                        std::uint32_t class_id, std::uint32_t stack_size);
  std::uint8_t update_stack_size(const ComponentCatalogue& catalogue, ObjectId object,
                                 std::uint32_t class_id, std::uint32_t stack_size);
  bool component_is_owned(std::uint32_t class_id) const { return class_ids.contains(class_id); }
  // The list of a category; empty beyond the last.
  const std::vector<ComponentData>& category(std::size_t index) const;

  bool operator==(const ComponentTracker&) const = default;

 private:
  std::vector<ComponentData>& list_for(const ComponentCatalogue& catalogue, std::uint32_t class_id);
};

void write_form(std::string& out, const ComponentBase& base);
void write_form(std::string& out, const ComponentData& data);

}  // namespace ostrel::client_model
