#include <ostrel/client-net/ui_ordering.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/protocol/events.hpp>
#include <ostrel/protocol/order.hpp>

#include <algorithm>

namespace ostrel::client_net {

namespace {

// `e` is at or after `s` in 32-bit wrapping order.
bool at_or_after(std::uint32_t e, std::uint32_t s) {
  if (e == s) {
    return true;
  }
  if (s > e) {
    return s - e > 0x7FFFFFFEu;
  }
  return e - s <= 0x7FFFFFFEu;
}

Bytes rebuild(const IncomingMessage& message) {
  Bytes blob;
  blob.reserve(4 + message.body.size());
  for (int i = 0; i < 4; ++i) {
    blob.push_back(static_cast<std::uint8_t>(message.opcode >> (8 * i)));
  }
  blob.insert(blob.end(), message.body.begin(), message.body.end());
  return blob;
}

std::uint32_t u32_at(const Bytes& blob, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= std::uint32_t{blob[at + i]} << (8 * i);
  }
  return v;
}

// The event type of a held blob, which is what a drop report names.
std::uint32_t held_type(const HeldEntry& entry) {
  if (!entry.blob || entry.blob->size() < 16) {
    return protocol::kGameEventOpcode;
  }
  return u32_at(*entry.blob, 12);
}

}  // namespace

Bytes strip(protocol::ByteView blob) {
  const bool wrapped =
      blob.size() >= 12 && primitives::le::u32(blob, 0) == protocol::kGameEventOpcode;
  if (wrapped) {
    return Bytes(blob.begin() + 12, blob.end());
  }
  return Bytes(blob.begin(), blob.end());
}

void StampWindow::insert_sorted(std::uint32_t stamp, std::optional<Bytes> blob,
                                std::uint64_t arrival) {
  auto at = std::find_if(pending.begin(), pending.end(),
                         [stamp](const HeldEntry& e) { return at_or_after(e.stamp, stamp); });
  pending.insert(at, HeldEntry{std::move(blob), stamp, arrival});
}

StampWindow::Added StampWindow::add_inner(std::uint32_t stamp, std::optional<Bytes> blob,
                                          ServerTime now, std::uint64_t arrival) {
  if (started && stamp <= last) {
    return {Outcome::Stale, std::nullopt};
  }
  started = true;
  if (in_order(stamp)) {
    last = stamp;
    return {Outcome::Ready, std::move(blob)};
  }
  const bool was_empty = pending.empty();
  insert_sorted(stamp, std::move(blob), arrival);
  if (was_empty) {
    waiting_since = now;
  } else if (pending.size() >= kGapSkipEntries && waiting_since &&
             now.value - waiting_since->value > kGapSkipSeconds) {
    // Give up on the missing stamps: skip straight to the oldest one waiting rather than
    // one stamp per timeout, which would stall the window for 300 seconds per hole.
    // The bytes are moved, not the whole optional: g++ 12 at -O2 reads moving an optional
    // held in a deque element as a read of an unset one.
    Added ready{Outcome::Ready, std::nullopt};
    if (pending.front().blob) {
      ready.blob.emplace(std::move(*pending.front().blob));
    }
    last = pending.front().stamp;
    pending.pop_front();
    if (pending.empty()) {
      waiting_since.reset();
    } else {
      waiting_since = now;
    }
    return ready;
  }
  return {Outcome::Pending, std::nullopt};
}

void UiOrdering::reset() {
  global_ = StampWindow{};
  windows_.clear();
  held_total_ = 0;
}

void UiOrdering::forget_object(ObjectId object) {
  if (object.value == 0) {
    return;
  }
  windows_.erase(object);
  recount();
}

StampWindow& UiOrdering::window_for(ObjectId object) {
  return object.value == 0 ? global_ : windows_[object];
}

void UiOrdering::recount() {
  held_total_ = global_.pending.size();
  for (const auto& [id, window] : windows_) {
    held_total_ += window.pending.size();
  }
}

void UiOrdering::enforce_limits(StampWindow& window, std::vector<SessionEvent>& events) {
  auto report = [&events](const HeldEntry& entry) {
    events.push_back(
        dropped(SessionError::Kind::HeldEventEvicted, held_type(entry), NetQueue::UiQueue));
  };
  auto oldest_in = [](std::deque<HeldEntry>& pending) {
    return std::min_element(
        pending.begin(), pending.end(),
        [](const HeldEntry& a, const HeldEntry& b) { return a.arrival < b.arrival; });
  };
  auto settle = [](StampWindow& w) {
    if (w.pending.empty()) {
      w.waiting_since.reset();
    }
  };
  while (window.pending.size() > limits_.per_window) {
    auto oldest = oldest_in(window.pending);
    report(*oldest);
    window.pending.erase(oldest);
    --held_total_;
    settle(window);
  }
  while (held_total_ > limits_.total) {
    StampWindow* owner = nullptr;
    std::deque<HeldEntry>::iterator victim;
    auto consider = [&](StampWindow& w) {
      if (w.pending.empty()) {
        return;
      }
      auto it = oldest_in(w.pending);
      if (owner == nullptr || it->arrival < victim->arrival) {
        owner = &w;
        victim = it;
      }
    };
    consider(global_);
    for (auto& [id, w] : windows_) {
      consider(w);
    }
    if (owner == nullptr) {
      break;
    }
    report(*victim);
    owner->pending.erase(victim);
    --held_total_;
    settle(*owner);
  }
}

UiDispatch UiOrdering::route_one(const IncomingMessage& message, const Exists& exists,
                                 ServerTime now) {
  UiDispatch out;
  Bytes blob = rebuild(message);
  auto split = protocol::split_ui_blob(blob);
  if (!split) {
    out.events.push_back(dropped(SessionError::Kind::ShortBuffer, message.opcode, message.queue));
    return out;
  }
  if (!split->header) {
    out.ready.push_back(std::move(blob));
    return out;
  }
  const ObjectId object{split->header->object};
  const std::uint32_t stamp = split->header->sequence;
  const std::uint32_t type = split->type;
  StampWindow& window = window_for(object);
  const std::size_t held_before = window.pending.size();
  if (object.value != 0 && !exists(object)) {
    window.insert_sorted(stamp, std::move(blob), next_arrival_++);
    ++held_total_;
    enforce_limits(window, out.events);
    return out;
  }
  StampWindow::Added added = window.add_inner(stamp, std::move(blob), now, next_arrival_++);
  held_total_ = held_total_ + window.pending.size() - held_before;
  switch (added.outcome) {
    case StampWindow::Outcome::Ready:
      if (added.blob) {
        out.ready.push_back(strip(*added.blob));
      }
      out.hint = object;
      break;
    case StampWindow::Outcome::Stale:
      out.events.push_back(dropped(SessionError::Kind::StaleOrderedStamp, type, message.queue));
      break;
    case StampWindow::Outcome::Pending:
      enforce_limits(window, out.events);
      break;
  }
  return out;
}

std::optional<Bytes> UiOrdering::next_ready(ObjectId object, ServerTime now) {
  StampWindow* window = nullptr;
  if (object.value == 0) {
    window = &global_;
  } else if (auto it = windows_.find(object); it != windows_.end()) {
    window = &it->second;
  }
  if (window == nullptr) {
    return std::nullopt;
  }
  while (!window->pending.empty()) {
    if (!window->in_order(window->pending.front().stamp)) {
      window->waiting_since = now;
      return std::nullopt;
    }
    HeldEntry head = std::move(window->pending.front());
    window->pending.pop_front();
    --held_total_;
    window->last = head.stamp;
    if (window->pending.empty()) {
      window->waiting_since.reset();
    }
    if (head.blob) {
      return strip(*head.blob);
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::client_net
