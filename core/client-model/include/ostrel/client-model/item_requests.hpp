#pragma once

// The outgoing game requests the inventory records, and where it records them. Each carries
// the protocol message record it is sent as. Every inventory operation takes an
// InventorySinks: the notice sink and the request sink of the caller.

#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-model/notice.hpp>
#include <ostrel/protocol/item_messages.hpp>
#include <ostrel/protocol/object_messages.hpp>
#include <ostrel/protocol/trade_messages.hpp>
#include <ostrel/protocol/writing_messages.hpp>

namespace ostrel::client_model {

using ItemRequest =
    std::variant<protocol::InventoryGetAndWieldItem, protocol::InventoryStackableSplitToWield,
                 protocol::InventoryPutItemInContainer, protocol::InventoryDropItem,
                 protocol::InventoryStackableMerge, protocol::InventoryStackableSplitToContainer,
                 protocol::InventoryStackableSplitTo3d, protocol::InventoryGiveObjectRequest,
                 protocol::ItemAppraise, protocol::WritingSetInscription,
                 protocol::InventoryUseEvent, protocol::InventoryUseWithTargetEvent,
                 protocol::TradeOpenTradeNegotiations, protocol::InventoryNoLongerViewingContents>;

// Records one outgoing game action, sent in the order recorded; never fails.
class ItemRequestSink {
 public:
  virtual ~ItemRequestSink() = default;
  virtual void send(ItemRequest request) = 0;
};

// Keeps every request in order.
class RecordingItemRequests final : public ItemRequestSink {
 public:
  void send(ItemRequest request) override { requests_.push_back(std::move(request)); }
  const std::vector<ItemRequest>& requests() const { return requests_; }
  std::vector<ItemRequest> take() { return std::exchange(requests_, {}); }

 private:
  std::vector<ItemRequest> requests_;
};

struct InventorySinks {
  NoticeSink& notices;
  ItemRequestSink& requests;
};

// The one place a request leaves the inventory.
inline void send_item_request(InventorySinks sinks, ItemRequest request) {
  sinks.requests.send(std::move(request));
}

void write_form(std::string& out, const ItemRequest& request);

}  // namespace ostrel::client_model
