#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include <ostrel/transport/indicator.hpp>

#include "datagram.hpp"

namespace ostrel::transport {
namespace {

using primitives::LocalTime;
using testing::Bytes;
using testing::filled;

Fragment frag(std::uint64_t id, std::uint16_t count, std::uint16_t index, Bytes data,
              std::uint16_t queue = 9) {
  Fragment f;
  f.header = FragmentHeader{id, count, static_cast<std::uint16_t>(16 + data.size()), index, queue};
  f.data = std::move(data);
  return f;
}

std::vector<std::size_t> chunk_sizes(const std::vector<Fragment>& fragments) {
  std::vector<std::size_t> sizes;
  for (const auto& f : fragments) {
    sizes.push_back(f.data.size());
  }
  return sizes;
}

TEST(NetBlob, FragmentizeCutsAt448) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> sizes;
  };
  for (const auto& c : std::vector<Case>{{0, {}},
                                         {1, {1}},
                                         {448, {448}},
                                         {449, {448, 1}},
                                         {900, {448, 448, 4}},
                                         {1344, {448, 448, 448}}}) {
    const auto blob = NetBlob::outgoing(0x0300000100000001, 10, filled(c.length));
    const auto fragments = blob.fragmentize();
    EXPECT_EQ(chunk_sizes(fragments), c.sizes) << c.length;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
      const auto& h = fragments[i].header;
      EXPECT_EQ(h.id, 0x0300000100000001u);
      EXPECT_EQ(h.count, fragments.size());
      EXPECT_EQ(h.index, i);
      EXPECT_EQ(h.size, 16 + fragments[i].data.size());
      EXPECT_EQ(h.queue, 10);
    }
  }
  // Header bytes as the wire lays them out.
  const auto f = NetBlob::outgoing(0x1122334455667788, 0x0A0B, filled(3)).fragmentize().at(0);
  const auto head = f.header.to_bytes();
  EXPECT_EQ(Bytes(head.begin(), head.end()),
            (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 1, 0, 19, 0, 0, 0, 0x0B, 0x0A}));
}

TEST(NetBlob, LastFragmentFirstMakesTheSizeExact) {
  NetBlob blob;
  ASSERT_TRUE(blob.receive_add_fragment(frag(1, 3, 2, filled(5))));
  EXPECT_EQ(blob.size, 2u * 448 + 5);
  NetBlob other;
  ASSERT_TRUE(other.receive_add_fragment(frag(1, 3, 0, filled(448))));
  EXPECT_EQ(other.size, 3u * 448);
  ASSERT_TRUE(other.receive_add_fragment(frag(1, 3, 2, filled(5))));
  EXPECT_EQ(other.size, 2u * 448 + 5);
}

TEST(NetBlob, RefusedFragments) {
  NetBlob blob;
  EXPECT_FALSE(blob.receive_add_fragment(frag(1, 0, 0, filled(4))));        // count 0
  EXPECT_FALSE(blob.receive_add_fragment(frag(1, 2, 2, filled(4))));        // index past count
  EXPECT_FALSE(blob.receive_add_fragment(frag(1, 18725, 0, filled(448))));  // above 8 MiB
  EXPECT_EQ(blob.count, 0u);
  NetBlob largest;
  EXPECT_TRUE(largest.receive_add_fragment(frag(1, 18724, 0, filled(448))));

  ASSERT_TRUE(blob.receive_add_fragment(frag(1, 3, 0, filled(448))));
  EXPECT_FALSE(blob.receive_add_fragment(frag(1, 3, 0, filled(448))));     // duplicate
  EXPECT_FALSE(blob.receive_add_fragment(frag(1, 4, 1, filled(448))));     // other count
  EXPECT_FALSE(blob.receive_add_fragment(frag(1, 3, 1, filled(448), 4)));  // other queue
  // Senders cut at 448: a short fragment before the last would leave a zero-filled hole.
  EXPECT_FALSE(blob.receive_add_fragment(frag(1, 3, 1, filled(447))));
  EXPECT_EQ(blob.received, 1u);
}

TEST(Indicator, AssemblesInAnyOrder) {
  const Bytes message = filled(448 * 5 + 17, 9);
  const auto fragments = NetBlob::outgoing(0x0300000500000042, 9, message).fragmentize();
  std::vector<std::vector<std::size_t>> orders;
  std::vector<std::size_t> order(fragments.size());
  std::iota(order.begin(), order.end(), 0);
  orders.push_back(order);
  std::reverse(order.begin(), order.end());
  orders.push_back(order);
  std::mt19937 rng(3);
  std::shuffle(order.begin(), order.end(), rng);
  orders.push_back(order);
  for (const auto& o : orders) {
    Indicator indicator;
    std::vector<CompletedBlob> done;
    for (std::size_t i : o) {
      auto out = indicator.check_in_packet(std::span(&fragments[i], 1), 0x0B, LocalTime{1.0});
      done.insert(done.end(), out.begin(), out.end());
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].payload, message);
    EXPECT_EQ(done[0].id, 0x0300000500000042u);
    EXPECT_EQ(done[0].queue, 9);
    EXPECT_EQ(done[0].recipient, 0x0B);
    EXPECT_EQ(indicator.buffered(), 0u);
    EXPECT_EQ(indicator.partial_blobs(), 0u);
  }
}

// A message far longer than a few fragments, its fragments far ahead of what has arrived
// (last first, reversed, shuffled) as well as in order.
TEST(Indicator, AssemblesALongMessageInAnyOrder) {
  Bytes message(448 * 300 + 101);
  std::mt19937 rng(11);
  std::generate(message.begin(), message.end(), [&] { return static_cast<std::uint8_t>(rng()); });
  const auto fragments = NetBlob::outgoing(0x0300000600000043, 9, message).fragmentize();
  std::vector<std::size_t> order(fragments.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::vector<std::size_t>> orders{order};
  std::reverse(order.begin(), order.end());
  orders.push_back(order);
  std::shuffle(order.begin(), order.end(), rng);
  orders.push_back(order);
  std::iota(order.begin(), order.end(), 0);
  std::rotate(order.begin(), order.end() - 1, order.end());  // the last, then the rest
  orders.push_back(order);
  std::iota(order.begin(), order.end(), 0);
  std::stable_partition(order.begin(), order.end(), [](std::size_t i) { return i % 2 == 1; });
  orders.push_back(order);
  for (const auto& o : orders) {
    Indicator indicator;
    std::vector<CompletedBlob> done;
    std::uint64_t held = 0;
    for (std::size_t i : o) {
      indicator.check_in_packet(std::vector{fragments[i].view()}, 0x0B, LocalTime{1.0}, done);
      held += fragments[i].data.size();
      if (done.empty()) {
        EXPECT_EQ(indicator.buffered(), held);
      }
    }
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].payload, message);
    EXPECT_EQ(indicator.buffered(), 0u);
    EXPECT_EQ(indicator.partial_blobs(), 0u);
  }
}

TEST(Indicator, OneFragmentMessagesCompleteAtOnce) {
  Indicator indicator;
  const std::vector<Fragment> packet = {frag(1, 1, 0, filled(448)), frag(2, 1, 1, filled(3)),
                                        frag(3, 1, 0, {}), frag(4, 1, 0, filled(449))};
  auto done = indicator.check_in_packet(packet, 7, {});
  ASSERT_EQ(done.size(), 2u);  // an index past the count and 449 bytes are refused
  EXPECT_EQ(done[0], (CompletedBlob{filled(448), 1, 9, 7}));
  EXPECT_EQ(done[1], (CompletedBlob{{}, 3, 9, 7}));
  EXPECT_EQ(indicator.partial_blobs(), 0u);
  EXPECT_EQ(indicator.buffered(), 0u);
}

TEST(Indicator, DuplicateFragmentDoesNotCompleteTwice) {
  Indicator indicator;
  const auto fragments = NetBlob::outgoing(7, 9, filled(500)).fragmentize();
  EXPECT_TRUE(indicator.check_in_packet(std::span(&fragments[0], 1), 1, {}).empty());
  EXPECT_TRUE(indicator.check_in_packet(std::span(&fragments[0], 1), 1, {}).empty());
  EXPECT_EQ(indicator.check_in_packet(std::span(&fragments[1], 1), 1, {}).size(), 1u);
  EXPECT_TRUE(indicator.check_in_packet(std::span(&fragments[1], 1), 1, {}).empty());
  EXPECT_EQ(indicator.partial_blobs(), 1u);  // the late duplicate opens a new partial blob
  // ... which goes stale and is aged out.
  indicator.flush_timed_out_eph_info(LocalTime{147.0});
  EXPECT_EQ(indicator.partial_blobs(), 0u);
  EXPECT_EQ(indicator.expired_blobs(), 1u);
}

TEST(Indicator, RefusedFirstFragmentLeavesNoPartialBlob) {
  Indicator indicator;
  const std::vector<Fragment> bad = {frag(1, 0, 0, filled(4)), frag(2, 18725, 0, filled(448)),
                                     frag(3, 2, 0, filled(100))};
  EXPECT_TRUE(indicator.check_in_packet(bad, 1, {}).empty());
  EXPECT_EQ(indicator.partial_blobs(), 0u);
  EXPECT_EQ(indicator.buffered(), 0u);
}

TEST(Indicator, SeveralBlobsInOnePacketCompleteInOrder) {
  Indicator indicator;
  const std::vector<Fragment> packet = {frag(1, 2, 0, filled(448)), frag(2, 1, 0, filled(3)),
                                        frag(1, 2, 1, filled(1))};
  auto done = indicator.check_in_packet(packet, 1, {});
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].id, 2u);
  EXPECT_EQ(done[1].id, 1u);
  EXPECT_EQ(done[1].payload.size(), 449u);
}

constexpr std::uint64_t kEph = 0x8300000000000000ull;
std::uint64_t eph_id(std::uint16_t version) {
  return kEph | std::uint64_t{version} << 32 | 0x55;
}

TEST(Indicator, NewerEphemeralVersionReplacesAPartialOne) {
  Indicator indicator;
  EXPECT_TRUE(
      indicator.check_in_packet(std::vector{frag(eph_id(6), 2, 0, filled(448))}, 1, {}).empty());
  EXPECT_EQ(indicator.buffered(), 448u);
  EXPECT_TRUE(
      indicator.check_in_packet(std::vector{frag(eph_id(7), 2, 0, filled(448, 2))}, 1, {}).empty());
  EXPECT_EQ(indicator.partial_blobs(), 1u);
  EXPECT_EQ(indicator.buffered(), 448u);
  // Version 5 is dropped at the record check, 6 (the replaced one) too.
  EXPECT_TRUE(
      indicator.check_in_packet(std::vector{frag(eph_id(5), 2, 1, filled(1))}, 1, {}).empty());
  EXPECT_TRUE(
      indicator.check_in_packet(std::vector{frag(eph_id(6), 2, 1, filled(1))}, 1, {}).empty());
  auto done = indicator.check_in_packet(std::vector{frag(eph_id(7), 2, 1, filled(2))}, 1, {});
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, eph_id(7));
  Bytes expected = filled(448, 2);
  Bytes tail = filled(2);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(done[0].payload, expected);
}

TEST(Indicator, EphemeralRecordsFlushAtMostEveryFiveSeconds) {
  Indicator indicator;
  indicator.check_in_packet(std::vector{frag(eph_id(1), 1, 0, filled(4))}, 1, LocalTime{0.0});
  EXPECT_EQ(indicator.flush_timed_out_eph_info(LocalTime{1.0}), 0u);  // first flush, too young
  indicator.check_in_packet(std::vector{frag(eph_id(2) + 1, 1, 0, filled(4))}, 1, LocalTime{2.0});
  EXPECT_EQ(indicator.ephemeral_records(), 2u);
  EXPECT_EQ(indicator.flush_timed_out_eph_info(LocalTime{5.5}), 0u);  // 4.5 s since the flush
  EXPECT_EQ(indicator.flush_timed_out_eph_info(LocalTime{6.5}), 1u);  // removes the 0.0 one
  EXPECT_EQ(indicator.flush_timed_out_eph_info(LocalTime{9.0}), 0u);  // too soon again
  EXPECT_EQ(indicator.flush_timed_out_eph_info(LocalTime{11.5}), 1u);
  EXPECT_EQ(indicator.ephemeral_records(), 0u);
}

TEST(Indicator, PartialBlobLimitAgesOutStaleBlobs) {
  Indicator indicator;
  for (std::uint64_t id = 1; id <= 1024; ++id) {
    indicator.check_in_packet(std::vector{frag(id, 2, 0, filled(448))}, 1, LocalTime{0.0});
  }
  EXPECT_EQ(indicator.partial_blobs(), 1024u);
  // The 1025th is dropped while the others are fresh; a single-fragment blob still passes.
  indicator.check_in_packet(std::vector{frag(5000, 2, 0, filled(448))}, 1, LocalTime{100.0});
  EXPECT_EQ(indicator.partial_blobs(), 1024u);
  EXPECT_EQ(indicator.check_in_packet(std::vector{frag(5001, 1, 0, filled(5))}, 1, LocalTime{100.0})
                .size(),
            1u);
  // A fragment completing a held blob also passes.
  EXPECT_EQ(
      indicator.check_in_packet(std::vector{frag(3, 2, 1, filled(5))}, 1, LocalTime{100.0}).size(),
      1u);
  EXPECT_EQ(indicator.partial_blobs(), 1023u);
  indicator.check_in_packet(std::vector{frag(6000, 2, 0, filled(448))}, 1, LocalTime{100.0});
  EXPECT_EQ(indicator.partial_blobs(), 1024u);
  // Past the horizon the stale ones make room instead of blocking every later message.
  indicator.check_in_packet(std::vector{frag(5002, 2, 0, filled(448))}, 1, LocalTime{146.5});
  EXPECT_EQ(indicator.expired_blobs(), 1023u);  // all but blob 6000, fresh at 100
  EXPECT_EQ(indicator.partial_blobs(), 2u);
  EXPECT_EQ(indicator.buffered(), 2u * 448);
}

TEST(Indicator, BufferedBytesStayWithin32MiB) {
  Indicator indicator;
  std::uint64_t refused_at = 0;
  const Bytes chunk = filled(448);
  for (std::uint64_t blob = 1; blob <= 5 && refused_at == 0; ++blob) {
    for (std::uint16_t index = 0; index < 18723; ++index) {
      const std::uint64_t before = indicator.buffered();
      indicator.check_in_packet(std::vector{frag(blob, 18724, index, chunk)}, 1, {});
      if (indicator.buffered() == before) {
        refused_at = before;
        break;
      }
    }
  }
  EXPECT_LE(refused_at, kMaxBufferedBytes);
  EXPECT_GT(refused_at + 448, kMaxBufferedBytes);
  EXPECT_EQ(indicator.check_in_packet(std::vector{frag(99, 1, 0, filled(9))}, 1, {}).size(), 1u);
}

}  // namespace
}  // namespace ostrel::transport
