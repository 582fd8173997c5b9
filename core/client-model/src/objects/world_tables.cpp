// The World's installed game-data tables for the qualities (vital formulas, quality filter),
// the player description's qualities, the contents lists the server sends, and the player's
// vitals as the rules compute them.

#include <utility>

#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/rules/inquiries.hpp>

namespace ostrel::client_model {

const Qualities* World::player_qualities() const {
  if (!objects.player) {
    return nullptr;
  }
  const Weenie* w = objects.weenie(*objects.player);
  return w != nullptr && w->qualities ? &*w->qualities : nullptr;
}

Qualities* World::player_qualities_mut() {
  if (!objects.player) {
    return nullptr;
  }
  Weenie* w = objects.weenie_mut(*objects.player);
  return w != nullptr && w->qualities ? &*w->qualities : nullptr;
}

const Qualities* World::player_or_desc_qualities() const {
  if (const Qualities* q = player_qualities()) {
    return q;
  }
  return player_desc ? &*player_desc : nullptr;
}

void World::install_vital_formulas(std::optional<assets::Attribute2ndTable> formulas) {
  vital_formulas = std::move(formulas);
}

void World::install_quality_filter(std::optional<assets::QualityFilter> filter) {
  quality_filter = std::move(filter);
}

void World::preserve_vital_formulas_from(World& old) {
  vital_formulas = std::exchange(old.vital_formulas, std::nullopt);
  quality_filter = std::exchange(old.quality_filter, std::nullopt);
}

std::size_t World::apply_player_desc_qualities(const protocol::KcQualities& payload,
                                               ServerTime now) {
  Qualities fresh;
  fresh.apply_kc_qualities(payload, now);
  const std::size_t data_ids = fresh.dids ? fresh.dids->size() : 0;
  player_desc = std::move(fresh);
  install_player_desc();
  return data_ids;
}

void World::install_player_desc() {
  if (!objects.player || !player_desc) {
    return;
  }
  Weenie* w = objects.weenie_mut(*objects.player);
  if (w == nullptr) {
    return;
  }
  w->qualities = *player_desc;
  shop.total_value = w->qualities->inq_int(stat_key::kCoinValue.id());
}

void World::release_player_desc() {
  player_desc.reset();
  if (objects.player) {
    if (Weenie* w = objects.weenie_mut(*objects.player)) {
      w->qualities.reset();
    }
  }
}

void World::view_object_contents(ObjectId container,
                                 const std::vector<std::pair<ObjectId, bool>>& contents,
                                 NoticeSink& notices) {
  ObjectInventory* inv = objects.tables.inventories.get_mut(container);
  if (inv == nullptr) {
    ObjectInventory fresh;
    fresh.container = container;
    objects.tables.inventories.insert(container, std::move(fresh));
    inv = objects.tables.inventories.get_mut(container);
  }
  inv->items.clear();
  inv->containers.clear();
  for (const auto& [id, is_container] : contents) {
    (is_container ? inv->containers : inv->items).push_back(id);
  }
  notices.emit(notice::ContentsChanged{container});
}

std::optional<VitalReading> World::player_vital(rules::VitalPool pool) const {
  const Qualities* q = player_or_desc_qualities();
  if (q == nullptr || !vital_formulas) {
    return std::nullopt;
  }
  // The odd vital id names the pool's maximum, the even one its current value.
  const std::uint32_t maximum_id = 2 * static_cast<std::uint32_t>(pool) + 1;
  const assets::QualityFilter* filter = quality_filter ? &*quality_filter : nullptr;
  const std::optional<std::uint32_t> maximum =
      rules::inq_attribute_2nd(*q, *vital_formulas, maximum_id, rules::Reading::Enchanted, filter);
  const std::optional<std::uint32_t> current = rules::inq_attribute_2nd(
      *q, *vital_formulas, maximum_id + 1, rules::Reading::Enchanted, filter);
  if (!maximum || !current) {
    return std::nullopt;
  }
  return VitalReading{*current, *maximum};
}

}  // namespace ostrel::client_model
