#pragma once

// Tools used on something else (a healing kit on a player, a key on a door, a mana stone on
// an item): whether a tool and a target go together, the line that says why not, the
// confirmation asked where a use may destroy something, and the use itself. The same test
// tells the target cursor whether an object is a valid target.

#include <cstdint>

#include <ostrel/client-model/inventory/use.hpp>

namespace ostrel::client_model {

enum class TargetCompatibility : std::uint8_t {
  NoAnswer = 0,
  ToolNotOwned = 1,
  ToolNotWielded = 2,
  TargetTraded = 3,
  TargetNotOwned = 4,
  TargetNotWielded = 5,
  TargetIsSelf = 6,
  WrongTargetType = 7,
  Compatible = 255,
};

TargetCompatibility target_compatibility(const World& world, ObjectId target, ObjectId tool);
// For the cursor: only a compatible pair.
bool target_compatible_with_object(const World& world, ObjectId target, ObjectId tool);
// Emits the line for the pair; whether the use may go ahead.
bool report_target_compatibility(const World& world, ObjectId target, ObjectId tool,
                                 NoticeSink& notices);

// 0 asked to confirm a mana drain, 1 asked to confirm a crafting use, 2 refused, 3 refused
// because the target is retained, 5 sent.
std::uint32_t target_acquired(World& world, ObjectId target, std::uint32_t split_size,
                              std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);
// The player answered yes to a targeted-use confirmation.
void confirm_targeted_usage(World& world, ObjectId tool, ObjectId target, std::uint32_t split_size,
                            std::uint32_t max_split_size, InventorySinks sinks, ServerTime now);

}  // namespace ostrel::client_model
