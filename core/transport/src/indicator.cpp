#include <ostrel/transport/indicator.hpp>

#include <algorithm>

#include <ostrel/transport/resequencer.hpp>
#include <ostrel/transport/window.hpp>

namespace ostrel::transport {

void Indicator::discard(std::map<std::uint64_t, NetBlob>::iterator it) {
  buffered_ -= it->second.bytes;
  blobs_.erase(it);
}

std::vector<CompletedBlob> Indicator::check_in_packet(std::span<const Fragment> fragments,
                                                      std::uint16_t recipient,
                                                      primitives::LocalTime now) {
  std::vector<FragmentView> views;
  views.reserve(fragments.size());
  for (const Fragment& fragment : fragments) {
    views.push_back(fragment.view());
  }
  return check_in_packet(views, recipient, now);
}

std::vector<CompletedBlob> Indicator::check_in_packet(std::span<const FragmentView> fragments,
                                                      std::uint16_t recipient,
                                                      primitives::LocalTime now) {
  std::vector<CompletedBlob> completed;
  check_in_packet(fragments, recipient, now, completed);
  return completed;
}

void Indicator::check_in_packet(std::span<const FragmentView> fragments, std::uint16_t recipient,
                                primitives::LocalTime now, std::vector<CompletedBlob>& completed) {
  for (const FragmentView& fragment : fragments) {
    const FragmentHeader& h = fragment.header;
    const bool ephemeral = is_ephemeral(h.id);
    const std::uint64_t key = ephemeral ? ephemeral_base(h.id) : h.id;

    if (ephemeral) {
      auto [rec, inserted] = ephemeral_.try_emplace(key, EphemeralRecord{h.id, now});
      if (!inserted) {
        if (rec->second.id != h.id &&
            seq16_newer(blob_version(rec->second.id), blob_version(h.id))) {
          continue;  // an older version of a blob whose newer version was seen
        }
        rec->second = EphemeralRecord{h.id, now};
      }
    }

    auto it = blobs_.find(key);
    if (it != blobs_.end() && it->second.id != h.id) {
      if (!seq16_newer(blob_version(h.id), blob_version(it->second.id))) {
        continue;
      }
      discard(it);
      it = blobs_.end();
    }

    const std::uint64_t len = fragment.data.size();
    if (h.count != 1) {
      const bool completes = it != blobs_.end() && it->second.received + 1 == it->second.count;
      if (!completes) {
        if (it == blobs_.end() && blobs_.size() >= kMaxPartialBlobs &&
            expire_partial_blobs(now) == 0) {
          continue;
        }
        if (buffered_ + len > kMaxBufferedBytes) {
          continue;
        }
      }
    }

    if (it == blobs_.end() && h.count == 1) {
      // A message of one fragment completes at once: no partial blob, no second copy. The
      // checks are those a new blob makes (its bytes would enter and leave `buffered`).
      if (h.index == 0 && len <= kMaxFragmentData) {
        completed.push_back(
            CompletedBlob{std::vector<std::uint8_t>(fragment.data.begin(), fragment.data.end()),
                          h.id, h.queue, recipient});
      }
      continue;
    }
    if (it == blobs_.end()) {
      NetBlob blob;
      blob.id = h.id;
      blob.recipient = recipient;
      blob.queue = h.queue;
      it = blobs_.emplace(key, std::move(blob)).first;
    }
    NetBlob& blob = it->second;
    if (!blob.receive_add_fragment(fragment)) {
      if (blob.received == 0) {
        blobs_.erase(it);
      }
      continue;
    }
    buffered_ += len;
    blob.last_fragment_time = now;
    if (blob.complete()) {
      buffered_ -= blob.bytes;
      CompletedBlob done{blob.take_payload(), blob.id, blob.queue, blob.recipient};
      blobs_.erase(it);
      completed.push_back(std::move(done));
    }
  }
}

std::size_t Indicator::expire_partial_blobs(primitives::LocalTime now) {
  std::size_t removed = 0;
  for (auto it = blobs_.begin(); it != blobs_.end();) {
    if (now.value - it->second.last_fragment_time.value > kPartialBlobAge) {
      auto stale = it++;
      discard(stale);
      ++removed;
    } else {
      ++it;
    }
  }
  expired_ += removed;
  return removed;
}

bool Indicator::partial_between(std::uint64_t from, std::uint64_t to) const {
  const std::uint64_t span = (to - from) & kBlobSequenceMask;
  return std::any_of(blobs_.begin(), blobs_.end(), [&](const auto& entry) {
    return ((blob_sequence(entry.second.id) - from) & kBlobSequenceMask) < span;
  });
}

std::size_t Indicator::flush_timed_out_eph_info(primitives::LocalTime now) {
  if (last_flush_ && now.value - last_flush_->value < kEphemeralRecordAge) {
    return 0;
  }
  last_flush_ = now;
  expire_partial_blobs(now);
  std::size_t removed = 0;
  for (auto it = ephemeral_.begin(); it != ephemeral_.end();) {
    if (now.value - it->second.seen.value > kEphemeralRecordAge) {
      it = ephemeral_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

}  // namespace ostrel::transport
