#pragma once

// Item runs: series of single inventory moves (moving a selection into a pack, giving or
// dropping several items, sorting, tidying, reading every scroll with an unknown spell),
// advanced by at most one request per frame, each step compared with the server's answer
// before the next is sent, ending with one summary line. Also the learning step that reads
// scrolls, the spell-book lookup and the counts of carried items.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/client-model/inventory/placement.hpp>

namespace ostrel::client_model {

// Refused (false, the steps dropped) while loot-all runs, with no steps, before the player
// is known, or while another run exists.
bool start_item_run(World& world, client_contract::ItemRunKind kind,
                    std::vector<client_contract::ItemStep> steps);
// Advances the run; the reason when it ended in this call.
std::optional<ItemRunEnd> item_run_step(World& world, InventorySinks sinks, ServerTime now);
// Drops the run without a summary.
void stop_item_run(World& world);
// Emits the summary line and drops the run.
ItemRunEnd end_item_run(World& world, ItemRunEnd reason, NoticeSink& notices);
// A reason to end a learning run at its next step (death, teleport).
void interrupt_learning(World& world, ItemRunEnd reason);

// The item lies in the container or in a pack directly inside it, and is not wielded.
bool carries(const World& world, ObjectId container, ObjectId item);
std::string name_of(const World& world, ObjectId object, const std::string& fallback);
std::optional<std::uint32_t> index_in(const World& world, ObjectId container, ObjectId item);
std::optional<ItemPlace> place_of(const World& world, ObjectId item);

// Learning from scrolls.
inline constexpr double kReadAnswerTimeoutSeconds = 15.0;
inline constexpr double kReadPauseSeconds = 0.3;

std::optional<ItemRunEnd> learn_step(World& world, InventorySinks sinks, ServerTime now);

enum class KnowsSpell : std::uint8_t { Yes, No, CannotTell };
KnowsSpell knows_spell(const World& world, std::uint32_t spell);
// Carried scrolls whose spell is not known, the first of each spell, main pack first.
std::vector<ObjectId> unknown_scrolls(const World& world);
std::optional<std::uint32_t> scroll_spell(const World& world, ObjectId object);

namespace carried_query {
struct Name {
  std::string text;
  bool operator==(const Name&) const = default;
};
struct Wcid {
  std::uint32_t wcid = 0;
  bool operator==(const Wcid&) const = default;
};
}  // namespace carried_query
using CarriedQuery = std::variant<carried_query::Name, carried_query::Wcid>;

// Main pack items, then the items of each carried pack.
std::vector<ObjectId> carried_items(const Objects& objects);

// The stack sizes of matching objects in the main pack and every pack.
std::uint32_t carried_count(const Objects& objects, const CarriedQuery& query);

}  // namespace ostrel::client_model
