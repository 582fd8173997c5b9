#pragma once

// Hands the item requests of the inventory operations on to a RequestSink, so that the
// vendor, trade and loot operations can call the inventory with the one sink they take.

#include <utility>
#include <variant>

#include <ostrel/client-model/item_requests.hpp>
#include <ostrel/client-model/request.hpp>

namespace ostrel::client_model {

class ItemRequestsTo final : public ItemRequestSink {
 public:
  explicit ItemRequestsTo(RequestSink& out) : out_(out) {}
  void send(ItemRequest request) override {
    std::visit([this](auto&& record) { out_.send(Request{std::move(record)}); },
               std::move(request));
  }

 private:
  RequestSink& out_;
};

}  // namespace ostrel::client_model
