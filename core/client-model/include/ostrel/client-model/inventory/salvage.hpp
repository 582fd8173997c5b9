#pragma once

// Salvage: the salvage panel's list (adding what the player owns, a pack adding what it
// holds, removing, clearing, closing, submitting), the request that salvages the chosen
// items, and the lines that tell the player what the server made of them. The panel's
// operations return effects for the interaction layer rather than talking to the sinks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-contract/ui_request_types.hpp>
#include <ostrel/client-model/chat/chat_scroll.hpp>
#include <ostrel/client-model/chat/chat_state.hpp>
#include <ostrel/client-model/inventory/salvage_state.hpp>
#include <ostrel/client-model/objects/objects.hpp>
#include <ostrel/client-model/objects/request.hpp>
#include <ostrel/protocol/item_messages.hpp>

namespace ostrel::client_model {

// The chat type salvage results are squelched by.
inline constexpr std::uint32_t kChatSalvaging = 25;
// Retained items are never salvaged.
inline constexpr std::uint32_t kBitRetained = 0x1000000;

namespace salvage_effect {
// Shown with chat type 26 through DisplayChatText.
struct Line {
  std::string text;
  client_contract::Feedback feedback;
  bool operator==(const Line&) const = default;
};
// Run as the UI request SalvageItems.
struct Order {
  std::vector<ObjectId> items;
  ObjectId tool;
  bool operator==(const Order&) const = default;
};
}  // namespace salvage_effect

using SalvageEffect = std::variant<salvage_effect::Line, salvage_effect::Order>;

enum class MixedMaterials : std::uint8_t { Off, On };

std::vector<SalvageEffect> salvage_action(SalvageList& salvage, const Objects& objects,
                                          const client_contract::SalvageAction& action,
                                          MixedMaterials mixed);
// Notices of the use flow: 0 the tool was used (the panel opens), 1 add, 2 remove.
std::vector<SalvageEffect> salvage_notice(SalvageList& salvage, const Objects& objects,
                                          std::uint8_t kind, ObjectId id, MixedMaterials mixed);
client_contract::SalvageListView salvage_list_view(const SalvageList& salvage);
bool create_tinkering_tool(RequestSink& requests, ObjectId tool,
                           const std::vector<ObjectId>& items);

bool is_item_suitable(const protocol::PublicWeenieDesc& desc, MixedMaterials mixed,
                      std::uint32_t material);

// Name lookups of the result lines; a lookup that has no name gives nothing.
struct SalvageNames {
  std::function<std::optional<std::string>(std::uint32_t)> skill;
  std::function<std::optional<std::string>(std::uint32_t)> material;
  std::function<std::optional<std::string>(ObjectId)> object;
};

std::string materials_salvaged_string(const std::vector<protocol::SalvageResult>& results,
                                      const SalvageNames& names);
std::string non_suitables_string(const std::vector<ObjectId>& objects, const SalvageNames& names);

struct SalvageShown {
  bool shown = false;
  std::size_t lines = 0;
  bool operator==(const SalvageShown&) const = default;
};

SalvageShown recv_salvage_operations_result(Scroll& scroll, const ChatState& chat,
                                            const protocol::SalvageResultMessage& message,
                                            const SalvageNames& names);

}  // namespace ostrel::client_model
