#include <ostrel/client-net/ui_ordering.hpp>

#include <ostrel/primitives/le.hpp>
#include <ostrel/protocol/events.hpp>
#include <ostrel/protocol/order.hpp>

#include <algorithm>

namespace ostrel::client_net {

namespace {

// The widest run of stamps a window orders by halving (see StampWindow::compact).
constexpr std::uint32_t kCompactSpan = 0x3FFFFFFF;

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
  const auto before = [stamp](const HeldEntry& e) { return !at_or_after(e.stamp, stamp); };
  if (pending.empty()) {
    compact = true;
  } else if (compact) {
    // Within the quarter ring "at or after" orders the entries, so the entries before the
    // place are a prefix. The new stamp keeps the run compact when it falls behind the first
    // entry within the quarter, or ahead of it by less than what the run leaves free.
    const std::uint32_t first = pending.front().stamp;
    const std::uint32_t span = pending.back().stamp - first;
    if (stamp - first > kCompactSpan && first - stamp > kCompactSpan - span) {
      compact = false;
    }
  }
  const auto at = compact ? std::partition_point(pending.begin(), pending.end(), before)
                          : std::find_if_not(pending.begin(), pending.end(), before);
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

void ArrivalIndex::push_back(std::uint64_t arrival, ObjectId object, StampWindow* window) {
  slots_.push_back(Slot{arrival, object, window, true});
  ++held_;
}

void ArrivalIndex::erase(std::uint64_t arrival) {
  const auto at = std::lower_bound(
      slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end(), arrival,
      [](const Slot& slot, std::uint64_t wanted) { return slot.arrival < wanted; });
  if (at == slots_.end() || at->arrival != arrival || !at->held) {
    return;
  }
  at->held = false;
  at->window = nullptr;
  --held_;
  settle();
}

const ArrivalIndex::Slot* ArrivalIndex::oldest_of(const StampWindow* window,
                                                  std::size_t limit) const {
  for (std::size_t i = head_; i < slots_.size() && limit != 0; ++i) {
    const Slot& slot = slots_[i];
    if (!slot.held) {
      continue;
    }
    if (slot.window == window) {
      return &slot;
    }
    --limit;
  }
  return nullptr;
}

void ArrivalIndex::clear() {
  slots_.clear();
  head_ = 0;
  held_ = 0;
}

void ArrivalIndex::settle() {
  while (head_ < slots_.size() && !slots_[head_].held) {
    ++head_;
  }
  if (head_ == slots_.size()) {
    clear();
  } else if (slots_.size() > 2 * held_ + 16) {
    // Gaps outnumber the entries: keep the held ones only, still in arrival order.
    std::erase_if(slots_, [](const Slot& slot) { return !slot.held; });
    head_ = 0;
  }
}

void UiOrdering::index_held(std::uint64_t arrival, ObjectId object, StampWindow& window) {
  held_by_arrival_.push_back(arrival, object, object.value == 0 ? nullptr : &window);
}

void UiOrdering::reset() {
  global_ = StampWindow{};
  windows_.clear();
  held_by_arrival_.clear();
  emptied_.clear();
  held_total_ = 0;
}

void UiOrdering::forget_object(ObjectId object) {
  if (object.value == 0) {
    return;
  }
  auto it = windows_.find(object);
  if (it == windows_.end()) {
    return;
  }
  for (const HeldEntry& entry : it->second.pending) {
    held_by_arrival_.erase(entry.arrival);
  }
  held_total_ -= it->second.pending.size();
  windows_.erase(it);
}

StampWindow& UiOrdering::window_for(ObjectId object) {
  return object.value == 0 ? global_ : windows_[object];
}

void UiOrdering::evict(ObjectId object, StampWindow& window, FlatQueue<HeldEntry>::iterator entry,
                       std::vector<SessionEvent>& events) {
  events.push_back(
      dropped(SessionError::Kind::HeldEventEvicted, held_type(*entry), NetQueue::UiQueue));
  held_by_arrival_.erase(entry->arrival);
  window.pending.erase(entry);
  --held_total_;
  if (!window.pending.empty()) {
    return;
  }
  window.waiting_since.reset();
  if (object.value != 0 && !window.started && window.last == 0) {
    emptied_.push_back(object);
  }
}

// An emptied window that never delivered anything is the same as no window at all. They are
// erased oldest first once more of them pile up than the bound on held events, so that a
// server naming a new object with every event cannot grow the map of windows without limit.
void UiOrdering::drop_emptied() {
  while (emptied_.size() > limits_.total) {
    const ObjectId object = emptied_.front();
    emptied_.pop_front();
    auto it = windows_.find(object);
    if (it != windows_.end() && it->second.pending.empty() && !it->second.started &&
        it->second.last == 0) {
      windows_.erase(it);
    }
  }
}

FlatQueue<HeldEntry>::iterator UiOrdering::oldest_held(ObjectId object, StampWindow& window) {
  // A window that overflows has most often been filled by the latest arrivals, so its oldest
  // entry is among the oldest held anywhere, and at one end of the window for a stream in
  // rising or falling stamp order. Otherwise the window is searched whole.
  if (const ArrivalIndex::Slot* slot =
          held_by_arrival_.oldest_of(object.value == 0 ? nullptr : &window, 8)) {
    const std::uint64_t arrival = slot->arrival;
    if (window.pending.front().arrival == arrival) {
      return window.pending.begin();
    }
    if (window.pending.back().arrival == arrival) {
      return window.pending.end() - 1;
    }
    return std::find_if(window.pending.begin(), window.pending.end(),
                        [arrival](const HeldEntry& e) { return e.arrival == arrival; });
  }
  return std::min_element(
      window.pending.begin(), window.pending.end(),
      [](const HeldEntry& a, const HeldEntry& b) { return a.arrival < b.arrival; });
}

void UiOrdering::enforce_limits(ObjectId object, StampWindow& window,
                                std::vector<SessionEvent>& events) {
  while (window.pending.size() > limits_.per_window) {
    evict(object, window, oldest_held(object, window), events);
  }
  while (held_total_ > limits_.total && !held_by_arrival_.empty()) {
    const ArrivalIndex::Slot oldest = held_by_arrival_.oldest();
    const std::uint64_t arrival = oldest.arrival;
    const ObjectId object = oldest.object;
    StampWindow& owner = oldest.window == nullptr ? global_ : *oldest.window;
    auto victim = std::find_if(owner.pending.begin(), owner.pending.end(),
                               [arrival](const HeldEntry& e) { return e.arrival == arrival; });
    evict(object, owner, victim, events);
  }
  drop_emptied();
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
  const std::uint64_t arrival = next_arrival_++;
  if (object.value != 0 && !exists(object)) {
    window.insert_sorted(stamp, std::move(blob), arrival);
    index_held(arrival, object, window);
    ++held_total_;
    enforce_limits(object, window, out.events);
    return out;
  }
  const std::optional<std::uint64_t> front_before =
      window.pending.empty() ? std::nullopt : std::optional(window.pending.front().arrival);
  StampWindow::Added added = window.add_inner(stamp, std::move(blob), now, arrival);
  if (window.pending.size() > held_before) {
    index_held(arrival, object, window);
  } else if (front_before &&
             (window.pending.empty() || window.pending.front().arrival != *front_before)) {
    // The window gave up on a gap: the new entry went in and the old head came out.
    held_by_arrival_.erase(*front_before);
    index_held(arrival, object, window);
  }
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
      enforce_limits(object, window, out.events);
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
    held_by_arrival_.erase(head.arrival);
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
