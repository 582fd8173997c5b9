#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <ostrel/transport/net.hpp>

#include "datagram.hpp"
#include "server_peer.hpp"

// The driver over an in-memory exchange: datagrams handed to feed with a source address,
// datagrams taken from its outgoing list, every time given by the test.

namespace ostrel::transport {
namespace {

using primitives::LocalTime;
using testing::Bytes;
using testing::Datagram;

// The protocol's own number for a feed result, which the cases below pin.
std::uint8_t code_of(FeedResult result) {
  return static_cast<std::uint8_t>(result);
}

const SocketAddress kServer = SocketAddress::v4(0x0A000005, 9000);
constexpr std::uint16_t kServerId = 7;
constexpr std::uint16_t kClientId = 0x42;
constexpr std::uint16_t kIteration = 3;
const ConnectRequest kRequest{0x1122334455667788ull, 0x00010042, 0x12345678, 0x9ABCDEF0};

LocalTime at(double t) {
  return LocalTime{t};
}

std::vector<ParsedPacket> parse_all(const std::vector<OutgoingDatagram>& out) {
  std::vector<ParsedPacket> packets;
  for (const auto& d : out) {
    auto p = ParsedPacket::parse(d.bytes);
    EXPECT_TRUE(p) << "the driver wrote an unreadable datagram";
    if (p) {
      packets.push_back(std::move(*p));
    }
  }
  return packets;
}

std::size_t count_with(const std::vector<ParsedPacket>& packets, std::uint32_t bit) {
  std::size_t n = 0;
  for (const auto& p : packets) {
    n += p.header.has(bit) ? 1 : 0;
  }
  return n;
}

// A driver signed in to kServer with the server's end ready.
class Signed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(net.sign_in(kServer, ConnectionAuthenticator::account_password("a", "pw")));
    net.take_outgoing();
    SocketAddress from = kServer;
    from.port = 9001;  // servers answer from another port of the same host
    ASSERT_EQ(code_of(net.feed(testing::connect_request_datagram(kServerId, kIteration, kRequest),
                               from, at(0.0))),
              255);
    ASSERT_EQ(net.connection_state(kServerId), ConnState::Connecting);
    net.tick(at(0.0));
    net.take_outgoing();
  }

  // The server sends what it has queued; the client takes it all.
  void server_to_client(double now) {
    for (auto& d : server.tick(now)) {
      ASSERT_EQ(code_of(net.feed(d, kServer, at(now))), 255);
    }
  }

  // The client ticks and the server takes everything it sent.
  std::vector<ParsedPacket> client_to_server(double now) {
    net.tick(at(now));
    auto out = net.take_outgoing();
    for (const auto& d : out) {
      server.feed(d.bytes, now);
    }
    return parse_all(out);
  }

  void connect() {
    server.section(flag::TimeSync, Bytes(8, 0));
    server_to_client(0.1);
    ASSERT_EQ(net.connection_state(kServerId), ConnState::Connected);
  }

  Net net;
  testing::ServerEnd server{kServerId, kClientId, kIteration, kRequest};
};

TEST(NetFeed, ResultCodes) {
  Net net;
  net.add_connection_at(5, kClientId, 10, 1, 2, kServer, at(0.0));
  SocketAddress other_port = kServer;
  other_port.port = 1;
  const SocketAddress other_host = SocketAddress::v4(0x0A000006, 9000);

  struct Case {
    const char* what;
    Datagram d;
    std::optional<SocketAddress> from;
    std::uint8_t code;
  };
  auto with = [](auto f) {
    Datagram d;
    d.recipient = 5;
    d.iteration = 10;
    d.flags = 0x00004000;  // AckSequence
    d.section(testing::u32_body(0));
    f(d);
    return d;
  };
  const std::vector<Case> cases = {
      {"accepted", with([](Datagram&) {}), kServer, 255},
      {"same host, other port", with([](Datagram&) {}), other_port, 255},
      {"no source address known", with([](Datagram&) {}), std::nullopt, 255},
      {"recipient 256", with([](Datagram& d) { d.recipient = 256; }), kServer, 0},
      {"unknown recipient with sequence", with([](Datagram& d) {
         d.recipient = 6;
         d.seq = 1;
       }),
       kServer, 1},
      {"unknown recipient, unsequenced", with([](Datagram& d) { d.recipient = 6; }), kServer, 255},
      {"undefined flag bit", with([](Datagram& d) { d.flags |= 0x10000000; }), kServer, 1},
      {"other host", with([](Datagram&) {}), other_host, 2},
      {"older iteration", with([](Datagram& d) { d.iteration = 9; }), kServer, 3},
      {"newer iteration", with([](Datagram& d) { d.iteration = 11; }), kServer, 4},
      {"datalen above 0xFFE0", with([](Datagram& d) { d.datalen_override = 0xFFE1; }), kServer, 5},
      {"too far ahead", with([](Datagram& d) { d.seq = 0x8001; }), kServer, 6},
      // The parser already refuses it, before the connection's own check could.
      {"encrypted without sequence", with([](Datagram& d) { d.flags |= 0x2; }), kServer, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_of(net.feed(c.d.bytes(), c.from, at(1.0))), c.code) << c.what;
  }
  // A checksum one off, for a connection and for an unknown recipient.
  Datagram good = with([](Datagram&) {});
  EXPECT_EQ(code_of(net.feed(good.bytes(good.checksum() + 1), kServer, at(1.0))), 10);
  good.recipient = 6;
  EXPECT_EQ(code_of(net.feed(good.bytes(good.checksum() + 1), kServer, at(1.0))), 10);
  EXPECT_EQ(code_of(net.feed(Bytes(19, 0), kServer, at(1.0))), 1);
  // None of it made a connection.
  EXPECT_EQ(net.connections().size(), 1u);
}

TEST(NetFeed, UnknownRecipientPacketChangesNothing) {
  Net net;
  Datagram d;
  d.recipient = 9;
  EXPECT_EQ(code_of(net.feed(d.bytes(), kServer, at(0.0))), 255);
  EXPECT_TRUE(net.connections().empty());
  EXPECT_EQ(net.counters().packets_received, 0);
}

TEST(NetSignIn, LoginDatagramIsSecretAndAddressedToTheServer) {
  Net net;
  ASSERT_TRUE(net.sign_in(kServer, ConnectionAuthenticator::account_password("Acc", "pw")));
  ASSERT_EQ(net.outgoing().size(), 1u);
  const auto& d = net.outgoing().front();
  EXPECT_TRUE(d.secret);
  EXPECT_EQ(d.to, kServer);
  auto p = ParsedPacket::parse(d.bytes);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->header.header_, flag::LoginRequest);
  EXPECT_TRUE(net.login_pending());
}

TEST(NetSignIn, RefusesPortsWithoutACommandPortAbove) {
  Net net;
  SocketAddress last = kServer;
  last.port = 0xFFFF;
  auto r = net.sign_in(last, ConnectionAuthenticator::account_only("a"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, NetErrorKind::BadHost);
  EXPECT_EQ(r.error().message(),
            "bad host specification \"10.0.0.5:65535\": port 65535 leaves no port for the "
            "command channel");
  EXPECT_TRUE(net.outgoing().empty());
}

TEST(NetSignIn, ConnectRequestFromAnotherHostOrWithoutLoginIsIgnored) {
  const Bytes request = testing::connect_request_datagram(kServerId, kIteration, kRequest);
  {
    Net net;  // no login at all
    EXPECT_EQ(code_of(net.feed(request, kServer, at(0.0))), 255);
    EXPECT_TRUE(net.connections().empty());
    EXPECT_EQ(net.connect_requests_ignored(), 1u);
  }
  Net net;
  ASSERT_TRUE(net.sign_in(kServer, ConnectionAuthenticator::account_only("a")));
  net.take_outgoing();
  EXPECT_EQ(code_of(net.feed(request, SocketAddress::v4(0x0A000006, 9000), at(0.0))), 255);
  EXPECT_EQ(code_of(net.feed(request, std::nullopt, at(0.0))), 255);
  EXPECT_TRUE(net.connections().empty());
  EXPECT_EQ(net.connect_requests_ignored(), 2u);
  EXPECT_TRUE(net.login_pending());
  // The real server still gets through afterwards.
  EXPECT_EQ(code_of(net.feed(request, kServer, at(0.0))), 255);
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Connecting);
  EXPECT_FALSE(net.login_pending());
  // And a second server cannot open another connection now that the login is done.
  EXPECT_EQ(code_of(net.feed(testing::connect_request_datagram(8, 1, kRequest), kServer, at(0.0))),
            255);
  EXPECT_EQ(net.connection_state(8), ConnState::None);
}

TEST_F(Signed, ConnectionTakesTheRequestsIdsAndLeavesTheAnswerToTheLink) {
  EXPECT_EQ(net.logon_recipient(), kServerId);
  EXPECT_EQ(net.world_recipient(), kServerId);
  const ReceiverData* r = net.receiver_mut(kServerId);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->client_id, kClientId);
  EXPECT_EQ(r->iteration, kIteration);
  EXPECT_EQ(r->referral_cookie, kRequest.cookie);
  EXPECT_EQ(net.connection(kServerId)->address.port, 9001);

  // A repeated request changes nothing, and the packet layer answers neither request: the
  // connect acknowledgement, to the port above the server's, is the link's to send.
  ASSERT_EQ(code_of(net.feed(testing::connect_request_datagram(kServerId, kIteration, kRequest),
                             kServer, at(0.2))),
            255);
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Connecting);
  net.tick(at(0.2));
  EXPECT_EQ(count_with(parse_all(net.take_outgoing()), flag::ConnectResponse), 0u);
  connect();
  EXPECT_EQ(net.server_time(), 1000.0);
}

TEST(NetSignIn, AcceptingAConnectRequestCountsItsDatagramAndSendsNothing) {
  Net net;
  ASSERT_TRUE(net.sign_in(kServer, ConnectionAuthenticator::account_only("a")));
  net.take_outgoing();
  const Bytes datagram = testing::connect_request_datagram(kServerId, kIteration, kRequest);
  auto packet = ParsedPacket::parse(datagram);
  ASSERT_TRUE(packet);
  const SocketAddress stranger = SocketAddress::v4(0x0A000006, 9000);
  EXPECT_FALSE(net.accept_connect_request(*packet, kRequest, stranger, at(1.0)));
  EXPECT_EQ(net.connect_requests_ignored(), 1u);
  EXPECT_TRUE(net.login_pending());

  ASSERT_TRUE(net.accept_connect_request(*packet, kRequest, kServer, at(1.5)));
  EXPECT_FALSE(net.login_pending());
  const Connection* conn = net.connection(kServerId);
  ASSERT_NE(conn, nullptr);
  EXPECT_EQ(conn->state, ConnState::Connecting);
  EXPECT_EQ(conn->receiver.last_receive_time, at(1.5));
  EXPECT_EQ(conn->receiver.referral_cookie, kRequest.cookie);
  net.tick(at(1.5));
  EXPECT_TRUE(net.take_outgoing().empty());
  // The same server may start its connection afresh; no other host may take it over.
  EXPECT_FALSE(net.accept_connect_request(*packet, kRequest, stranger, at(2.0)));
  EXPECT_TRUE(net.accept_connect_request(*packet, kRequest, kServer, at(2.0)));
}

TEST_F(Signed, NewerIterationConnectRequestRestartsTheConnection) {
  connect();
  const ConnectRequest again{0x99, 0x00010042, 0x0BADF00D, 0x600DF00D};
  ASSERT_EQ(code_of(net.feed(testing::connect_request_datagram(kServerId, kIteration + 1, again),
                             kServer, at(1.0))),
            255);
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Connecting);
  EXPECT_EQ(net.receiver_mut(kServerId)->iteration, kIteration + 1);
  EXPECT_EQ(net.receiver_mut(kServerId)->referral_cookie, 0x99u);
  EXPECT_EQ(net.world_recipient(), kServerId);
  net.tick(at(1.0));
  EXPECT_EQ(count_with(parse_all(net.take_outgoing()), flag::ConnectResponse), 0u);
  // The restarted server's keyed packets are read with the new streams.
  testing::ServerEnd restarted(kServerId, kClientId, kIteration + 1, again);
  restarted.send(4, Bytes{0x58, 0xF6, 0, 0});
  for (auto& d : restarted.tick(1.1)) {
    EXPECT_EQ(code_of(net.feed(d, kServer, at(1.1))), 255);
  }
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Connected);
  EXPECT_TRUE(net.poll());
  // The old iteration is now refused.
  server.send(4, Bytes{0x58, 0xF6, 0, 0});
  for (auto& d : server.tick(1.2)) {
    EXPECT_EQ(net.feed(d, kServer, at(1.2)), FeedResult::OlderIteration);
  }
}

TEST_F(Signed, KeyedMessagesBothWaysAndPollOrder) {
  connect();
  server.send(9, Bytes{0xB0, 0xF7, 0, 0, 1});  // UiQueue
  server.send(4, Bytes{1, 2, 3});              // Logon, shorter than an opcode
  server.send(4, Bytes{0x58, 0xF6, 0, 0, 9, 9});
  server_to_client(0.2);
  auto first = net.poll();
  ASSERT_TRUE(first);
  // Logon is polled before UiQueue; the 3-byte blob is skipped.
  EXPECT_EQ(first->opcode, 0xF658u);
  EXPECT_EQ(first->body, (Bytes{9, 9}));
  EXPECT_EQ(first->queue, NetQueue::Logon);
  EXPECT_EQ(first->fragment_word, kServerId);
  auto second = net.poll();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->opcode, 0xF7B0u);
  EXPECT_EQ(second->queue, NetQueue::UiQueue);
  EXPECT_FALSE(net.poll());

  Bytes big(2000);
  for (std::size_t i = 0; i < big.size(); ++i) {
    big[i] = static_cast<std::uint8_t>(i * 13);
  }
  ASSERT_TRUE(net.send(NetQueue::Weenie, SendAs::GameAction, big));
  ASSERT_TRUE(net.send(NetQueue::Logon, SendAs::Message, Bytes{0xC8, 0xF7, 0, 0}));
  client_to_server(0.3);
  std::vector<CompletedBlob> got;
  while (auto b = server.next_message()) {
    got.push_back(std::move(*b));
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].queue, 3);
  EXPECT_EQ(got[0].payload, big);
  EXPECT_EQ(got[0].id, 0x0300000100000001ull);
  EXPECT_EQ(got[1].queue, 4);
  EXPECT_EQ(got[1].id, 0x2300000200000002ull);
}

TEST_F(Signed, SendRefusals) {
  Net fresh;
  EXPECT_FALSE(fresh.send(NetQueue::UiQueue, SendAs::Message, Bytes{1, 2, 3, 4}));
  EXPECT_FALSE(net.send(NetQueue::other(12), SendAs::Message, Bytes{1, 2, 3, 4}));
  EXPECT_FALSE(net.send(NetQueue::other(0), SendAs::Message, Bytes{1, 2, 3, 4}));
  EXPECT_TRUE(net.send(NetQueue::other(8), SendAs::Message, Bytes{1, 2, 3, 4}));
  EXPECT_EQ(net.connection(kServerId)->flow.blobs().back().id >> 56, 0x23u);
  EXPECT_TRUE(net.send(NetQueue::other(11), SendAs::Message, Bytes{1, 2, 3, 4}));
  EXPECT_EQ(net.connection(kServerId)->flow.blobs().back().id >> 56, 0x03u);
}

TEST(NetSend, BlobIdsFromSequenceCounterAndOptions) {
  NetConfig config;
  config.first_blob_sequence = 0xFFFFFFFF;
  Net net(config);
  net.add_connection_at(1, 2, 1, 1, 2, kServer, at(0.0));
  ASSERT_TRUE(net.send(NetQueue::Logon, SendAs::Message, Bytes{1, 2, 3, 4}));
  // The sequence carries from bit 31 into bit 48.
  EXPECT_EQ(net.blob_sequence(), 0x0001000000000000ull);
  ASSERT_TRUE(net.send_blob(NetQueue::UiQueue, SendOptions{0x7777, 0x80}, Bytes{1, 2, 3, 4}));
  EXPECT_EQ(net.message_counter(), 2);  // options leave the counter alone
  ASSERT_TRUE(net.send(NetQueue::UiQueue, SendAs::Message, Bytes{1, 2, 3, 4}));
  const auto& blobs = net.connection(1)->flow.blobs();
  ASSERT_EQ(blobs.size(), 3u);
  EXPECT_EQ(blobs[0].id, 0x23000001FFFFFFFFull);
  EXPECT_EQ(blobs[1].id, 0x8001777700000000ull);
  EXPECT_EQ(blobs[2].id, 0x0301000200000001ull);
  EXPECT_EQ(blobs[0].count, 1u);
}

TEST_F(Signed, AcknowledgementsEveryTwoSecondsAndResendRequestsEverySixTenths) {
  connect();
  // No gaps: an AckSequence once two seconds have passed since the last one.
  EXPECT_EQ(count_with(client_to_server(1.0), flag::AckSequence), 0u);
  EXPECT_EQ(count_with(client_to_server(2.0), flag::AckSequence), 1u);
  EXPECT_EQ(count_with(client_to_server(3.9), flag::AckSequence), 0u);
  EXPECT_EQ(count_with(client_to_server(4.0), flag::AckSequence), 1u);

  // A gap: the server's next two keyed packets, the first lost.
  server.send(10, Bytes(4, 1));
  auto lost = server.tick(4.1);
  server.send(10, Bytes(4, 2));
  server_to_client(4.2);
  ASSERT_FALSE(lost.empty());
  EXPECT_FALSE(net.connection(kServerId)->receiver.window.outstanding().empty());
  auto p = client_to_server(4.3);
  EXPECT_EQ(count_with(p, flag::RequestRetransmit), 0u);  // 0.3 s since the last
  p = client_to_server(4.61);
  EXPECT_EQ(count_with(p, flag::RequestRetransmit), 1u);
  EXPECT_EQ(count_with(p, flag::AckSequence), 0u);
  EXPECT_EQ(count_with(client_to_server(5.0), flag::RequestRetransmit), 0u);
  EXPECT_EQ(count_with(client_to_server(6.7), flag::RequestRetransmit), 1u);
  // The resend fills the gap; both messages come out.
  server_to_client(6.8);
  EXPECT_TRUE(net.connection(kServerId)->receiver.window.outstanding().empty());
  int got = 0;
  while (net.poll()) {
    ++got;
  }
  EXPECT_EQ(got, 2);
}

TEST_F(Signed, AckPointFromRequestsAndAcknowledgements) {
  connect();
  server.section(flag::RequestRetransmit, testing::id_list({5, 7}));
  server_to_client(0.2);
  EXPECT_EQ(net.connection(kServerId)->ack_point, 5u);
  server.section(flag::AckSequence, testing::u32_body(0));
  server_to_client(0.2);
  EXPECT_EQ(net.connection(kServerId)->ack_point, 5u);
  server.section(flag::RequestRetransmit, testing::id_list({3}));
  server_to_client(0.2);
  EXPECT_EQ(net.connection(kServerId)->ack_point, 5u);  // 3 is older
  server.section(flag::AckSequence, testing::u32_body(6));
  server_to_client(0.2);
  EXPECT_EQ(net.connection(kServerId)->ack_point, 6u);
  EXPECT_EQ(net.counters().resend_requests, 3);
}

TEST_F(Signed, EchoResponseGivesThePing) {
  connect();
  Bytes echo;
  testing::le32(echo, std::bit_cast<std::uint32_t>(10.0f));
  testing::le32(echo, std::bit_cast<std::uint32_t>(0.25f));
  server.section(flag::EchoResponse, echo);
  server_to_client(10.5);
  EXPECT_FLOAT_EQ(net.connection(kServerId)->last_ping, 0.25f);
  EXPECT_FLOAT_EQ(net.counters().ping, 0.25f);
  EXPECT_EQ(net.link_status().ping.held(), 1u);
}

TEST_F(Signed, SnapshotEveryTwoSecondsForTheWorldConnection) {
  connect();
  net.process_connections(at(1.9));
  EXPECT_FALSE(net.stats_ready);
  net.count_sent(100);
  net.process_connections(at(2.0));
  EXPECT_TRUE(net.stats_ready);
  const LinkSnapshot& s = net.link_status().last_snapshot();
  EXPECT_EQ(s.packets_received, 1);
  EXPECT_EQ(s.packets_sent, 1);
  EXPECT_EQ(s.bytes_sent, 100u);
  EXPECT_FLOAT_EQ(s.since_last_receive, 1.9f);
  EXPECT_FLOAT_EQ(s.since_last_snapshot, 2.0f);
  EXPECT_EQ(net.counters().packets_received, 0);
}

TEST_F(Signed, SnapshotsCountPartialMessagesGivenUp) {
  connect();
  server.send(10, Bytes(600, 7));  // two fragments, two packets
  auto both = server.tick(0.2);
  ASSERT_EQ(both.size(), 2u);
  ASSERT_EQ(code_of(net.feed(both[0], kServer, at(0.2))), 255);  // the second never arrives
  EXPECT_EQ(net.connection(kServerId)->indicator.partial_blobs(), 1u);
  for (int t = 1; t <= 170; ++t) {
    if (t % 10 == 0) {
      server.section(flag::AckSequence, testing::u32_body(0));
      server_to_client(t);
    }
    net.tick(at(t));
    net.take_outgoing();
    net.process_connections(at(t));
  }
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Connected);
  EXPECT_EQ(net.connection(kServerId)->indicator.partial_blobs(), 0u);
  EXPECT_EQ(net.link_status().partial_blobs_expired(), 1u);
  EXPECT_FALSE(net.poll());
}

TEST_F(Signed, MessagesReachTheirQueueInTheOrderTheyWereSent) {
  connect();
  // Three messages on one queue in three packets, and one on another, arriving reversed.
  std::vector<Bytes> datagrams;
  for (std::uint8_t n = 1; n <= 3; ++n) {
    server.send(10, Bytes{0x45, 0xF7, 0, 0, n});
    for (auto& d : server.tick(0.1 + n * 0.1)) {
      datagrams.push_back(std::move(d));
    }
  }
  server.send(9, Bytes{0xB0, 0xF7, 0, 0, 4});
  for (auto& d : server.tick(0.5)) {
    datagrams.push_back(std::move(d));
  }
  ASSERT_EQ(datagrams.size(), 4u);
  for (std::size_t i = datagrams.size(); i-- > 1;) {
    ASSERT_EQ(code_of(net.feed(datagrams[i], kServer, at(0.6))), 255);
    EXPECT_FALSE(net.poll()) << "datagram " << i;
  }
  EXPECT_EQ(net.connection(kServerId)->resequencer.held(), 3u);
  ASSERT_EQ(code_of(net.feed(datagrams[0], kServer, at(0.6))), 255);
  std::vector<std::uint8_t> order;
  while (auto m = net.poll()) {
    order.push_back(m->body.at(0));
  }
  // ClientCache (10) is polled before UiQueue (9); within a queue the sender's order holds.
  EXPECT_EQ(order, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(net.connection(kServerId)->resequencer.counts(), ResequencerCounts{});
}

TEST_F(Signed, RepeatedAndSkippedNumbersAreCountedInTheSnapshot) {
  connect();
  server.send_as(0x0300000100000001, 10, Bytes{0x45, 0xF7, 0, 0, 1});
  server_to_client(0.2);
  server.send_as(0x0300000200000001, 10, Bytes{0x45, 0xF7, 0, 0, 1});  // number 1 again
  server_to_client(0.3);
  server.send_as(0x0300000300000005, 10, Bytes{0x45, 0xF7, 0, 0, 5});  // 2 to 4 never sent
  server_to_client(0.4);
  ASSERT_TRUE(net.poll());
  EXPECT_FALSE(net.poll());  // 5 waits until the tick shows nothing can fill the gap
  net.tick(at(0.5));
  auto five = net.poll();
  ASSERT_TRUE(five);
  EXPECT_EQ(five->body, (Bytes{5}));
  EXPECT_FALSE(net.poll());
  net.process_connections(at(2.1));
  ASSERT_TRUE(net.stats_ready);
  EXPECT_EQ(net.link_status().last_snapshot().duplicate_blobs_dropped, 1);
  EXPECT_EQ(net.link_status().last_snapshot().order_gaps_skipped, 1);
  EXPECT_EQ(net.link_status().duplicate_blobs_dropped(), 1u);
  EXPECT_EQ(net.link_status().order_gaps_skipped(), 1u);
}

TEST_F(Signed, MutatedDatagramsAreDroppedWithAReasonAndLoseNothing) {
  connect();
  server.send(9, Bytes(900, 5));
  const auto genuine = server.tick(0.2);
  ASSERT_FALSE(genuine.empty());
  std::mt19937 rng(7);
  std::size_t dropped = 0;
  for (int i = 0; i < 3000; ++i) {
    Bytes d = genuine[static_cast<std::size_t>(i) % genuine.size()];
    switch (i % 3) {
      case 0:
        d[rng() % d.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        break;
      case 1:
        d.resize(rng() % d.size());
        break;
      default:
        d.insert(d.begin() + static_cast<long>(rng() % d.size()), static_cast<std::uint8_t>(rng()));
        break;
    }
    const FeedResult code = net.feed(d, kServer, at(0.2));
    if (code != FeedResult::Accepted) {
      ++dropped;
      EXPECT_LE(static_cast<int>(code), 10) << feed_result_text(code);
    }
  }
  EXPECT_GT(dropped, 2900u);
  // The genuine datagrams still go through, and their message is whole.
  for (const auto& d : genuine) {
    EXPECT_EQ(code_of(net.feed(d, kServer, at(0.3))), 255);
  }
  auto m = net.poll();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->body, Bytes(896, 5));
  EXPECT_FALSE(net.poll());
}

TEST_F(Signed, ServerErrorDisconnectEndsWithOurOwnGoodbye) {
  connect();
  server.section(flag::NetErrorDisconnect, pack(NetErrorCode::ServerClosedConnection));
  server_to_client(1.0);
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Disconnecting);
  EXPECT_EQ(net.last_server_error(), NetErrorCode::ServerClosedConnection);
  EXPECT_FALSE(net.send(NetQueue::Logon, SendAs::Message, Bytes{1, 2, 3, 4}));
  auto p = client_to_server(1.1);  // queues the goodbye
  EXPECT_EQ(count_with(p, flag::NetErrorDisconnect), 0u);
  p = client_to_server(1.2);  // sends it
  ASSERT_EQ(count_with(p, flag::NetErrorDisconnect), 1u);
  for (const auto& packet : p) {
    if (packet.header.has(flag::NetErrorDisconnect)) {
      EXPECT_EQ(unpack_net_error(*packet.section(flag::NetErrorDisconnect)), NetErrorCode::None);
      EXPECT_TRUE(packet.header.has(flag::EncryptedChecksum));
    }
  }
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Closed);
  net.process_connections(at(1.3));
  EXPECT_EQ(net.connection_state(kServerId), ConnState::None);
  EXPECT_TRUE(net.connection_lost);
  EXPECT_TRUE(net.closed());
  EXPECT_EQ(net.logon_recipient(), 0);
}

TEST_F(Signed, SilentConnectionTimesOutAndIsReferredBackToTheSameServer) {
  connect();
  net.process_connections(at(140.2));
  // Timed out, it went to state 6, and the referral to the same server that it queued
  // removed it at once: the link says the connection is lost.
  EXPECT_EQ(net.connection_state(kServerId), ConnState::None);
  EXPECT_TRUE(net.connection_lost);
  ASSERT_EQ(net.referrals().size(), 1u);
  EXPECT_EQ(net.referrals()[0].cookie, kRequest.cookie);
  EXPECT_EQ(net.referrals()[0].recipient, kServerId);
  EXPECT_EQ(net.referrals()[0].to.v4_value(), kServer.v4_value());
  EXPECT_EQ(net.referrals()[0].to.port, 9001);
}

TEST_F(Signed, ConnectingStateTimesOutToo) {
  net.process_connections(at(140.0));
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Connecting);
  net.process_connections(at(140.01));
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Disconnecting);
  EXPECT_TRUE(net.referrals().empty());  // it never connected: no referral
}

TEST_F(Signed, ServerSwitchesMoveTheRecipients) {
  connect();
  net.add_connection_at(9, 0x43, 1, 5, 6, kServer, at(0.0));
  net.handle_server_switch(ServerSwitch{1, 0}, 9);
  EXPECT_EQ(net.world_recipient(), 9);
  EXPECT_EQ(net.logon_recipient(), kServerId);
  net.handle_server_switch(ServerSwitch{4, 1}, 9);
  EXPECT_EQ(net.logon_recipient(), 9);
  net.handle_server_switch(ServerSwitch{4, 1}, kServerId);  // same sequence: ignored
  EXPECT_EQ(net.logon_recipient(), 9);
  net.set_in_world(true);
  net.handle_server_switch(ServerSwitch{5, 1}, kServerId);
  EXPECT_EQ(net.logon_recipient(), kServerId);
  EXPECT_EQ(net.world_recipient(), 9);  // in the world, a logon switch leaves it alone
  net.handle_server_switch(ServerSwitch{6, 2}, kServerId);
  EXPECT_EQ(net.world_recipient(), 9);
}

TEST_F(Signed, ReferralForALiveConnectionOnlyUpdatesItsCookie) {
  connect();
  net.handle_referral(Referral{0xAB, 9100, kServer.v4_value(), kServerId}, at(1.0));
  EXPECT_EQ(net.receiver_mut(kServerId)->referral_cookie, 0xABu);
  EXPECT_TRUE(net.referrals().empty());
  EXPECT_TRUE(net.outgoing().empty());
}

TEST(NetReferral, WorldLoginRequestsAtAThirdOfASecondUntilGivenUp) {
  Net net;
  net.handle_referral(Referral{0xC0FFEE, 9100, 0x0A000007, 12}, at(0.0));
  net.handle_referral(Referral{0xC0FFEE, 9100, 0x0A000007, 12}, at(0.0));  // already queued
  net.handle_referral(Referral{1, 9100, 0x0A000007, 300}, at(0.0));        // above 255
  net.handle_referral(Referral{1, 0xFFFF, 0x0A000007, 13}, at(0.0));       // no command port
  ASSERT_EQ(net.referrals().size(), 1u);
  auto out = net.take_outgoing();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].to, SocketAddress::v4(0x0A000007, 9100));
  auto p = ParsedPacket::parse(out[0].bytes);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->header.header_, flag::WorldLoginRequest);
  EXPECT_EQ(*p->section(flag::WorldLoginRequest), cookie_body(0xC0FFEE));

  net.process_referral_queue(at(0.3));
  EXPECT_TRUE(net.take_outgoing().empty());
  net.process_referral_queue(at(0.34));
  EXPECT_EQ(net.take_outgoing().size(), 1u);
  double t = 0.34;
  std::size_t sends = 2;
  while (!net.referrals().empty() && sends < 2000) {
    t += 0.34;
    net.process_referral_queue(at(t));
    sends += net.take_outgoing().size();
  }
  EXPECT_EQ(sends, 841u);
  EXPECT_TRUE(net.referral_failed);
}

TEST(NetReferral, NewServersConnectRequestEndsTheEntry) {
  Net net;
  net.handle_referral(Referral{0xC0FFEE, 9100, 0x0A000007, 12}, at(0.0));
  net.take_outgoing();
  // The same recipient from another host is not the server referred to.
  const Bytes request = testing::connect_request_datagram(12, 1, kRequest);
  EXPECT_EQ(code_of(net.feed(request, SocketAddress::v4(0x0A000008, 9100), at(0.1))), 255);
  EXPECT_EQ(net.connection_state(12), ConnState::None);
  EXPECT_EQ(code_of(net.feed(request, SocketAddress::v4(0x0A000007, 9101), at(0.1))), 255);
  EXPECT_EQ(net.connection_state(12), ConnState::Connecting);
  EXPECT_TRUE(net.referrals().empty());
}

TEST_F(Signed, GoodbyeAndLogOff) {
  connect();
  EXPECT_EQ(net.exit_world_disconnect(), 0u);  // only the logon connection
  EXPECT_EQ(net.connection_state(kServerId), ConnState::Connected);
  net.log_off_server();
  EXPECT_TRUE(net.closed());
  auto out = net.take_outgoing();
  ASSERT_EQ(out.size(), 1u);
  testing::Datagram expected;
  expected.flags = flag::Disconnect;
  expected.recipient = kClientId;
  expected.iteration = kIteration;
  EXPECT_EQ(out[0].bytes, expected.bytes());
  EXPECT_EQ(out[0].to.port, 9001);
  EXPECT_TRUE(net.connections().empty());
  net.tick(at(5.0));
  EXPECT_TRUE(net.outgoing().empty());
}

TEST_F(Signed, RemovingTheWorldConnectionClosesTheLink) {
  connect();
  net.add_connection_at(9, 0x43, 1, 5, 6, kServer, at(0.0));
  EXPECT_FALSE(net.remove_connection(9));  // neither world nor logon
  net.add_connection_at(9, 0x43, 1, 5, 6, kServer, at(0.0));
  net.handle_server_switch(ServerSwitch{1, 0}, 9);
  EXPECT_TRUE(net.remove_connection(9));
  EXPECT_TRUE(net.closed());
  EXPECT_TRUE(net.connections().empty());
  EXPECT_EQ(net.take_outgoing().size(), 1u);  // goodbye to the logon connection
}

TEST_F(Signed, CommandPacketOnePortAboveEvery220Intervals) {
  connect();
  std::vector<OutgoingDatagram> commands;
  for (int i = 1; i <= 240; ++i) {
    const double now = 0.1 + 0.5 * i;
    server.section(flag::AckSequence, testing::u32_body(0));
    server_to_client(now);
    net.tick(at(now));
    for (auto& d : net.take_outgoing()) {
      auto p = ParsedPacket::parse(d.bytes);
      if (p && p->header.has(flag::CICMDCommand)) {
        commands.push_back(std::move(d));
      }
    }
  }
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].to.port, 9002);
  testing::Datagram expected;
  expected.flags = flag::CICMDCommand;
  Bytes one;
  testing::le64(one, 1);
  expected.section(one);
  EXPECT_EQ(commands[0].bytes, expected.bytes());
}

TEST(SocketAddress, PortAboveKeepsTheHostAndStopsAtTheLastPort) {
  const struct {
    std::uint16_t port;
    std::optional<std::uint16_t> above;
  } cases[] = {{9000, 9001}, {0, 1}, {0xFFFE, 0xFFFF}, {0xFFFF, std::nullopt}};
  for (const auto& c : cases) {
    const SocketAddress address = SocketAddress::v4(0x0A000005, c.port);
    const std::optional<SocketAddress> above = port_above(address);
    ASSERT_EQ(above.has_value(), c.above.has_value()) << c.port;
    if (above) {
      EXPECT_TRUE(above->same_host(address));
      EXPECT_EQ(above->port, *c.above);
    }
  }
}

}  // namespace
}  // namespace ostrel::transport
