#pragma once

// The spell-component fill: with a vendor open, puts into the buy basket what is missing to
// reach the amounts of spell components the player wants to carry, optionally for one
// category only and up to a money budget, and tells what the vendor cannot supply.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <ostrel/client-model/character/spell_components.hpp>
#include <ostrel/client-model/objects/notice.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

struct ComponentFillReport {
  std::optional<std::string> missing_text;
  std::uint32_t desired = 0;
  std::uint32_t needed = 0;
  std::uint32_t added = 0;
  std::uint32_t absent = 0;
  std::uint32_t short_supplied = 0;
  std::int32_t amount = 0;
  std::int32_t price = 0;
  bool aborted = false;
  bool operator==(const ComponentFillReport&) const = default;
};

enum class CategoryFilter : std::uint8_t { Off, On };

// desired_comps is the player module's wish list (class id to wanted count); budget 0 means
// no budget.
ComponentFillReport fill_component_list(World& world,
                                        const std::map<std::uint32_t, std::int32_t>& desired_comps,
                                        CategoryFilter filter, std::uint32_t category,
                                        std::int32_t budget, NoticeSink& notices);

// Appends "There was not enough: " or ", ", then the component's name.
void add_missing_comp(const ComponentCatalogue& catalogue, std::uint32_t class_id,
                      std::string& missing);

}  // namespace ostrel::client_model
