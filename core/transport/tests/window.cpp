#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <ostrel/transport/receiver.hpp>

#include "datagram.hpp"
#include "server_isaac.hpp"

namespace ostrel::transport {
namespace {

using testing::Bytes;
using testing::Datagram;
using testing::Frag;

constexpr std::uint32_t kSeed = 0x5EED0001;

// The server's side of the incoming stream: word k keys the packet it numbered k.
class ServerSide {
 public:
  ServerSide() : stream_(kSeed) { words_.push_back(0); }

  std::uint32_t word(std::uint32_t seq) {
    while (words_.size() <= seq) {
      words_.push_back(stream_.word());
    }
    return words_[seq];
  }

  // An encrypted packet carrying one fragment, keyed as the server keys it.
  Bytes keyed(std::uint32_t seq, std::uint32_t tamper = 0) {
    Datagram d;
    d.seq = seq;
    d.flags = 0x6;
    d.recipient = 7;
    d.key = word(seq);
    d.fragment(Frag{.id = seq, .data = {1, 2, 3, 4}});
    return d.bytes(d.checksum() + tamper);
  }

  // An unkeyed acknowledgement that carries the server's last number.
  static Bytes plain(std::uint32_t seq) {
    Datagram d;
    d.seq = seq;
    d.flags = 0x4000;
    d.recipient = 7;
    d.section(testing::u32_body(1));
    return d.bytes();
  }

 private:
  testing::ServerKeyStream stream_;
  std::vector<std::uint32_t> words_;
};

ReceiverData connection() {
  return ReceiverData(7, 0x33, 1, kSeed, 0x5EED0002);
}

std::expected<Accepted, RejectReason> feed(ReceiverData& r, const Bytes& datagram) {
  auto parsed = ParsedPacket::parse(datagram);
  EXPECT_TRUE(parsed) << parsed.error().message();
  return r.accept(*parsed);
}

TEST(SequenceWindow, InOrderPacketsUseSuccessiveWords) {
  ServerSide server;
  auto r = connection();
  for (std::uint32_t seq = 1; seq <= 300; ++seq) {
    auto a = feed(r, server.keyed(seq));
    ASSERT_TRUE(a) << seq << ": " << message(a.error());
    EXPECT_EQ(a->key, server.word(seq));
  }
  EXPECT_EQ(r.window.highest(), 300u);
  EXPECT_TRUE(r.window.outstanding().empty());
  EXPECT_EQ(r.incoming.counter(), 301u);
}

TEST(SequenceWindow, SkippedNumberKeepsItsWordUntilItArrives) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, server.keyed(1)));
  auto ahead = feed(r, server.keyed(3));
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->key, server.word(3));
  ASSERT_EQ(r.window.outstanding().size(), 1u);
  EXPECT_EQ(r.window.outstanding().at(2), server.word(2));
  EXPECT_EQ(r.get_naks(), (std::vector<std::uint32_t>{2}));

  auto late = feed(r, server.keyed(2));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->key, server.word(2));
  EXPECT_TRUE(r.window.outstanding().empty());
  EXPECT_EQ(r.window.highest(), 3u);
}

TEST(SequenceWindow, ReversedArrivalOfTenPackets) {
  ServerSide server;
  auto r = connection();
  for (std::uint32_t seq = 10; seq >= 1; --seq) {
    auto a = feed(r, server.keyed(seq));
    ASSERT_TRUE(a) << seq;
    EXPECT_EQ(a->key, server.word(seq));
  }
  EXPECT_TRUE(r.window.outstanding().empty());
}

TEST(SequenceWindow, EncryptedDuplicateIsRefused) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, server.keyed(1)));
  ASSERT_TRUE(feed(r, server.keyed(2)));
  EXPECT_EQ(feed(r, server.keyed(2)).error(), RejectReason::NoKeyForOldPacket);
  EXPECT_EQ(feed(r, server.keyed(1)).error(), RejectReason::NoKeyForOldPacket);
}

TEST(SequenceWindow, AheadLimitIs0x7FFF) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, server.keyed(5)));
  EXPECT_EQ(feed(r, ServerSide::plain(5 + 0x8000)).error(), RejectReason::TooFarAhead);
  EXPECT_EQ(r.window.highest(), 5u);
  ASSERT_TRUE(feed(r, ServerSide::plain(5 + 0x7FFF)));
  EXPECT_EQ(r.window.highest(), 5u + 0x7FFF);
}

TEST(SequenceWindow, PlainPacketReservesItsOwnNumber) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, server.keyed(1)));
  auto plain = feed(r, ServerSide::plain(3));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->key, std::nullopt);
  EXPECT_EQ(r.get_naks(), (std::vector<std::uint32_t>{2, 3}));
  // The keyed packets the acknowledgement told of still check with their own words.
  ASSERT_TRUE(feed(r, server.keyed(3)));
  ASSERT_TRUE(feed(r, server.keyed(2)));
  EXPECT_TRUE(r.get_naks().empty());
}

TEST(SequenceWindow, SequenceZeroIsCheckedWithoutKeyEvenWithoutRecipient) {
  ReceiverData none(0, 0, 0, kSeed, 1);
  EXPECT_TRUE(feed(none, ServerSide::plain(0)));
  EXPECT_EQ(feed(none, ServerSide::plain(4)).error(), RejectReason::NoConnection);
  Bytes bad = ServerSide::plain(0);
  bad[8] ^= 1;
  EXPECT_EQ(feed(none, bad).error(), RejectReason::ChecksumMismatch);
}

TEST(SequenceWindow, ForgedPacketsFarAheadReserveNothing) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, server.keyed(1)));
  // A flood of forged keyed packets, each as far ahead as allowed: none may move the window
  // or fill the outstanding set, or the connection would die of too many outstanding.
  for (std::uint32_t i = 0; i < 20; ++i) {
    auto forged = feed(r, server.keyed(1 + 0x7FFF - i, 0x1000 + i));
    EXPECT_EQ(forged.error(), RejectReason::ChecksumMismatch);
  }
  EXPECT_EQ(r.window.highest(), 1u);
  EXPECT_TRUE(r.window.outstanding().empty());
  for (std::uint32_t seq = 2; seq <= 50; ++seq) {
    auto a = feed(r, server.keyed(seq));
    ASSERT_TRUE(a) << seq << ": " << message(a.error());
  }
  // The words drawn for the forged numbers were kept for them: the real packet is fine.
  ASSERT_TRUE(feed(r, server.keyed(1 + 0x7FFF)));
}

TEST(SequenceWindow, CorruptPacketKeepsItsWordForTheResend) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, server.keyed(1)));
  ASSERT_TRUE(feed(r, server.keyed(3)));
  // Old number 2: outstanding, a corrupt copy does not use up its word.
  EXPECT_EQ(feed(r, server.keyed(2, 5)).error(), RejectReason::ChecksumMismatch);
  EXPECT_EQ(r.get_naks(), (std::vector<std::uint32_t>{2}));
  // New number 4: corrupt first, the resend then checks with the same word.
  EXPECT_EQ(feed(r, server.keyed(4, 5)).error(), RejectReason::ChecksumMismatch);
  EXPECT_EQ(r.window.highest(), 3u);
  ASSERT_TRUE(feed(r, server.keyed(4)));
  ASSERT_TRUE(feed(r, server.keyed(2)));
  EXPECT_TRUE(r.get_naks().empty());
}

TEST(SequenceWindow, TooManyOutstandingAfterTwoLongGaps) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, ServerSide::plain(0x7FFF)));
  ASSERT_TRUE(feed(r, ServerSide::plain(0xFFFE)));
  EXPECT_GT(r.window.outstanding().size(), 40000u);
  EXPECT_EQ(feed(r, server.keyed(0xFFFF)).error(), RejectReason::TooManyOutstanding);
  EXPECT_EQ(r.get_naks().size(), 114u);
  EXPECT_EQ(r.get_naks().front(), 1u);
}

TEST(SequenceWindow, RejectedRetransmitForgetsTheNumber) {
  ServerSide server;
  auto r = connection();
  ASSERT_TRUE(feed(r, server.keyed(3)));
  r.window.remove_outstanding(1);
  EXPECT_EQ(r.get_naks(), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(feed(r, server.keyed(1)).error(), RejectReason::NoKeyForOldPacket);
  ASSERT_TRUE(feed(r, server.keyed(2)));
}

TEST(SequenceWindow, AddNakkedKeepsTheWordUsed) {
  auto r = connection();
  SequenceWindow& w = r.window;
  ProtoHeader h;
  h.seq_ = 4;
  w.commit(h, r.incoming);  // unencrypted 4: 1 to 4 outstanding
  w.remove_outstanding(2);
  w.add_nakked(2, 0xABCD, r.incoming);
  EXPECT_EQ(w.outstanding().at(2), 0xABCDu);
  w.add_nakked(2, 0x1111, r.incoming);  // already outstanding: unchanged
  EXPECT_EQ(w.outstanding().at(2), 0xABCDu);
  w.add_nakked(9, 0x2222, r.incoming);  // ahead of the window: nothing reserved
  EXPECT_FALSE(w.outstanding().contains(9));
}

TEST(SequenceNewer, ComparesModulo) {
  EXPECT_TRUE(seq_newer(1, 0));
  EXPECT_FALSE(seq_newer(0, 0));
  EXPECT_TRUE(seq_newer(0x7FFFFFFF, 0));
  EXPECT_FALSE(seq_newer(0x80000000, 0));
  EXPECT_TRUE(seq_newer(2, 0xFFFFFFFE));
  EXPECT_TRUE(seq16_newer(1, 0xFFFF));
  EXPECT_FALSE(seq16_newer(0x8000, 0));
}

TEST(FlowAccounting, ReportsThePreviousIntervalWhenANewerOneArrives) {
  auto r = connection();
  EXPECT_EQ(r.account_datagram(5, 100), std::nullopt);
  EXPECT_EQ(r.account_datagram(5, 20), std::nullopt);
  EXPECT_EQ(r.account_datagram(4, 3), std::nullopt);  // older: counted in the current one
  EXPECT_EQ(r.account_datagram(6, 50), (FlowReport{123, 5}));
  EXPECT_EQ(r.account_datagram(9, 1), (FlowReport{50, 6}));
  EXPECT_EQ(flow_body(FlowReport{0x01020304, 0x0506}), (Bytes{4, 3, 2, 1, 6, 5}));
}

}  // namespace
}  // namespace ostrel::transport
