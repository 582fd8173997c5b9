#include <fmt/format.h>

#include <ostrel/client-model/objects/world.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kExpiryChatType = 7;
constexpr std::uint32_t kCooldownIdBit = 0x8000;
constexpr std::uint32_t kPenaltySpell = 666;

// Lends the world's table of beneficial spells to a registry operation as its classifier and
// puts it back when the operation is over, however it ends.
class LentClassifier {
 public:
  explicit LentClassifier(MagicState& magic)
      : magic_(magic), table_(std::move(magic.spell_beneficial)) {
    magic_.spell_beneficial.clear();
  }
  LentClassifier(const LentClassifier&) = delete;
  LentClassifier& operator=(const LentClassifier&) = delete;
  ~LentClassifier() { magic_.spell_beneficial = std::move(table_); }

  rules::Classifier classifier() const {
    return [this](std::uint32_t enchantment_id) {
      const auto it = table_.find(enchantment_id & 0xFFFFU);
      if (it == table_.end()) {
        return rules::Classification::Neither;
      }
      return it->second ? rules::Classification::Beneficial : rules::Classification::Harmful;
    };
  }

 private:
  MagicState& magic_;
  std::map<std::uint32_t, bool> table_;
};

rules::EnchantmentRegistry* player_registry(World& world) {
  Qualities* qualities = world.player_qualities_mut();
  return qualities == nullptr ? nullptr : &qualities->enchantments_mut();
}

void player_changed(const World& world, NoticeSink& notices) {
  if (world.objects.player) {
    notices.emit(notice::ObjectChanged{*world.objects.player, 0});
  }
}

// Runs one of the registry's purges on the player's enchantments; the runtime hears of the
// player whether or not anything went.
bool purge_player(World& world, NoticeSink& notices,
                  bool (rules::EnchantmentRegistry::*purge)(const rules::Classifier&)) {
  bool purged = false;
  if (rules::EnchantmentRegistry* registry = player_registry(world)) {
    const LentClassifier lent(world.magic);
    purged = (registry->*purge)(lent.classifier());
  }
  player_changed(world, notices);
  return purged;
}

}  // namespace

bool World::update_player_enchantment(const protocol::Enchantment& wire,
                                      primitives::ServerTime now) {
  rules::EnchantmentRegistry* registry = player_registry(*this);
  if (registry == nullptr) {
    return false;
  }
  const LentClassifier lent(magic);
  return registry->update_enchantment_counted(rules::Enchantment::from_wire(wire, now),
                                              lent.classifier());
}

std::uint32_t World::update_player_enchantments(std::span<const protocol::Enchantment> list,
                                                NoticeSink& notices, primitives::ServerTime now) {
  std::uint32_t updated = 0;
  for (const protocol::Enchantment& wire : list) {
    if (update_player_enchantment(wire, now)) {
      ++updated;
    }
  }
  player_changed(*this, notices);
  return updated;
}

bool World::remove_player_enchantment(std::uint32_t enchantment_id) {
  rules::EnchantmentRegistry* registry = player_registry(*this);
  if (registry == nullptr) {
    return false;
  }
  const LentClassifier lent(magic);
  return registry->remove_enchantment_counted(enchantment_id, lent.classifier());
}

std::pair<std::uint32_t, std::uint32_t> World::remove_player_enchantments(
    std::span<const std::uint32_t> ids, bool report, NoticeSink& notices) {
  std::optional<std::uint32_t> vitae_id;
  if (const rules::EnchantmentRegistry* registry = player_registry(*this)) {
    if (registry->vitae) {
      vitae_id = registry->vitae->id;
    }
  }
  std::uint32_t removed = 0;
  if (player_qualities() != nullptr) {
    for (std::uint32_t id : ids) {
      if (remove_player_enchantment(id)) {
        ++removed;
      }
    }
    player_changed(*this, notices);
  }
  if (ids.empty()) {
    return {removed, 0};
  }
  std::uint32_t lines = 0;
  for (std::uint32_t id : ids) {
    if (report && notify_of_enchantment_removal(id)) {
      ++lines;
    }
    // Losing vitae changes the player's maximum vitals once more.
    if (vitae_id && id == *vitae_id) {
      player_changed(*this, notices);
    }
  }
  return {removed, lines};
}

bool World::notify_of_enchantment_removal(std::uint32_t enchantment_id) {
  if (chat.squelch.is_squelched(ObjectId{0}, "", kExpiryChatType) ||
      (enchantment_id & kCooldownIdBit) != 0) {
    return false;
  }
  if (!world_rules.enchantment_expiry_line) {
    return false;
  }
  const std::uint32_t spell_id = enchantment_id & 0xFFFFU;
  const assets::SpellBase* spell = magic.spell(spell_id);
  if (spell == nullptr) {
    return false;
  }
  const std::string line = spell_id == kPenaltySpell
                               ? fmt::format("{} penalty has expired.\n", spell->name)
                               : fmt::format("{} has expired.\n", spell->name);
  scroll.add_feedback_to_scroll(line, kExpiryChatType, 0, ordinary_feedback());
  return true;
}

bool World::purge_enchantments(NoticeSink& notices) {
  return purge_player(*this, notices, &rules::EnchantmentRegistry::purge_enchantments);
}

bool World::purge_bad_enchantments(NoticeSink& notices) {
  return purge_player(*this, notices, &rules::EnchantmentRegistry::purge_bad_enchantments);
}

std::pair<std::uint32_t, std::uint32_t> World::recount_spell_totals() {
  rules::EnchantmentRegistry* registry = player_registry(*this);
  if (registry == nullptr) {
    return {0, 0};
  }
  const LentClassifier lent(magic);
  registry->count_spells_in_lists(lent.classifier());
  return {registry->helpful_count, registry->harmful_count};
}

}  // namespace ostrel::client_model
