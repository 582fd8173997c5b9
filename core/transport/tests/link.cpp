#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <ostrel/transport/flow.hpp>
#include <ostrel/transport/indicator.hpp>
#include <ostrel/transport/optional.hpp>
#include <ostrel/transport/queues.hpp>
#include <ostrel/transport/receiver.hpp>
#include <ostrel/transport/resequencer.hpp>

#include "datagram.hpp"

// Two ends of a connection built from the packet layer's building blocks, one playing the server,
// exchanging messages over an in-memory link that loses, duplicates and reorders datagrams.
// The ends do what a network driver does with them: check each datagram, take its
// acknowledgements and resend requests, reassemble its fragments; and once a step, ask for
// what is missing, acknowledge, resend what was asked for and send what is queued.

namespace ostrel::transport {
namespace {

using primitives::LocalTime;
using testing::Bytes;

ReceiveQueues every_queue() {
  ReceiveQueues q;
  for (std::uint16_t id = 1; id <= 11; ++id) {
    q.queues.push_back(id);
    q.poll_order.push_back(id);
  }
  return q;
}

class End {
 public:
  End(std::uint16_t own_id, std::uint16_t peer_id, std::uint32_t in_seed, std::uint32_t out_seed)
      : receiver_(peer_id, own_id, 1, in_seed, out_seed),
        flow_(own_id, 1),
        queues_(NetQueues::with_registrations(every_queue())) {}

  void send(std::uint16_t queue, Bytes message) {
    const std::uint64_t id = 0x0300000000000000ull | std::uint64_t{counter_++} << 32 | sequence_++;
    ASSERT_TRUE(flow_.enqueue_blob(NetBlob::outgoing(id, queue, std::move(message))));
  }

  // What the driver's feed does with one datagram; false when it was refused.
  bool feed(const Bytes& datagram, double now) {
    auto parsed = ParsedPacket::parse(datagram);
    if (!parsed) {
      ++malformed;
      return false;
    }
    auto accepted = receiver_.accept(*parsed);
    if (!accepted) {
      ++refused[accepted.error()];
      return false;
    }
    if (auto report = receiver_.account_datagram(parsed->header.interval_,
                                                 static_cast<std::uint32_t>(datagram.size()))) {
      flow_.enqueue_optional_header(flag::Flow, flow_body(*report));
    }
    receiver_.last_receive_time = LocalTime{now};
    if (const Bytes* asked = parsed->section(flag::RequestRetransmit)) {
      const auto ids = seq_ids(*asked);
      if (auto first = flow_.enqueue_acks(ids); first && seq_newer(*first, ack_point_)) {
        ack_point_ = *first;
      }
    }
    if (const Bytes* rejected = parsed->section(flag::RejectRetransmit)) {
      for (std::uint32_t seq : seq_ids(*rejected)) {
        receiver_.window.remove_outstanding(seq);
        ++rejections_heard;
      }
    }
    if (const Bytes* ack = parsed->section(flag::AckSequence); ack && ack->size() >= 4) {
      const std::uint32_t value = testing::sum_bytes(*ack) - (4u << 16);
      if (value != 0 && seq_newer(value, ack_point_)) {
        ack_point_ = value;
      }
    }
    for (auto& blob :
         indicator_.check_in_packet(parsed->fragments, receiver_.recipient, LocalTime{now})) {
      for (auto& due : resequencer_.add(std::move(blob), !receiver_.window.outstanding().empty(),
                                        indicator_, LocalTime{now})) {
        queues_.add_received_blob(std::move(due));
      }
    }
    return true;
  }

  // What the driver's tick does; returns the datagrams to put on the link.
  std::vector<Bytes> tick(double now) {
    const LocalTime t{now};
    indicator_.flush_timed_out_eph_info(t);
    for (auto& due : resequencer_.release(!receiver_.window.outstanding().empty(), indicator_, t)) {
      queues_.add_received_blob(std::move(due));
    }
    flow_.advance_interval(t);
    const auto naks = receiver_.get_naks();
    const double since_ack = now - receiver_.last_ack_time.value;
    if (naks.empty() && since_ack >= 2.0) {
      flow_.enqueue_optional_header(flag::AckSequence,
                                    testing::u32_body(receiver_.window.highest()));
      receiver_.last_ack_time = t;
    } else if (!naks.empty() && since_ack > 0.6) {
      flow_.enqueue_optional_header(flag::RequestRetransmit, seq_ids_body(naks));
      receiver_.last_ack_time = t;
    }
    flow_.set_times(primitives::ServerTime{0.0}, t);
    if (auto body = flow_.compile_empty_acks()) {
      flow_.enqueue_optional_header(flag::RejectRetransmit, std::move(*body));
    }
    auto out = flow_.transmit_acks();
    resends += out.size();
    for (auto& d : flow_.transmit_new_packets(receiver_.outgoing, t)) {
      out.push_back(std::move(d));
    }
    if (ack_point_ != 0) {
      flow_.flush_sent_packets(ack_point_);
      ack_point_ = 0;
    }
    return out;
  }

  std::optional<primitives::IncomingMessage> poll() { return queues_.poll_message(); }
  const FlowQueue& flow() const { return flow_; }
  const Indicator& indicator() const { return indicator_; }
  const Resequencer& resequencer() const { return resequencer_; }

  std::map<RejectReason, int> refused;
  int malformed = 0;
  int rejections_heard = 0;
  std::size_t resends = 0;

 private:
  ReceiverData receiver_;
  FlowQueue flow_;
  Indicator indicator_;
  Resequencer resequencer_;
  NetQueues queues_;
  std::uint32_t ack_point_ = 0;
  std::uint32_t sequence_ = 1;
  std::uint16_t counter_ = 1;
};

struct LinkFaults {
  double loss = 0.0;
  double duplicate = 0.0;
  double max_delay = 0.0;  // reordering: each datagram is delayed by up to this
  double corrupt = 0.0;    // a byte of the datagram is flipped
};

class Link {
 public:
  Link(LinkFaults faults, unsigned seed) : faults_(faults), rng_(seed) {}

  void put(Bytes datagram, double now) {
    if (chance(faults_.loss)) {
      return;
    }
    const int copies = chance(faults_.duplicate) ? 2 : 1;
    for (int i = 0; i < copies; ++i) {
      Bytes d = datagram;
      if (chance(faults_.corrupt)) {
        d[std::uniform_int_distribution<std::size_t>(0, d.size() - 1)(rng_)] ^= 0x10;
      }
      const double delay = std::uniform_real_distribution<double>(0.0, faults_.max_delay)(rng_);
      in_flight_.push_back({now + delay, order_++, std::move(d)});
    }
  }

  std::vector<Bytes> take_due(double now) {
    std::vector<Flight> due;
    for (auto it = in_flight_.begin(); it != in_flight_.end();) {
      if (it->arrival <= now) {
        due.push_back(std::move(*it));
        it = in_flight_.erase(it);
      } else {
        ++it;
      }
    }
    std::sort(due.begin(), due.end(), [](const Flight& a, const Flight& b) {
      return a.arrival != b.arrival ? a.arrival < b.arrival : a.order < b.order;
    });
    std::vector<Bytes> out;
    for (auto& f : due) {
      out.push_back(std::move(f.bytes));
    }
    return out;
  }

 private:
  struct Flight {
    double arrival;
    std::uint64_t order;
    Bytes bytes;
  };

  bool chance(double p) { return p > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

  LinkFaults faults_;
  std::mt19937_64 rng_;
  std::vector<Flight> in_flight_;
  std::uint64_t order_ = 0;
};

// A message whose first four bytes (its opcode) number it and whose bytes depend on it.
Bytes message(std::uint32_t number, std::size_t size) {
  Bytes m(std::max<std::size_t>(size, 4));
  m[0] = static_cast<std::uint8_t>(number);
  m[1] = static_cast<std::uint8_t>(number >> 8);
  m[2] = static_cast<std::uint8_t>(number >> 16);
  m[3] = static_cast<std::uint8_t>(number >> 24);
  for (std::size_t i = 4; i < m.size(); ++i) {
    m[i] = static_cast<std::uint8_t>(number * 31 + i * 7);
  }
  return m;
}

struct Plan {
  std::uint32_t number;
  std::uint16_t queue;
  Bytes bytes;
  double at;
};

// With `one_per_step` every message is handed over in a step of its own; otherwise several
// often share a step and so share packets.
std::vector<Plan> plan(unsigned seed, const std::vector<std::uint16_t>& queues,
                       std::uint32_t first_number, bool one_per_step) {
  const int least = one_per_step ? 1 : 0;
  std::mt19937 rng(seed);
  const std::vector<std::size_t> sizes = {4,   5,    447,  448,   449,   895,    896,
                                          897, 1344, 4000, 20000, 65536, 150000, 300000};
  std::vector<Plan> out;
  std::uint32_t number = first_number;
  double at = 0.0;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t size : sizes) {
      const std::uint16_t q = queues[rng() % queues.size()];
      out.push_back({number, q, message(number, size), at});
      ++number;
      at += 0.05 * (least + rng() % 4);
    }
    for (int i = 0; i < 40; ++i) {
      const std::size_t size = 4 + rng() % 2000;
      const std::uint16_t q = queues[rng() % queues.size()];
      out.push_back({number, q, message(number, size), at});
      ++number;
      at += 0.05 * (least + rng() % 3);
    }
  }
  return out;
}

struct Received {
  std::map<std::uint32_t, int> times;                         // by message number
  std::map<std::uint16_t, std::vector<std::uint32_t>> order;  // numbers by wire queue
  int corrupt = 0;
};

void drain(End& end, const std::map<std::uint32_t, const Plan*>& sent, Received& got) {
  while (auto m = end.poll()) {
    const std::uint32_t number = m->opcode;
    ++got.times[number];
    auto it = sent.find(number);
    if (it == sent.end()) {
      ++got.corrupt;
      continue;
    }
    Bytes whole(4);
    whole[0] = static_cast<std::uint8_t>(m->opcode);
    whole[1] = static_cast<std::uint8_t>(m->opcode >> 8);
    whole[2] = static_cast<std::uint8_t>(m->opcode >> 16);
    whole[3] = static_cast<std::uint8_t>(m->opcode >> 24);
    whole.insert(whole.end(), m->body.begin(), m->body.end());
    if (whole != it->second->bytes ||
        m->queue != primitives::NetQueue::from_wire(it->second->queue)) {
      ++got.corrupt;
    }
    got.order[it->second->queue].push_back(number);
  }
}

struct Outcome {
  Received at_client;
  Received at_server;
  std::size_t to_client = 0;
  std::size_t to_server = 0;
  std::size_t resends = 0;
  int malformed = 0;
  int checksum_failures = 0;
};

Outcome exchange(LinkFaults faults, unsigned seed, bool one_per_step = false) {
  constexpr std::uint32_t kClientToServer = 0xA1B2C3D4;
  constexpr std::uint32_t kServerToClient = 0x11223344;
  End client(0x0042, 0x000B, kServerToClient, kClientToServer);
  End server(0x000B, 0x0042, kClientToServer, kServerToClient);
  Link down(faults, seed);
  Link up(faults, seed + 1);

  const auto to_client = plan(seed, {4, 5, 9, 10}, 1, one_per_step);
  const auto to_server = plan(seed + 7, {3, 4, 5}, 100000, one_per_step);
  std::map<std::uint32_t, const Plan*> sent;
  for (const auto& p : to_client) {
    sent[p.number] = &p;
  }
  for (const auto& p : to_server) {
    sent[p.number] = &p;
  }

  Outcome outcome;
  outcome.to_client = to_client.size();
  outcome.to_server = to_server.size();
  std::size_t next_down = 0;
  std::size_t next_up = 0;
  for (int step = 0; step < 4000; ++step) {
    const double now = 0.05 * step;
    for (auto& d : down.take_due(now)) {
      client.feed(d, now);
    }
    for (auto& d : up.take_due(now)) {
      server.feed(d, now);
    }
    while (next_down < to_client.size() && to_client[next_down].at <= now) {
      server.send(to_client[next_down].queue, to_client[next_down].bytes);
      ++next_down;
    }
    while (next_up < to_server.size() && to_server[next_up].at <= now) {
      client.send(to_server[next_up].queue, to_server[next_up].bytes);
      ++next_up;
    }
    for (auto& d : server.tick(now)) {
      down.put(std::move(d), now);
    }
    for (auto& d : client.tick(now)) {
      up.put(std::move(d), now);
    }
    drain(client, sent, outcome.at_client);
    drain(server, sent, outcome.at_server);
    if (next_down == to_client.size() && next_up == to_server.size() &&
        outcome.at_client.times.size() == to_client.size() &&
        outcome.at_server.times.size() == to_server.size() && step % 100 == 99) {
      break;
    }
  }
  outcome.resends = client.resends + server.resends;
  outcome.malformed = client.malformed + server.malformed;
  outcome.checksum_failures = client.refused[RejectReason::ChecksumMismatch] +
                              server.refused[RejectReason::ChecksumMismatch];
  EXPECT_EQ(client.indicator().partial_blobs(), 0u);
  EXPECT_EQ(server.indicator().partial_blobs(), 0u);
  EXPECT_EQ(client.resequencer().held(), 0u);
  EXPECT_EQ(server.resequencer().held(), 0u);
  // Each end numbers its messages without gaps, so nothing is ever skipped or dropped.
  EXPECT_EQ(client.resequencer().counts(), ResequencerCounts{});
  EXPECT_EQ(server.resequencer().counts(), ResequencerCounts{});
  return outcome;
}

void expect_each_once(const Received& got, std::size_t expected, const char* side) {
  EXPECT_EQ(got.corrupt, 0) << side;
  EXPECT_EQ(got.times.size(), expected) << side;
  for (const auto& [number, times] : got.times) {
    EXPECT_EQ(times, 1) << side << " message " << number;
  }
}

void expect_in_order(const Received& got, const char* side) {
  for (const auto& [queue, numbers] : got.order) {
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << side << " queue " << queue;
  }
}

// Order per queue holds on every link: within one step the packer may put a later message's
// small fragment into an earlier packet, and a resend arrives after what was sent later, but
// the resequencer hands each queue its messages in the order they were numbered.
TEST(Link, CleanLinkDeliversEverythingOnceAndInOrder) {
  auto o = exchange(LinkFaults{}, 11, true);
  expect_each_once(o.at_client, o.to_client, "client");
  expect_each_once(o.at_server, o.to_server, "server");
  expect_in_order(o.at_client, "client");
  expect_in_order(o.at_server, "server");
  EXPECT_EQ(o.resends, 0u);
  EXPECT_EQ(o.malformed + o.checksum_failures, 0);
}

TEST(Link, BusyCleanLinkDeliversEverythingOnceAndInOrder) {
  auto o = exchange(LinkFaults{}, 13);
  expect_each_once(o.at_client, o.to_client, "client");
  expect_each_once(o.at_server, o.to_server, "server");
  expect_in_order(o.at_client, "client");
  expect_in_order(o.at_server, "server");
  EXPECT_EQ(o.resends, 0u);
}

TEST(Link, DuplicatingLinkDeliversEverythingOnceAndInOrder) {
  auto o = exchange(LinkFaults{.duplicate = 0.2}, 12, true);
  expect_each_once(o.at_client, o.to_client, "client");
  expect_each_once(o.at_server, o.to_server, "server");
  expect_in_order(o.at_client, "client");
  expect_in_order(o.at_server, "server");
}

TEST(Link, LossyReorderingLinkDeliversEverythingOnceAndInOrder) {
  for (unsigned seed : {21u, 22u, 23u}) {
    auto o = exchange(LinkFaults{.loss = 0.1, .duplicate = 0.05, .max_delay = 0.3}, seed);
    expect_each_once(o.at_client, o.to_client, "client");
    expect_each_once(o.at_server, o.to_server, "server");
    expect_in_order(o.at_client, "client");
    expect_in_order(o.at_server, "server");
    EXPECT_GT(o.resends, 0u) << "seed " << seed;
  }
}

TEST(Link, CorruptDatagramsAreRefusedAndRecovered) {
  auto o = exchange(LinkFaults{.loss = 0.05, .max_delay = 0.1, .corrupt = 0.05}, 31);
  expect_each_once(o.at_client, o.to_client, "client");
  expect_each_once(o.at_server, o.to_server, "server");
  expect_in_order(o.at_client, "client");
  expect_in_order(o.at_server, "server");
  EXPECT_GT(o.malformed + o.checksum_failures, 0);
}

}  // namespace
}  // namespace ostrel::transport
