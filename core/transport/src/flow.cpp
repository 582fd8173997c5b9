#include <ostrel/transport/flow.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/log_targets.hpp>
#include <ostrel/transport/optional.hpp>
#include <ostrel/transport/window.hpp>

namespace ostrel::transport {

namespace log = primitives::log;

// --- SentPacketHistory -----------------------------------------------------------------

std::uint64_t SentPacketHistory::size_of(const OutPacket& packet) {
  std::uint64_t size = 128;
  for (const auto& f : packet.fragments) {
    size += f.data.size();
  }
  return size;
}

void SentPacketHistory::drop_oldest() {
  total_ -= size_of(entries_.front().packet);
  entries_.pop_front();
}

void SentPacketHistory::add_sent_packet(OutPacket packet, LocalTime now) {
  for (auto it = packet.sections.begin(); it != packet.sections.end();) {
    const SectionInfo* info = section_info(it->first);
    it = info != nullptr && info->disposable ? packet.sections.erase(it) : std::next(it);
  }
  packet.serialized = false;
  total_ += size_of(packet);
  const std::uint32_t seq = packet.header.seq_;
  entries_.push_back(SentPacket{seq, now, std::move(packet)});
  while (!entries_.empty() && (entries_.size() > kHistoryMaxPackets || total_ > kHistoryMaxBytes ||
                               now.value - entries_.front().sent.value > kHistoryMaxAge)) {
    drop_oldest();
  }
}

void SentPacketHistory::flush(std::uint32_t ack_point) {
  while (!entries_.empty() && seq_newer(ack_point, entries_.front().seq)) {
    drop_oldest();
  }
}

SentPacketHistory::Position SentPacketHistory::position(std::uint32_t seq) const {
  if (entries_.empty()) {
    return {};
  }
  // Numbers are held in sending order, so their distances from the oldest ascend.
  const std::uint32_t base = entries_.front().seq;
  const std::uint32_t target = seq - base;
  std::size_t lo = 0;
  std::size_t hi = entries_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (entries_[mid].seq - base < target) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return {lo < entries_.size() && entries_[lo].seq == seq, lo};
}

const SentPacket* SentPacketHistory::find(std::uint32_t seq) const {
  const Position p = position(seq);
  return p.found ? &entries_[p.index] : nullptr;
}

// --- FlowQueue -------------------------------------------------------------------------

FlowQueue::FlowQueue(std::uint16_t client_id, std::uint16_t iteration)
    : client_id_(client_id), iteration_(iteration) {}

void FlowQueue::start_interval_clock(LocalTime now) {
  started_ = true;
  next_boundary_ = now.value + kIntervalLength;
}

IntervalEvents FlowQueue::advance_interval(LocalTime now) {
  if (!started_) {
    start_interval_clock(now);
    return {};
  }
  if (!(now.value > next_boundary_)) {
    return {};
  }
  // The number of boundaries passed, computed rather than counted so that a long stall
  // costs nothing; then settled against the exact comparison.
  double steps = std::ceil((now.value - next_boundary_) / kIntervalLength);
  if (steps < 1) {
    steps = 1;
  }
  while (steps > 1 && !(now.value > next_boundary_ + (steps - 1) * kIntervalLength)) {
    --steps;
  }
  while (now.value > next_boundary_ + steps * kIntervalLength) {
    ++steps;
  }
  next_boundary_ += steps * kIntervalLength;
  const std::uint32_t k = steps > 0xFFFF ? 0xFFFFu : static_cast<std::uint32_t>(steps);
  const std::uint16_t c = interval_counter_;
  const std::uint16_t n = static_cast<std::uint16_t>(c + k);
  interval_counter_ = n;

  IntervalEvents events;
  events.time_probe = k > 5 || n % 6 == 1 || (n % 6 != 0 && n % 6 < c % 6);
  events.command = k > 219 || n % 220 == 1 || (n % 220 != 0 && n % 220 < c % 220);
  return events;
}

bool FlowQueue::enqueue_blob(NetBlob blob) {
  if (blob.data.size() > kMaxSendSize) {
    log::warn(log_targets::kTransport, "refused a blob of {} bytes, more than 0xFFFF fragments",
              blob.data.size());
    return false;
  }
  auto at = std::upper_bound(
      blobs_.begin(), blobs_.end(), blob.priority,
      [](std::uint32_t priority, const NetBlob& queued) { return priority < queued.priority; });
  blobs_.insert(at, std::move(blob));
  return true;
}

void FlowQueue::enqueue_optional_header(std::uint32_t bit, Bytes bytes) {
  sections_.emplace_back(bit, std::move(bytes));
}

void FlowQueue::enqueue_optional_headers(std::vector<std::pair<std::uint32_t, Bytes>> sections) {
  for (auto& section : sections) {
    sections_.push_back(std::move(section));
  }
}

std::optional<std::uint32_t> FlowQueue::enqueue_acks(std::span<const std::uint32_t> ids) {
  if (ids.empty()) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> merged;
  merged.reserve(resend_list_.size() + ids.size());
  auto keep_or_reject = [&](std::uint32_t id) {
    if (history_.position(id).found) {
      merged.push_back(id);
    } else {
      enqueue_empty_ack(id);
    }
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < resend_list_.size() && j < ids.size()) {
    const std::uint32_t old_id = resend_list_[i];
    const std::uint32_t asked = ids[j];
    if (old_id == asked) {
      merged.push_back(old_id);
      ++i;
      ++j;
    } else if (seq_newer(asked, old_id)) {
      ++i;  // the server no longer asks for it
    } else {
      keep_or_reject(asked);
      ++j;
    }
  }
  for (; i < resend_list_.size(); ++i) {
    merged.push_back(resend_list_[i]);
  }
  for (; j < ids.size(); ++j) {
    keep_or_reject(ids[j]);
  }
  resend_list_ = std::move(merged);
  return ids.front();
}

void FlowQueue::enqueue_empty_ack(std::uint32_t seq) {
  if (std::find(reject_list_.begin(), reject_list_.end(), seq) == reject_list_.end()) {
    reject_list_.push_back(seq);
  }
}

std::optional<Bytes> FlowQueue::compile_empty_acks() {
  if (reject_list_.empty()) {
    return std::nullopt;
  }
  const std::size_t n = std::min<std::size_t>(reject_list_.size(), kMaxSequenceIds);
  Bytes body = seq_ids_body(std::span(reject_list_).first(n));
  reject_list_.erase(reject_list_.begin(), reject_list_.begin() + static_cast<std::ptrdiff_t>(n));
  return body;
}

void FlowQueue::set_times(ServerTime server_time, LocalTime now) {
  server_time_ = server_time;
  now_ = static_cast<float>(now.value);
}

void FlowQueue::refresh_time_sensitive(OutPacket& packet, ServerTime server_time, float now) {
  if (!packet.time_sensitive) {
    return;
  }
  if (auto it = packet.sections.find(flag::TimeSync); it != packet.sections.end()) {
    it->second.assign(8, 0);
    primitives::le::put_u64(it->second.data(), std::bit_cast<std::uint64_t>(server_time.value));
  }
  if (auto it = packet.sections.find(flag::EchoRequest); it != packet.sections.end()) {
    it->second.assign(4, 0);
    primitives::le::put_u32(it->second.data(), std::bit_cast<std::uint32_t>(now));
  }
}

bool FlowQueue::is_lone_exclusive(const OutPacket& packet) {
  if (!packet.fragments.empty() || packet.sections.size() != 1) {
    return false;
  }
  const SectionInfo* info = section_info(packet.sections.begin()->first);
  return info != nullptr && info->exclusive;
}

OutPacket FlowQueue::fresh_packet() const {
  OutPacket packet;
  stamp(packet);
  return packet;
}

void FlowQueue::stamp(OutPacket& packet) const {
  packet.header.recipient_ = client_id_;
  packet.header.interval_ = interval_counter_;
  packet.header.iteration_ = iteration_;
}

void FlowQueue::place_sections() {
  auto pending = std::move(sections_);
  sections_.clear();
  std::stable_sort(pending.begin(), pending.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [bit, body] : pending) {
    const SectionInfo* info = section_info(bit);
    const bool exclusive = info != nullptr && info->exclusive;
    bool placed = false;
    if (!exclusive) {
      for (auto& packet : queue_) {
        if (!packet.serialized && packet.fragments.empty() && !is_lone_exclusive(packet) &&
            !packet.sections.contains(bit) && packet.sections.size() < kMaxSections &&
            packet.payload_len() + body.size() <= kMaxPayload) {
          placed = packet.add_optional_header(bit, std::move(body)).has_value();
          break;
        }
      }
    }
    if (placed) {
      continue;
    }
    OutPacket packet = fresh_packet();
    if (!packet.add_optional_header(bit, std::move(body))) {
      continue;
    }
    if (!queue_.empty() && queue_.front().serialized) {
      queue_.insert(queue_.begin() + 1, std::move(packet));
    } else {
      queue_.push_front(std::move(packet));
    }
  }
}

void FlowQueue::place_fragments() {
  auto pending = std::move(blobs_);
  blobs_.clear();
  constexpr std::size_t kSmallestFragment = kFragmentHeaderSize + 1;
  auto accepts = [](const OutPacket& packet, std::size_t bytes) {
    return !packet.serialized && !is_lone_exclusive(packet) &&
           packet.fragments.size() < kMaxFragmentsPerPacket &&
           packet.payload_len() + bytes <= kMaxPayload;
  };
  // Packets before `first_open` cannot take even the smallest fragment: skipping them keeps
  // a large blob from costing a scan of every packet per fragment.
  std::size_t first_open = 0;
  for (const NetBlob& blob : pending) {
    for (Fragment& fragment : blob.fragmentize()) {
      while (first_open < queue_.size() && !accepts(queue_[first_open], kSmallestFragment)) {
        ++first_open;
      }
      const std::size_t need = kFragmentHeaderSize + fragment.data.size();
      bool placed = false;
      for (std::size_t i = first_open; i < queue_.size(); ++i) {
        if (accepts(queue_[i], need)) {
          queue_[i].add_fragment(std::move(fragment));
          placed = true;
          break;
        }
      }
      if (!placed) {
        OutPacket packet = fresh_packet();
        packet.add_fragment(std::move(fragment));
        queue_.push_back(std::move(packet));
      }
    }
  }
}

std::vector<Bytes> FlowQueue::transmit_new_packets(CryptoSystem& outgoing, LocalTime now) {
  place_sections();
  place_fragments();
  std::vector<Bytes> datagrams;
  while (!queue_.empty()) {
    OutPacket packet = std::move(queue_.front());
    queue_.pop_front();
    if (packet.computed_flags() == flag::EncryptedChecksum && queue_.empty()) {
      queue_.push_back(std::move(packet));
      break;
    }
    refresh_time_sensitive(packet, server_time_, now_);
    stamp(packet);
    const bool encrypt = packet.needs_encryption;
    std::uint32_t key = 0;
    if (encrypt && packet.encrypted && packet.header.seq_ != 0 && packet.serialized) {
      key = packet.key;
    } else if (encrypt) {
      last_sequence_ = last_sequence_ == 0xFFFFFFFFu ? 1 : last_sequence_ + 1;
      packet.header.seq_ = last_sequence_;
      key = outgoing.next();
    } else {
      packet.header.seq_ = last_sequence_;
    }
    auto datagram = packet.serialize(encrypt, key);
    if (!datagram) {
      log::warn(log_targets::kTransport, "dropped an outgoing packet: {}",
                datagram.error().message());
      continue;
    }
    datagrams.push_back(std::move(*datagram));
    if (encrypt) {
      history_.add_sent_packet(std::move(packet), now);
    }
  }
  return datagrams;
}

std::vector<Bytes> FlowQueue::transmit_acks() {
  auto requested = std::move(resend_list_);
  resend_list_.clear();
  std::vector<Bytes> datagrams;
  for (std::uint32_t seq : requested) {
    const SentPacket* held = history_.find(seq);
    if (held == nullptr || held->packet.payload_len() == 0) {
      enqueue_empty_ack(seq);
      continue;
    }
    OutPacket copy = held->packet;
    refresh_time_sensitive(copy, server_time_, now_);
    copy.header.interval_ = interval_counter_;
    copy.header.iteration_ = iteration_;
    copy.header.header_ |= flag::Retransmission;
    auto datagram = copy.serialize(copy.encrypted, copy.key);
    if (!datagram) {
      enqueue_empty_ack(seq);
      continue;
    }
    datagrams.push_back(std::move(*datagram));
  }
  return datagrams;
}

void FlowQueue::flush_sent_packets(std::uint32_t ack_point) {
  auto first_kept = std::find_if(resend_list_.begin(), resend_list_.end(),
                                 [&](std::uint32_t seq) { return !seq_newer(ack_point, seq); });
  resend_list_.erase(resend_list_.begin(), first_kept);
  history_.flush(ack_point);
}

void write_form(std::string& out, const IntervalEvents& e) {
  primitives::RecordForm(out, "IntervalEvents")
      .field("time_probe", e.time_probe)
      .field("command", e.command)
      .end();
}

}  // namespace ostrel::transport
