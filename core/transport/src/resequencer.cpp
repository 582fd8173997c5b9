#include <ostrel/transport/resequencer.hpp>

#include <algorithm>

#include <ostrel/transport/indicator.hpp>

namespace ostrel::transport {

namespace {

constexpr std::uint64_t kHalfRange = (kBlobSequenceMask >> 1) + 1;

}  // namespace

bool Resequencer::was_delivered(std::uint64_t sequence) const {
  return std::find(delivered_.begin(), delivered_.end(), sequence) != delivered_.end();
}

void Resequencer::remember(std::uint64_t sequence) {
  delivered_.push_back(sequence);
  if (delivered_.size() > kDeliveredMemory) {
    delivered_.pop_front();
  }
}

void Resequencer::pop_front_into(std::vector<CompletedBlob>& out) {
  Held& front = held_.front();
  next_ = (front.sequence + 1) & kBlobSequenceMask;
  if (front.blob) {
    held_bytes_ -= front.blob->payload.size();
    remember(front.sequence);
    out.push_back(std::move(*front.blob));
  }
  held_.pop_front();
}

void Resequencer::release_in_order(std::vector<CompletedBlob>& out) {
  while (!held_.empty() && held_.front().sequence == *next_) {
    pop_front_into(out);
  }
}

void Resequencer::skip_to_front(std::vector<CompletedBlob>& out, bool forced) {
  ++counts_.gaps_skipped;
  if (forced) {
    ++counts_.forced;
  }
  next_ = held_.front().sequence;
  release_in_order(out);
}

void Resequencer::hold(CompletedBlob blob, std::uint64_t sequence, primitives::LocalTime now,
                       std::vector<CompletedBlob>& out) {
  const bool ephemeral = is_ephemeral(blob.id);
  auto at =
      std::lower_bound(held_.begin(), held_.end(), offset(sequence),
                       [&](const Held& h, std::uint64_t o) { return offset(h.sequence) < o; });
  if (at != held_.end() && at->sequence == sequence) {
    if (ephemeral) {
      out.push_back(std::move(blob));  // a newer version of a blob whose number is seen
    } else {
      ++counts_.duplicates;
    }
    return;
  }
  if (ephemeral) {
    held_.insert(at, Held{sequence, std::nullopt, now});
    out.push_back(std::move(blob));
  } else {
    held_bytes_ += blob.payload.size();
    held_.insert(at, Held{sequence, std::move(blob), now});
  }
}

bool Resequencer::gap_can_fill(bool packets_outstanding, const Indicator& indicator) const {
  return packets_outstanding || indicator.partial_between(*next_, held_.front().sequence);
}

void Resequencer::enforce_bounds(std::vector<CompletedBlob>& out) {
  while (!held_.empty() && (held_.size() > kMaxHeldBlobs || held_bytes_ > kMaxHeldBytes)) {
    if (!started_) {
      started_ = true;
      release_in_order(out);
      continue;
    }
    skip_to_front(out, true);
  }
}

std::vector<CompletedBlob> Resequencer::add(CompletedBlob blob, bool packets_outstanding,
                                            const Indicator& indicator, primitives::LocalTime now) {
  std::vector<CompletedBlob> out;
  const std::uint64_t sequence = blob_sequence(blob.id);
  const bool ephemeral = is_ephemeral(blob.id);

  if (!started_) {
    // Until the start is known the lowest number seen stands in for it: the connection's
    // first packets may be the ones lost.
    if (!next_ || seq40_newer(*next_, sequence)) {
      next_ = sequence;
      std::stable_sort(held_.begin(), held_.end(), [&](const Held& a, const Held& b) {
        return offset(a.sequence) < offset(b.sequence);
      });
    }
    hold(std::move(blob), sequence, now, out);
    if (!gap_can_fill(packets_outstanding, indicator)) {
      started_ = true;
      release_in_order(out);
    }
    enforce_bounds(out);
    return out;
  }

  const std::uint64_t off = offset(sequence);
  if (off >= kHalfRange) {
    // Behind the order: it was skipped, or it is a copy of one handed on already.
    if (!ephemeral) {
      if (was_delivered(sequence)) {
        ++counts_.duplicates;
        return out;
      }
      ++counts_.late;
      remember(sequence);
    }
    out.push_back(std::move(blob));
    return out;
  }
  if (off == 0) {
    if (!ephemeral) {
      remember(sequence);
    }
    next_ = (sequence + 1) & kBlobSequenceMask;
    out.push_back(std::move(blob));
    release_in_order(out);
    return out;
  }
  hold(std::move(blob), sequence, now, out);
  enforce_bounds(out);
  return out;
}

std::vector<CompletedBlob> Resequencer::release(bool packets_outstanding,
                                                const Indicator& indicator,
                                                primitives::LocalTime now) {
  std::vector<CompletedBlob> out;
  while (!held_.empty()) {
    bool forced = false;
    if (gap_can_fill(packets_outstanding, indicator)) {
      forced = std::any_of(held_.begin(), held_.end(),
                           [&](const Held& h) { return now.value - h.since.value > kMaxHoldAge; });
      if (!forced) {
        break;
      }
    }
    if (!started_) {
      started_ = true;  // the lowest number seen is where the sender began
      release_in_order(out);
      continue;
    }
    skip_to_front(out, forced);
  }
  return out;
}

std::vector<CompletedBlob> Resequencer::drain() {
  std::vector<CompletedBlob> out;
  while (!held_.empty()) {
    pop_front_into(out);
  }
  held_bytes_ = 0;
  started_ = next_.has_value();
  return out;
}

}  // namespace ostrel::transport
