#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <ostrel/transport/flow.hpp>
#include <ostrel/transport/indicator.hpp>
#include <ostrel/transport/optional.hpp>
#include <ostrel/transport/receiver.hpp>

#include "datagram.hpp"

// Mutated datagrams: every one is refused with a reason or accepted, never a crash or an
// out-of-bounds read (the sanitizers watch), and nothing accepted holds more than the
// datagram carried.

namespace ostrel::transport {
namespace {

using primitives::LocalTime;
using testing::Bytes;

std::vector<Bytes> seeds() {
  std::vector<Bytes> out;
  FlowQueue flow(0x0B, 2);
  CryptoSystem keys(99);
  flow.enqueue_optional_header(flag::AckSequence, testing::u32_body(4));
  flow.enqueue_optional_header(flag::RequestRetransmit, testing::id_list({1, 2, 3}));
  flow.enqueue_optional_header(flag::Flow, Bytes(6, 1));
  flow.enqueue_optional_header(flag::TimeSync, Bytes(8));
  flow.enqueue_blob(NetBlob::outgoing(0x0300000100000001, 9, testing::filled(1000)));
  flow.enqueue_blob(NetBlob::outgoing(0x8300000200000002, 10, testing::filled(40)));
  for (auto& d : flow.transmit_new_packets(keys, LocalTime{0.0})) {
    out.push_back(std::move(d));
  }
  testing::Datagram login;
  login.flags = flag::LoginRequest;
  login.section({4, 0, '1', '8', '0', '2', 0, 0, 2, 0, 0, 0, 9, 9});
  out.push_back(login.bytes());
  testing::Datagram connect;
  connect.flags = flag::ConnectRequest;
  connect.section(testing::filled(32));
  out.push_back(connect.bytes());
  return out;
}

TEST(Robustness, MutatedDatagramsAreRefusedOrAcceptedSafely) {
  const auto base = seeds();
  std::mt19937 rng(2024);
  ReceiverData receiver(0x0B, 0x42, 2, 99, 1);
  Indicator indicator;
  int parsed_count = 0;
  int refused_count = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes d = base[rng() % base.size()];
    switch (rng() % 5) {
      case 0:  // flip bytes
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
          d[rng() % d.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        }
        break;
      case 1:  // truncate, keeping datalen_ consistent half of the time
        d.resize(rng() % d.size());
        if (d.size() >= 20 && rng() % 2 == 0) {
          const auto len = static_cast<std::uint16_t>(d.size() - 20);
          d[16] = static_cast<std::uint8_t>(len);
          d[17] = static_cast<std::uint8_t>(len >> 8);
        }
        break;
      case 2:  // random flag word
        for (int i = 4; i < 8; ++i) {
          d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(rng());
        }
        break;
      case 3: {  // a fragment header field set to an extreme value
        if (d.size() > 40) {
          const std::size_t at = 20 + rng() % (d.size() - 21);
          d[at] = 0xFF;
          d[at + 1] = 0xFF;
        }
        break;
      }
      default: {  // append bytes and fix datalen_
        const std::size_t extra = 1 + rng() % 64;
        for (std::size_t i = 0; i < extra; ++i) {
          d.push_back(static_cast<std::uint8_t>(rng()));
        }
        const auto len = static_cast<std::uint16_t>(d.size() - 20);
        d[16] = static_cast<std::uint8_t>(len);
        d[17] = static_cast<std::uint8_t>(len >> 8);
        break;
      }
    }
    auto p = ParsedPacket::parse(d);
    if (!p) {
      ++refused_count;
      ASSERT_FALSE(p.error().message().empty());
      continue;
    }
    ++parsed_count;
    std::size_t carried = 0;
    for (const auto& [bit, body] : p->sections) {
      carried += body.size();
      if (bit == flag::RequestRetransmit || bit == flag::RejectRetransmit) {
        ASSERT_LE(seq_ids(body).size(), kMaxSequenceIds);
      }
    }
    for (const auto& f : p->fragments) {
      carried += kFragmentHeaderSize + f.data.size();
      ASSERT_LE(f.data.size(), kMaxFragmentData);
    }
    ASSERT_EQ(carried, d.size() - kHeaderSize);
    if (receiver.accept(*p)) {
      indicator.check_in_packet(p->fragments, receiver.recipient, LocalTime{0.0});
    }
    ASSERT_LE(indicator.buffered(), kMaxBufferedBytes);
  }
  EXPECT_GT(parsed_count, 100);
  EXPECT_GT(refused_count, 1000);
}

}  // namespace
}  // namespace ostrel::transport
