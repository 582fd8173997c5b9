#include <ostrel/transport/queues.hpp>

#include <algorithm>

#include <ostrel/primitives/le.hpp>

namespace ostrel::transport {

ReceiveQueues ReceiveQueues::retail() {
  return ReceiveQueues{{2, 10, 9, 4, 5}, {4, 5, 10, 9}};
}

NetQueues NetQueues::with_registrations(const ReceiveQueues& config) {
  NetQueues q;
  for (std::uint16_t id : config.queues) {
    if (id < kWireQueueCount && !q.lists_[id]) {
      q.lists_[id].emplace();
    }
  }
  q.poll_order_ = config.poll_order;
  return q;
}

bool NetQueues::add_received_blob(CompletedBlob blob) {
  const std::uint16_t id = blob.queue;
  if (id < 1 || id > 11 || !lists_[id] ||
      std::find(poll_order_.begin(), poll_order_.end(), id) == poll_order_.end()) {
    ++refused_;
    return false;
  }
  lists_[id]->push_back(std::move(blob));
  return true;
}

std::optional<CompletedBlob> NetQueues::next_blob() {
  for (std::uint16_t id : poll_order_) {
    if (id < kWireQueueCount && lists_[id] && !lists_[id]->empty()) {
      CompletedBlob blob = std::move(lists_[id]->front());
      lists_[id]->pop_front();
      return blob;
    }
  }
  return std::nullopt;
}

std::optional<primitives::IncomingMessage> NetQueues::poll_message() {
  while (auto blob = next_blob()) {
    if (blob->payload.size() < 4) {
      continue;
    }
    primitives::IncomingMessage message;
    message.opcode = primitives::le::u32(blob->payload, 0);
    message.body.assign(blob->payload.begin() + 4, blob->payload.end());
    message.queue = primitives::NetQueue::from_wire(blob->queue);
    message.stamp = blob->id;
    message.fragment_word = blob->recipient;
    return message;
  }
  return std::nullopt;
}

std::size_t NetQueues::waiting() const {
  std::size_t n = 0;
  for (const auto& list : lists_) {
    n += list ? list->size() : 0;
  }
  return n;
}

}  // namespace ostrel::transport
