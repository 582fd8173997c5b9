#include <ostrel/client-contract/ui_request.hpp>

namespace ostrel::client_contract {

bool is_placement_request(const UiRequest& request) {
  if (std::holds_alternative<ui_request::SetChatWindowFilter>(request) ||
      std::holds_alternative<ui_request::SetChatOpacity>(request)) {
    return true;
  }
  // The chat window's x, y, width, height and visibility properties.
  const auto* option = std::get_if<ui_request::SetChatWindowOption>(&request);
  return option != nullptr && option->property >= 0x10000086 && option->property <= 0x1000008A;
}

std::vector<UiRequest> Outbox::take_placement_updates() {
  std::vector<UiRequest> all;
  all.swap(requests_);
  std::vector<UiRequest> placements;
  for (auto& request : all) {
    if (is_placement_request(request)) {
      placements.push_back(std::move(request));
    } else {
      requests_.push_back(std::move(request));
    }
  }
  return placements;
}

std::vector<UiRequest> Outbox::drain() {
  std::vector<UiRequest> all;
  all.swap(requests_);
  return all;
}

std::vector<UiRequest> favorite_requests(const FavoritePlan& plan, std::uint32_t spell,
                                         std::size_t tab) {
  std::vector<UiRequest> out;
  if (plan.moves) {
    out.push_back(ui_request::RemoveSpellFavorite{spell, tab});
  }
  out.push_back(ui_request::AddSpellFavorite{spell, plan.position, tab});
  return out;
}

}  // namespace ostrel::client_contract
