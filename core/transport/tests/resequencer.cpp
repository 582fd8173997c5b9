#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <ostrel/transport/indicator.hpp>
#include <ostrel/transport/resequencer.hpp>

namespace ostrel::transport {
namespace {

using primitives::LocalTime;

// A blob id as a sender composes it: sequence bits 0-31 and 48-55, counter 32-47, flag byte.
std::uint64_t id_of(std::uint64_t sequence, std::uint8_t flag_byte = 0x03) {
  return (sequence & 0xFFFFFFFFull) | (sequence >> 32 & 0xFF) << 48 |
         std::uint64_t{static_cast<std::uint16_t>(sequence)} << 32 | std::uint64_t{flag_byte} << 56;
}

CompletedBlob done(std::uint64_t sequence, std::uint16_t queue = 9, std::size_t size = 8,
                   std::uint8_t flag_byte = 0x03) {
  return CompletedBlob{std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(sequence)),
                       id_of(sequence, flag_byte), queue, 0x0B};
}

std::vector<std::uint64_t> sequences(const std::vector<CompletedBlob>& blobs) {
  std::vector<std::uint64_t> out;
  for (const auto& b : blobs) {
    out.push_back(blob_sequence(b.id));
  }
  return out;
}

using Seqs = std::vector<std::uint64_t>;

const Indicator none;  // no partial blob anywhere

struct Order {
  Resequencer r;
  Indicator partials;
  Seqs out;

  bool outstanding = false;  // what the packet window says while blobs arrive

  void add(std::uint64_t sequence, double now = 0.0, std::uint16_t queue = 9) {
    for (auto s : sequences(r.add(done(sequence, queue), outstanding, partials, LocalTime{now}))) {
      out.push_back(s);
    }
  }
  void tick(bool outstanding, double now = 0.0) {
    for (auto s : sequences(r.release(outstanding, partials, LocalTime{now}))) {
      out.push_back(s);
    }
  }
};

TEST(TransportResequencer, SequenceTakesBits0To31And48To55) {
  EXPECT_EQ(blob_sequence(0x0301000200000005ull), 0x0100000005u);
  EXPECT_EQ(blob_sequence(0x83FF7FFFFFFFFFFFull), 0xFFFFFFFFFFu);
  EXPECT_TRUE(seq40_newer(0x0100000000u, 0xFFFFFFFFu));
  EXPECT_TRUE(seq40_newer(0, 0xFFFFFFFFFFu));  // wraps at 40 bits
  EXPECT_FALSE(seq40_newer(5, 5));
  EXPECT_FALSE(seq40_newer(4, 5));
}

TEST(TransportResequencer, ArrivalOrdersComeOutInSenderOrder) {
  struct Case {
    Seqs arrivals;
    Seqs expected;
  };
  for (const auto& c : std::vector<Case>{
           {{1, 2, 3, 4}, {1, 2, 3, 4}},
           {{1, 4, 3, 2}, {1, 2, 3, 4}},
           {{1, 3, 2, 5, 4}, {1, 2, 3, 4, 5}},
           {{10, 12, 11, 13}, {10, 11, 12, 13}},
           // The order carries over from bits 0-31 into bits 48-55.
           {{0xFFFFFFFE, 0x100000000, 0xFFFFFFFF}, {0xFFFFFFFE, 0xFFFFFFFF, 0x100000000}},
       }) {
    Order run;
    for (auto s : c.arrivals) {
      run.add(s);
    }
    EXPECT_EQ(run.out, c.expected) << ::testing::PrintToString(c.arrivals);
    EXPECT_EQ(run.r.held(), 0u);
    EXPECT_EQ(run.r.held_bytes(), 0u);
  }
}

TEST(TransportResequencer, StartWaitsWhenTheFirstPacketsAreMissing) {
  Order run;
  run.outstanding = true;
  run.add(3);
  run.add(2);
  run.tick(true);
  EXPECT_EQ(run.out, Seqs{});
  EXPECT_EQ(run.r.next_expected(), 2u);
  run.outstanding = false;  // the resend of the first packet is the last one missing
  run.add(1);
  EXPECT_EQ(run.out, (Seqs{1, 2, 3}));

  // A start nothing more can come before is found at the tick, and is no skipped gap.
  Order later;
  later.outstanding = true;
  later.add(5);
  later.add(7);
  later.tick(false);
  EXPECT_EQ(later.out, (Seqs{5, 7}));
  EXPECT_EQ(later.r.counts().gaps_skipped, 1u);  // 6 never came
}

TEST(TransportResequencer, ReleasedBlobsKeepTheirPayloadAndQueue) {
  Resequencer r;
  ASSERT_EQ(r.add(done(1, 4), false, none, LocalTime{0}).size(), 1u);
  EXPECT_TRUE(r.add(done(3, 10, 900), false, none, LocalTime{0}).empty());
  EXPECT_EQ(r.held_bytes(), 900u);
  auto out = r.add(done(2, 9, 5), false, none, LocalTime{0});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], done(2, 9, 5));
  EXPECT_EQ(out[1], done(3, 10, 900));
}

TEST(TransportResequencer, DuplicatesAreDroppedAndCounted) {
  Order run;
  for (auto s : Seqs{1, 2, 2, 4, 4, 1, 3, 3}) {
    run.add(s);
  }
  EXPECT_EQ(run.out, (Seqs{1, 2, 3, 4}));
  // 2 again (delivered), 4 again (waiting), 1 again (delivered), 3 again (delivered).
  EXPECT_EQ(run.r.counts().duplicates, 4u);
  EXPECT_EQ(run.r.counts().late, 0u);
}

TEST(TransportResequencer, GapWaitsWhilePacketsAreOutstanding) {
  Order run;
  run.add(1);
  run.add(3);
  run.add(4);
  run.tick(true, 1.0);
  EXPECT_EQ(run.out, (Seqs{1}));
  EXPECT_EQ(run.r.held(), 2u);
  // The resend brings the missing one.
  run.add(2, 2.0);
  EXPECT_EQ(run.out, (Seqs{1, 2, 3, 4}));
  EXPECT_EQ(run.r.counts().gaps_skipped, 0u);
}

TEST(TransportResequencer, GapNothingCanFillIsSkippedAtTheTick) {
  Order run;
  run.add(1);
  run.add(3);
  run.add(6);
  EXPECT_EQ(run.out, (Seqs{1}));
  run.tick(false);
  EXPECT_EQ(run.out, (Seqs{1, 3, 6}));
  EXPECT_EQ(run.r.counts().gaps_skipped, 2u);
  EXPECT_EQ(run.r.counts().forced, 0u);
  // One of the skipped numbers turns up after all: handed on, not lost; once only.
  run.add(2);
  run.add(2);
  EXPECT_EQ(run.out, (Seqs{1, 3, 6, 2}));
  EXPECT_EQ(run.r.counts().late, 1u);
  EXPECT_EQ(run.r.counts().duplicates, 1u);
  run.add(7);
  EXPECT_EQ(run.out, (Seqs{1, 3, 6, 2, 7}));
}

TEST(TransportResequencer, PartialBlobBeforeTheGapHoldsTheWait) {
  Order run;
  run.add(1);
  // Blob 2 is half assembled; blob 3, packed into an earlier packet, is complete.
  Fragment first;
  first.header = FragmentHeader{id_of(2), 2, 16 + 448, 0, 9};
  first.data.assign(448, 0x22);
  ASSERT_TRUE(run.partials.check_in_packet({&first, 1}, 0x0B, LocalTime{0}).empty());
  ASSERT_TRUE(run.partials.partial_between(2, 3));
  EXPECT_FALSE(run.partials.partial_between(3, 9));
  run.add(3);
  run.tick(false);
  EXPECT_EQ(run.out, (Seqs{1}));
  Fragment second = first;
  second.header.index = 1;
  second.header.size = 16 + 10;
  second.data.assign(10, 0x23);
  auto completed = run.partials.check_in_packet({&second, 1}, 0x0B, LocalTime{0.1});
  ASSERT_EQ(completed.size(), 1u);
  for (auto s :
       sequences(run.r.add(std::move(completed[0]), false, run.partials, LocalTime{0.1}))) {
    run.out.push_back(s);
  }
  EXPECT_EQ(run.out, (Seqs{1, 2, 3}));
}

TEST(TransportResequencer, WaitEndsAtTheResendHorizon) {
  Order run;
  run.add(1, 0.0);
  run.add(3, 10.0);
  run.tick(true, 10.0 + kMaxHoldAge);
  EXPECT_EQ(run.out, (Seqs{1}));
  run.tick(true, 10.0 + kMaxHoldAge + 0.5);
  EXPECT_EQ(run.out, (Seqs{1, 3}));
  EXPECT_EQ(run.r.counts().forced, 1u);
}

TEST(TransportResequencer, HostileGapsCannotGrowTheWaitingList) {
  Resequencer r;
  ASSERT_EQ(r.add(done(1), false, none, LocalTime{0}).size(), 1u);
  // Number 2 never comes; every later number waits until the count bound is passed.
  std::size_t released = 0;
  for (std::uint64_t s = 3; s < 3 + kMaxHeldBlobs + 10; ++s) {
    released += r.add(done(s), false, none, LocalTime{0}).size();
    ASSERT_LE(r.held(), kMaxHeldBlobs);
  }
  EXPECT_EQ(released, kMaxHeldBlobs + 10);
  EXPECT_EQ(r.held(), 0u);
  EXPECT_EQ(r.counts().forced, 1u);

  // Far-apart numbers, each a gap of its own, and big blobs: the byte bound holds too.
  Resequencer big;
  ASSERT_EQ(big.add(done(1), false, none, LocalTime{0}).size(), 1u);
  std::size_t out = 0;
  for (std::uint64_t s = 0; s < 10; ++s) {
    out += big.add(done(100 + 1000 * s, 9, 0x800000), false, none, LocalTime{0}).size();
    ASSERT_LE(big.held_bytes(), kMaxHeldBytes);
  }
  EXPECT_EQ(out, 6u);  // four blobs of 8 MiB fill the 32 MiB
  EXPECT_EQ(big.counts().forced, 6u);
  EXPECT_EQ(sequences(big.release(true, none, LocalTime{1})), Seqs{});
  EXPECT_EQ(sequences(big.drain()), (Seqs{6100, 7100, 8100, 9100}));
  EXPECT_EQ(big.held_bytes(), 0u);
}

TEST(TransportResequencer, EphemeralBlobsGoOnAtOnceAndFillTheirNumber) {
  Resequencer r;
  ASSERT_EQ(r.add(done(1), false, none, LocalTime{0}).size(), 1u);
  EXPECT_TRUE(r.add(done(3), false, none, LocalTime{0}).empty());
  // An ephemeral blob ahead of the order is not held back...
  auto eph = r.add(done(2, 10, 8, 0x83), false, none, LocalTime{0});
  EXPECT_EQ(sequences(eph), (Seqs{2, 3}));
  // ...and a newer version of it later is not taken for a duplicate.
  EXPECT_EQ(r.add(done(2, 10, 8, 0x83), false, none, LocalTime{0}).size(), 1u);
  EXPECT_EQ(r.counts().duplicates, 0u);
  // Ahead of a gap it is handed on and its number counts as seen.
  EXPECT_EQ(r.add(done(5, 10, 8, 0x83), false, none, LocalTime{0}).size(), 1u);
  EXPECT_TRUE(r.add(done(6), false, none, LocalTime{0}).empty());
  EXPECT_EQ(sequences(r.add(done(4), false, none, LocalTime{0})), (Seqs{4, 6}));
}

TEST(TransportResequencer, DrainHandsOnEverythingWaitingInOrder) {
  Resequencer r;
  ASSERT_EQ(r.add(done(1), false, none, LocalTime{0}).size(), 1u);
  for (auto s : Seqs{7, 4, 5}) {
    EXPECT_TRUE(r.add(done(s), false, none, LocalTime{0}).empty());
  }
  EXPECT_EQ(sequences(r.drain()), (Seqs{4, 5, 7}));
  EXPECT_EQ(r.held(), 0u);
  EXPECT_EQ(r.add(done(8), false, none, LocalTime{0}).size(), 1u);
}

}  // namespace
}  // namespace ostrel::transport
