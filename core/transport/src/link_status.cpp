#include <ostrel/transport/link_status.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::transport {

void LinkStatusAverages::add_snapshot(const LinkSnapshot& snapshot, primitives::LocalTime now) {
  float interval = 1.0f;
  if (have_last_) {
    const double elapsed = now.value - last_time_.value;
    if (elapsed > 0.0) {
      interval = static_cast<float>(elapsed);
    }
  }
  last_ = snapshot;
  last_time_ = now;
  have_last_ = true;
  packets_sent.add(snapshot.packets_sent);
  packets_resent.add(snapshot.packets_resent);
  packets_received.add(snapshot.packets_received);
  resend_requests.add(snapshot.resend_requests);
  bytes_sent.add(snapshot.bytes_sent);
  bytes_received.add(snapshot.bytes_received);
  snapshot_interval.add(interval);
  partial_blobs_expired_ += snapshot.partial_blobs_expired;
  duplicate_blobs_dropped_ += snapshot.duplicate_blobs_dropped;
  order_gaps_skipped_ += snapshot.order_gaps_skipped;
}

void write_form(std::string& out, const LinkSnapshot& s) {
  primitives::RecordForm(out, "LinkSnapshot")
      .field("ping", s.ping)
      .field("bytes_sent", s.bytes_sent)
      .field("bytes_received", s.bytes_received)
      .field("since_last_receive", s.since_last_receive)
      .field("since_last_snapshot", s.since_last_snapshot)
      .field("packets_sent", s.packets_sent)
      .field("packets_resent", s.packets_resent)
      .field("packets_received", s.packets_received)
      .field("resend_requests", s.resend_requests)
      .field("partial_blobs_expired", s.partial_blobs_expired)
      .field("duplicate_blobs_dropped", s.duplicate_blobs_dropped)
      .field("order_gaps_skipped", s.order_gaps_skipped)
      .end();
}

}  // namespace ostrel::transport
