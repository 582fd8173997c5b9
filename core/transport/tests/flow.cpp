#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <ostrel/transport/flow.hpp>
#include <ostrel/transport/optional.hpp>

#include "datagram.hpp"
#include "server_isaac.hpp"

namespace ostrel::transport {
namespace {

using testing::Bytes;
using testing::filled;
using testing::u32_body;

constexpr std::uint32_t kOutSeed = 0x0C0FFEE0;

struct Sender {
  FlowQueue flow{0x0042, 7};
  CryptoSystem keys{kOutSeed};

  std::vector<ParsedPacket> send(double now) {
    std::vector<ParsedPacket> out;
    for (const auto& d : flow.transmit_new_packets(keys, LocalTime{now})) {
      EXPECT_LE(d.size(), 484u);
      auto p = ParsedPacket::parse(d);
      EXPECT_TRUE(p) << p.error().message();
      out.push_back(*p);
    }
    return out;
  }

  void blob(std::size_t length, std::uint64_t id = 0x0300000100000001, std::uint16_t queue = 3) {
    ASSERT_TRUE(flow.enqueue_blob(NetBlob::outgoing(id, queue, filled(length))));
  }
};

std::vector<std::size_t> fragment_sizes(const ParsedPacket& p) {
  std::vector<std::size_t> sizes;
  for (const auto& f : p.fragments) {
    sizes.push_back(f.data.size());
  }
  return sizes;
}

TEST(FlowQueue, SequenceNumbersAndKeysOfTheFirstPackets) {
  Sender s;
  testing::ServerKeyStream server_view(kOutSeed);
  s.flow.enqueue_optional_header(flag::AckSequence, u32_body(0));
  auto first = s.send(0.0);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].header.seq_, 0u);  // plain packets carry the last number, none yet
  EXPECT_EQ(first[0].header.checksum_, first[0].expected_checksum(0));
  EXPECT_EQ(first[0].header.recipient_, 0x42);
  EXPECT_EQ(first[0].header.iteration_, 7);

  s.blob(10);
  auto keyed = s.send(0.1);
  ASSERT_EQ(keyed.size(), 1u);
  EXPECT_EQ(keyed[0].header.seq_, 1u);
  EXPECT_EQ(keyed[0].header.checksum_, keyed[0].expected_checksum(server_view.word()));
  EXPECT_EQ(s.keys.counter(), 2u);

  s.flow.enqueue_optional_header(flag::AckSequence, u32_body(5));
  auto after = s.send(0.2);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].header.seq_, 1u);

  s.blob(3);
  s.blob(4);
  auto two = s.send(0.3);
  ASSERT_EQ(two.size(), 1u);  // both share one packet
  EXPECT_EQ(two[0].fragments.size(), 2u);
  EXPECT_EQ(two[0].header.seq_, 2u);
  EXPECT_EQ(two[0].header.checksum_, two[0].expected_checksum(server_view.word()));
  EXPECT_EQ(s.flow.history().size(), 2u);
}

TEST(FlowQueue, NineHundredByteBlobFillsTwoPacketsAndSharesTheThird) {
  Sender s;
  s.blob(900, 0x0300000100000001);
  s.blob(20, 0x0300000200000002);
  auto packets = s.send(0.0);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(fragment_sizes(packets[0]), std::vector<std::size_t>{448});
  EXPECT_EQ(packets[0].header.datalen_, 464);
  EXPECT_EQ(fragment_sizes(packets[1]), std::vector<std::size_t>{448});
  EXPECT_EQ(fragment_sizes(packets[2]), (std::vector<std::size_t>{4, 20}));
  EXPECT_EQ(packets[2].fragments[1].header.id, 0x0300000200000002u);
}

TEST(FlowQueue, LaterSmallFragmentFillsAnEarlierPacket) {
  // Each fragment takes the first packet with room, so within one send a short message can
  // travel ahead of a longer one queued before it.
  Sender s;
  s.blob(449, 1);
  s.blob(448, 2);
  s.blob(5, 3);
  auto packets = s.send(0.0);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(fragment_sizes(packets[0]), std::vector<std::size_t>{448});
  EXPECT_EQ(fragment_sizes(packets[1]), (std::vector<std::size_t>{1, 5}));
  EXPECT_EQ(packets[1].fragments[1].header.id, 3u);
  EXPECT_EQ(fragment_sizes(packets[2]), std::vector<std::size_t>{448});
  EXPECT_EQ(packets[2].fragments[0].header.id, 2u);
}

TEST(FlowQueue, SameBitTwiceGoesIntoTwoPackets) {
  Sender s;
  s.flow.enqueue_optional_header(flag::AckSequence, u32_body(1));
  s.flow.enqueue_optional_header(flag::AckSequence, u32_body(2));
  auto packets = s.send(0.0);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(*packets[0].section(flag::AckSequence), u32_body(2));
  EXPECT_EQ(*packets[1].section(flag::AckSequence), u32_body(1));
}

TEST(FlowQueue, SectionsShareAPacketAndFragmentsJoinThem) {
  Sender s;
  s.flow.enqueue_optional_header(flag::Flow, Bytes(6));
  s.flow.enqueue_optional_header(flag::AckSequence, u32_body(3));
  s.blob(30);
  auto packets = s.send(0.0);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].sections.size(), 2u);
  EXPECT_EQ(packets[0].fragments.size(), 1u);
  EXPECT_TRUE(packets[0].header.has(flag::EncryptedChecksum));
}

TEST(FlowQueue, ExclusiveSectionNeverShares) {
  Sender s;
  s.blob(30);
  s.flow.enqueue_optional_header(flag::AckSequence, u32_body(3));
  s.flow.enqueue_optional_header(flag::NetErrorDisconnect, Bytes(8));
  auto packets = s.send(0.0);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].sections.size(), 1u);
  EXPECT_TRUE(packets[0].section(flag::NetErrorDisconnect) != nullptr);
  EXPECT_TRUE(packets[0].fragments.empty());
  // The fragment passes the exclusive packet by and joins the acknowledgement.
  EXPECT_TRUE(packets[1].section(flag::AckSequence) != nullptr);
  EXPECT_EQ(packets[1].fragments.size(), 1u);
}

TEST(FlowQueue, TimeSensitiveSectionsAreFilledWhenSerialised) {
  Sender s;
  s.flow.enqueue_optional_header(flag::TimeSync, Bytes(8));
  s.flow.enqueue_optional_header(flag::EchoRequest, Bytes(4));
  s.flow.set_times(ServerTime{12345.5}, LocalTime{77.25});
  auto packets = s.send(77.25);
  ASSERT_EQ(packets.size(), 1u);
  double server_time = 0;
  std::memcpy(&server_time, packets[0].section(flag::TimeSync)->data(), 8);
  float clock = 0;
  std::memcpy(&clock, packets[0].section(flag::EchoRequest)->data(), 4);
  EXPECT_EQ(server_time, 12345.5);
  EXPECT_EQ(clock, 77.25f);
  EXPECT_EQ(packets[0].header.seq_, 1u);
}

TEST(FlowQueue, ResendCarriesTheSameNumberAndKey) {
  Sender s;
  testing::ServerKeyStream server_view(kOutSeed);
  s.flow.enqueue_optional_header(flag::TimeSync, Bytes(8));
  s.flow.enqueue_optional_header(flag::AckSequence, u32_body(9));
  s.blob(100);
  s.send(0.0);
  s.blob(50);
  s.send(0.5);
  const std::uint32_t key1 = server_view.word();
  const std::uint32_t key2 = server_view.word();
  s.flow.set_times(ServerTime{99.0}, LocalTime{1.0});
  s.flow.advance_interval(LocalTime{0.0});
  s.flow.advance_interval(LocalTime{1.1});

  EXPECT_EQ(s.flow.enqueue_acks(std::vector<std::uint32_t>{1, 2}), 1u);
  auto resent = s.flow.transmit_acks();
  ASSERT_EQ(resent.size(), 2u);
  auto p = ParsedPacket::parse(resent[0]);
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(p->header.seq_, 1u);
  EXPECT_TRUE(p->header.has(flag::Retransmission));
  EXPECT_EQ(p->header.checksum_, p->expected_checksum(key1));
  EXPECT_EQ(p->header.interval_, s.flow.interval_counter());
  EXPECT_EQ(p->section(flag::AckSequence), nullptr);  // disposable: not kept
  double server_time = 0;
  std::memcpy(&server_time, p->section(flag::TimeSync)->data(), 8);
  EXPECT_EQ(server_time, 99.0);
  EXPECT_EQ(p->fragments.size(), 1u);
  auto q = ParsedPacket::parse(resent[1]);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->header.checksum_, q->expected_checksum(key2));
  // The history copy is untouched by the resend.
  EXPECT_FALSE(s.flow.history().find(1)->packet.header.has(flag::Retransmission));
  EXPECT_TRUE(s.flow.resend_list().empty());
}

TEST(FlowQueue, RequestForAnUnheldNumberBecomesARejection) {
  Sender s;
  s.blob(10);
  s.blob(10);
  s.send(0.0);  // both in packet 1
  s.blob(500);
  s.send(0.1);  // packets 2 and 3
  s.flow.flush_sent_packets(2);
  EXPECT_EQ(s.flow.history().size(), 2u);
  EXPECT_EQ(s.flow.enqueue_acks(std::vector<std::uint32_t>{1, 3, 9}), 1u);
  EXPECT_EQ(s.flow.resend_list(), std::vector<std::uint32_t>{3});
  EXPECT_EQ(s.flow.reject_list(), (std::vector<std::uint32_t>{1, 9}));
  auto body = s.flow.compile_empty_acks();
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, testing::id_list({1, 9}));
  EXPECT_FALSE(s.flow.compile_empty_acks());
}

TEST(FlowQueue, MergingResendRequests) {
  Sender s;
  for (int i = 0; i < 8; ++i) {
    s.blob(448);
  }
  s.send(0.0);  // packets 1 to 8
  ASSERT_TRUE(s.flow.enqueue_acks(std::vector<std::uint32_t>{2, 4, 6}));
  // Old entries older than the next requested id go (2, and 6 before 20); 4 is kept once;
  // 3 and 5 join; 20 is not held and is rejected.
  ASSERT_TRUE(s.flow.enqueue_acks(std::vector<std::uint32_t>{3, 4, 5, 20}));
  EXPECT_EQ(s.flow.resend_list(), (std::vector<std::uint32_t>{3, 4, 5}));
  EXPECT_EQ(s.flow.reject_list(), std::vector<std::uint32_t>{20});
  EXPECT_FALSE(s.flow.enqueue_acks(std::vector<std::uint32_t>{}));
  ASSERT_TRUE(s.flow.enqueue_acks(std::vector<std::uint32_t>{3, 7}));
  EXPECT_EQ(s.flow.resend_list(), (std::vector<std::uint32_t>{3, 7}));
  s.flow.flush_sent_packets(5);
  EXPECT_EQ(s.flow.resend_list(), (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(s.flow.history().entries().front().seq, 5u);
}

TEST(FlowQueue, RejectListCompilesAtMost114) {
  Sender s;
  for (std::uint32_t i = 1; i <= 120; ++i) {
    s.flow.enqueue_empty_ack(i);
  }
  s.flow.enqueue_empty_ack(3);
  auto body = s.flow.compile_empty_acks();
  ASSERT_TRUE(body);
  EXPECT_EQ(seq_ids(*body).size(), 114u);
  EXPECT_EQ(s.flow.reject_list(), (std::vector<std::uint32_t>{115, 116, 117, 118, 119, 120}));
}

TEST(FlowQueue, BlobsGoOutInPriorityOrder) {
  Sender s;
  auto blob = [](std::uint64_t id, std::uint32_t priority) {
    NetBlob b = NetBlob::outgoing(id, 3, filled(448));
    b.priority = priority;
    return b;
  };
  ASSERT_TRUE(s.flow.enqueue_blob(blob(1, 5)));
  ASSERT_TRUE(s.flow.enqueue_blob(blob(2, 9)));
  ASSERT_TRUE(s.flow.enqueue_blob(blob(3, 1)));
  ASSERT_TRUE(s.flow.enqueue_blob(blob(4, 5)));
  auto packets = s.send(0.0);
  ASSERT_EQ(packets.size(), 4u);
  std::vector<std::uint64_t> ids;
  for (const auto& p : packets) {
    ids.push_back(p.fragments.at(0).header.id);
  }
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{3, 1, 4, 2}));
}

TEST(FlowQueue, MessageTooLongToNumberIsRefused) {
  FlowQueue flow(1, 1);
  EXPECT_FALSE(flow.enqueue_blob(NetBlob::outgoing(1, 3, Bytes(kMaxSendSize + 1))));
  EXPECT_TRUE(flow.blobs().empty());
}

TEST(FlowQueue, IntervalClockCadence) {
  FlowQueue flow(1, 1);
  EXPECT_EQ(flow.advance_interval(LocalTime{10.0}), IntervalEvents{});  // starts the clock
  EXPECT_EQ(flow.advance_interval(LocalTime{10.5}), IntervalEvents{});  // not past
  std::vector<std::uint16_t> probes;
  std::vector<std::uint16_t> commands;
  for (int step = 1; step <= 500; ++step) {
    auto e = flow.advance_interval(LocalTime{10.0 + 0.5 * step + 0.01});
    ASSERT_EQ(flow.interval_counter(), 1 + step);
    if (e.time_probe) {
      probes.push_back(flow.interval_counter());
    }
    if (e.command) {
      commands.push_back(flow.interval_counter());
    }
  }
  ASSERT_GE(probes.size(), 3u);
  EXPECT_EQ(probes[0], 7);
  EXPECT_EQ(probes[1], 13);
  EXPECT_EQ(probes[2], 19);
  EXPECT_EQ(commands, (std::vector<std::uint16_t>{221, 441}));

  FlowQueue stalled(1, 1);
  stalled.advance_interval(LocalTime{0.0});
  auto jump = stalled.advance_interval(LocalTime{3.2});  // 6 boundaries passed
  EXPECT_EQ(stalled.interval_counter(), 7);
  EXPECT_TRUE(jump.time_probe);
  EXPECT_FALSE(jump.command);
  auto long_stall = stalled.advance_interval(LocalTime{1000003.3});
  EXPECT_TRUE(long_stall.time_probe);
  EXPECT_TRUE(long_stall.command);
  EXPECT_EQ(stalled.interval_counter(), static_cast<std::uint16_t>(7 + 0xFFFF));
}

TEST(SentPacketHistory, CountBytesAndAgeLimits) {
  auto packet = [](std::uint32_t seq, std::size_t data) {
    OutPacket p;
    p.header.seq_ = seq;
    Fragment f;
    f.data = Bytes(data);
    p.add_fragment(f);
    p.add_optional_header(flag::AckSequence, u32_body(1)).value();
    return p;
  };
  SentPacketHistory h;
  for (std::uint32_t seq = 1; seq <= 32769; ++seq) {
    h.add_sent_packet(packet(seq, 0), LocalTime{0.0});
  }
  EXPECT_EQ(h.size(), 32768u);
  EXPECT_EQ(h.entries().front().seq, 2u);
  EXPECT_TRUE(h.entries().front().packet.sections.empty());  // disposable sections dropped
  EXPECT_FALSE(h.position(1).found);
  EXPECT_TRUE(h.position(20000).found);
  EXPECT_EQ(h.position(20000).index, 19998u);

  SentPacketHistory bytes;
  for (std::uint32_t seq = 1; seq <= 20000; ++seq) {
    bytes.add_sent_packet(packet(seq, 448), LocalTime{0.0});
  }
  EXPECT_LE(bytes.total_size(), kHistoryMaxBytes);
  EXPECT_EQ(bytes.size(), kHistoryMaxBytes / (448 + 128));

  SentPacketHistory aged;
  aged.add_sent_packet(packet(1, 1), LocalTime{0.0});
  aged.add_sent_packet(packet(2, 1), LocalTime{100.0});
  aged.add_sent_packet(packet(3, 1), LocalTime{146.5});
  EXPECT_EQ(aged.entries().front().seq, 2u);
  aged.flush(3);
  EXPECT_EQ(aged.size(), 1u);
  EXPECT_EQ(aged.entries().front().seq, 3u);
}

TEST(SentPacketHistory, PositionAcrossTheWrap) {
  SentPacketHistory h;
  for (std::uint32_t seq : {0xFFFFFFFEu, 0xFFFFFFFFu, 1u, 2u}) {
    OutPacket p;
    p.header.seq_ = seq;
    h.add_sent_packet(p, LocalTime{0.0});
  }
  EXPECT_EQ(h.position(1).index, 2u);
  EXPECT_TRUE(h.position(1).found);
  EXPECT_FALSE(h.position(0).found);
  h.flush(1);
  EXPECT_EQ(h.entries().front().seq, 1u);
}

}  // namespace
}  // namespace ostrel::transport
