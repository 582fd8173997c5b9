#include <ostrel/client-model/chat/chat_state.hpp>

#include <ostrel/client-model/objects/names.hpp>
#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

// The public description's bit that marks a player character.
constexpr std::uint32_t kPlayerBit = 0x8;

}  // namespace

std::pair<bool, ObjectId> selected_chat_player(const World& world) {
  if (!world.selected) {
    return {false, ObjectId{}};
  }
  const ObjectId id = *world.selected;
  if (world.player && *world.player == id) {
    return {false, id};
  }
  const Weenie* weenie = world.weenie(id);
  if (weenie == nullptr || (weenie->pwd.bitfield & kPlayerBit) == 0) {
    return {false, id};
  }
  std::optional<std::string> material;
  if (weenie->pwd.material_type) {
    material = world.material_name(*weenie->pwd.material_type);
  }
  if (display_name(*weenie, NameForm::Singular, material).empty()) {
    return {false, id};
  }
  return {true, id};
}

}  // namespace ostrel::client_model
