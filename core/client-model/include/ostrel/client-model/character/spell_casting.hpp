#pragma once

// The character's magic state: the counters that say whether the player is busy casting,
// the pending spell research, the component catalogue and tracker, and the game data's
// spell table the runtime installs. The casting operations themselves are World methods.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/assets/spell_table.hpp>
#include <ostrel/client-contract/view_records.hpp>
#include <ostrel/client-model/character/spell_components.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/rules/magic.hpp>

namespace ostrel::client_model {

struct PendingResearch {
  std::vector<std::uint32_t> components;  // the component items' weenie classes, as chosen
  std::optional<std::uint32_t> expected_spell;
  bool updated = false;

  bool operator==(const PendingResearch&) const = default;
};

// A cast is given up when the server has not answered it for this long.
inline constexpr double kCastGiveUpSeconds = 13.0;
// The spell flag of spells that always target the caster.
inline constexpr std::uint32_t kSelfTargetedSpell = 0x8;
// The chat type of refused casting and research.
inline constexpr std::uint32_t kMagicRefusalChatType = 26;

struct MagicState {
  std::optional<PendingResearch> pending_research;
  std::uint64_t research_serial = 0;
  std::uint64_t learned_serial = 0;
  std::optional<client_contract::ResearchSuccess> research_success;
  std::optional<std::pair<std::uint64_t, std::uint32_t>> last_learned_spell;
  ComponentTracker components;
  ComponentCatalogue catalogue;
  std::map<std::uint32_t, bool> spell_beneficial;
  std::uint64_t component_serial = 0;
  std::uint32_t busy_count = 0;
  bool casting = false;
  std::uint32_t casts_unanswered = 0;
  std::optional<double> cast_seen;
  std::shared_ptr<const assets::SpellTable> spell_table;
  std::map<std::uint32_t, std::uint32_t> school_pack_wcid;
  std::uint32_t uses_done = 0;
  std::uint32_t last_use_error = 0;

  // The spell table's entry for a spell; none without a table or entry.
  const assets::SpellBase* spell(std::uint32_t spell_id) const;
  // Once per frame: true while a cast awaits its answer; gives the cast up after 13 s.
  bool still_casting(primitives::ServerTime now);
  // busy_count falls by one, never below 0.
  void release_busy() {
    if (busy_count > 0) {
      --busy_count;
    }
  }
};

// The stored components with the spell's key taken off every used place (wrapping).
rules::SpellFormula raw_formula(const assets::SpellBase& spell);

// The hash of an account name over its Windows-1252 bytes; 0 when it has no such bytes.
std::uint32_t account_name_hash(std::string_view account);

// Personalises a formula for an account, by formula version (1 to 3; others unchanged).
void randomize_for_name(rules::SpellFormula& formula, std::string_view account,
                        std::uint32_t formula_version);

void write_form(std::string& out, const PendingResearch& research);

}  // namespace ostrel::client_model
