#pragma once

// Traffic counters of the world connection folded into short moving windows for the
// client's link-quality display.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include <ostrel/primitives/time.hpp>

namespace ostrel::transport {

// The traffic counters at one moment, in the order the link display reads them.
struct LinkSnapshot {
  float ping = 0.0f;
  std::uint32_t bytes_sent = 0;
  std::uint32_t bytes_received = 0;
  float since_last_receive = 0.0f;
  float since_last_snapshot = 0.0f;
  std::uint16_t packets_sent = 0;
  std::uint16_t packets_resent = 0;
  std::uint16_t packets_received = 0;
  std::uint16_t resend_requests = 0;
  // Partial messages given up because their missing fragments never came.
  std::uint16_t partial_blobs_expired = 0;
  // Completed messages dropped because the same one had been handed on already.
  std::uint16_t duplicate_blobs_dropped = 0;
  // Times the message order moved past numbers that never came.
  std::uint16_t order_gaps_skipped = 0;

  friend bool operator==(const LinkSnapshot&, const LinkSnapshot&) = default;
};

// The last N values with their running sum.
template <class T, std::size_t N>
class MovingWindow {
 public:
  using Sum = std::conditional_t<std::is_floating_point_v<T>, double, std::uint64_t>;

  void add(T value) {
    if (held_ < N) {
      values_[held_++] = value;
    } else {
      sum_ -= static_cast<Sum>(values_[next_]);
      values_[next_] = value;
      next_ = (next_ + 1) % N;
    }
    sum_ += static_cast<Sum>(value);
    if (count_ < 0xFFFF) {
      ++count_;
    }
  }

  Sum sum() const { return sum_; }
  std::size_t held() const { return held_; }
  // Values ever added, saturating at 0xFFFF.
  std::uint16_t count() const { return count_; }
  // The held values, oldest first.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t i = 0; i < held_; ++i) {
      f(values_[(next_ + i) % held_]);
    }
  }
  double average() const { return held_ == 0 ? 0.0 : static_cast<double>(sum_) / held_; }

 private:
  std::array<T, N> values_{};
  std::size_t held_ = 0;
  std::size_t next_ = 0;
  Sum sum_ = 0;
  std::uint16_t count_ = 0;
};

class LinkStatusAverages {
 public:
  void add_snapshot(const LinkSnapshot& snapshot, primitives::LocalTime now);
  void on_ping_response(float rtt) { ping.add(rtt); }

  const LinkSnapshot& last_snapshot() const { return last_; }
  primitives::LocalTime last_snapshot_time() const { return last_time_; }
  std::uint64_t partial_blobs_expired() const { return partial_blobs_expired_; }
  std::uint64_t duplicate_blobs_dropped() const { return duplicate_blobs_dropped_; }
  std::uint64_t order_gaps_skipped() const { return order_gaps_skipped_; }

  MovingWindow<std::uint32_t, 2> bytes_sent;
  MovingWindow<std::uint32_t, 2> bytes_received;
  MovingWindow<float, 2> snapshot_interval;
  MovingWindow<float, 4> ping;
  MovingWindow<std::uint16_t, 40> packets_sent;
  MovingWindow<std::uint16_t, 40> packets_resent;
  MovingWindow<std::uint16_t, 40> packets_received;
  MovingWindow<std::uint16_t, 40> resend_requests;

 private:
  LinkSnapshot last_;
  primitives::LocalTime last_time_;
  bool have_last_ = false;
  std::uint64_t partial_blobs_expired_ = 0;
  std::uint64_t duplicate_blobs_dropped_ = 0;
  std::uint64_t order_gaps_skipped_ = 0;
};

void write_form(std::string& out, const LinkSnapshot& snapshot);

}  // namespace ostrel::transport
