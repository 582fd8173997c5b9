#pragma once

// Where the inventory sends from: every inventory operation takes an InventorySinks, the
// notice sink and the request sink of the caller.

#include <utility>

#include <ostrel/client-model/objects/notice.hpp>
#include <ostrel/client-model/objects/request.hpp>

namespace ostrel::client_model {

struct InventorySinks {
  NoticeSink& notices;
  RequestSink& requests;
};

// The one place a request leaves the inventory.
inline void send_item_request(InventorySinks sinks, Request request) {
  sinks.requests.send(std::move(request));
}

}  // namespace ostrel::client_model
