#include <ostrel/client-model/objects/world.hpp>

#include <utility>

namespace ostrel::client_model {

void World::install_material_names(std::map<std::uint32_t, std::string> table) {
  material_names = std::move(table);
}

void World::preserve_material_names_from(World& old) {
  material_names = std::exchange(old.material_names, {});
}

std::optional<std::string> World::material_name(std::uint32_t material_type) const {
  const auto it = material_names.find(material_type);
  if (it == material_names.end()) {
    return std::nullopt;
  }
  return it->second;
}

}  // namespace ostrel::client_model
