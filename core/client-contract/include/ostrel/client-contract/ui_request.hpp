#pragma once

// The one message type through which the UI (and plugins, through their frame hook) asks the
// runtime to do something, and the outbox that carries the requests of a frame.

#include <ostrel/client-contract/contract_helpers.hpp>
#include <ostrel/client-contract/ui_request_table.hpp>
#include <vector>

namespace ostrel::client_contract {

class Outbox {
 public:
  void emit(UiRequest request) { requests_.push_back(std::move(request)); }

  // Takes out, in order, every request that only changes a chat window's placement; the
  // others stay, in their order.
  std::vector<UiRequest> take_placement_updates();

  // The whole list, in the order the requests were emitted.
  std::vector<UiRequest> drain();

  const std::vector<UiRequest>& requests() const { return requests_; }
  bool empty() const { return requests_.empty(); }

 private:
  std::vector<UiRequest> requests_;
};

// Whether a request only changes a chat window's placement.
bool is_placement_request(const UiRequest& request);

// The requests that carry out a favourite-spell plan: a move removes the spell first.
std::vector<UiRequest> favorite_requests(const FavoritePlan& plan, std::uint32_t spell,
                                         std::size_t tab);

}  // namespace ostrel::client_contract
