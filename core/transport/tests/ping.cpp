#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include <ostrel/transport/ping.hpp>
#include <ostrel/transport/socket.hpp>

#include "datagram.hpp"

namespace ostrel::transport {
namespace {

using primitives::LocalTime;
using testing::Bytes;

// The head of an answer as a server writes it, with junk where answers are not checked.
Bytes answer_head(std::uint8_t kind, std::uint8_t version) {
  Bytes b = {'K', 'C', 'S', 'P'};
  b.resize(16, 0x5A);
  b.push_back(0xFF);
  b.push_back(0xFF);
  b.push_back(0x12);
  b.push_back(0x34);
  b.push_back(kind);
  b.push_back(version);
  return b;
}

Bytes token_reply() {
  Bytes b = answer_head(0x81, 1);
  testing::le32(b, 0xDEADBEEF);
  for (std::uint8_t i = 0; i < 16; ++i) {
    b.push_back(static_cast<std::uint8_t>(0xA0 + i));
  }
  return b;
}

void text8(Bytes& b, std::string_view s) {
  b.push_back(static_cast<std::uint8_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

Bytes status_reply(std::uint8_t version, std::uint8_t state_code) {
  Bytes b = answer_head(0x82, version);
  b.push_back(state_code);
  testing::le16(b, 321);
  text8(b, "Ostrel Test");
  testing::le16(b, 0x0BAD);
  b.push_back(2);
  b.push_back(0xCA);
  b.push_back(0xFE);
  text8(b, "two");
  text8(b, "three");
  text8(b, "four");
  return b;
}

TEST(StatusPingRequests, HelloAndAskBytes) {
  const Bytes hello = status_ping::hello();
  Bytes expected(160, 0);
  expected[0] = 'K';
  expected[1] = 'C';
  expected[2] = 'S';
  expected[3] = 'P';
  expected[16] = 0xFF;
  expected[17] = 0xFF;
  expected[20] = 0x01;
  expected[21] = 1;
  EXPECT_EQ(hello, expected);

  StatusToken token{0x04030201, {}};
  for (std::uint8_t i = 0; i < 16; ++i) {
    token.bytes[i] = static_cast<std::uint8_t>(0x10 + i);
  }
  const Bytes ask = status_ping::ask(token);
  expected[20] = 0x02;
  for (std::uint8_t i = 0; i < 4; ++i) {
    expected[22 + i] = static_cast<std::uint8_t>(i + 1);
  }
  for (std::uint8_t i = 0; i < 16; ++i) {
    expected[26 + i] = static_cast<std::uint8_t>(0x10 + i);
  }
  EXPECT_EQ(ask, expected);
}

TEST(StatusPingAnswers, TokenReplyNeeds42Bytes) {
  Bytes reply = token_reply();
  ASSERT_EQ(reply.size(), 42u);
  auto token = status_ping::parse_token_reply(reply);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->word, 0xDEADBEEFu);
  EXPECT_EQ(token->bytes[15], 0xAF);
  EXPECT_FALSE(status_ping::parse_token_reply(std::span(reply).first(41)));
  reply.push_back(0);  // longer is fine
  EXPECT_TRUE(status_ping::parse_token_reply(reply));

  Bytes bad_magic = token_reply();
  bad_magic[3] = 'Q';
  EXPECT_FALSE(status_ping::parse_token_reply(bad_magic));
  Bytes bad_marker = token_reply();
  bad_marker[17] = 0xFE;
  EXPECT_FALSE(status_ping::parse_token_reply(bad_marker));
  EXPECT_FALSE(StatusReply::parse(token_reply()));  // kind 0x81 is no status reply
  EXPECT_FALSE(status_ping::parse_token_reply(status_reply(1, 1)));
}

TEST(StatusPingAnswers, StatusReplyFields) {
  Bytes v1 = status_reply(1, 1);
  v1.push_back(5);  // a version 1 reply has no long text, whatever follows
  auto r = StatusReply::parse(v1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->version, 1);
  EXPECT_EQ(r->state_code, 1);
  EXPECT_EQ(r->state, 0);
  EXPECT_EQ(r->count, 321);
  EXPECT_EQ(r->name, "Ostrel Test");
  EXPECT_EQ(r->tag, 0x0BAD);
  EXPECT_EQ(r->tagged, (Bytes{0xCA, 0xFE}));
  EXPECT_EQ(r->text2, "two");
  EXPECT_EQ(r->text3, "three");
  EXPECT_EQ(r->text4, "four");
  EXPECT_FALSE(r->long_text);

  EXPECT_FALSE(StatusReply::parse(status_reply(2, 1)));  // version 2 needs the long text
  Bytes v2 = status_reply(2, 3);
  testing::le16(v2, 5);
  v2.insert(v2.end(), {'h', 'e', 'l', 'l', 'o'});
  r = StatusReply::parse(v2);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->state, 2);
  EXPECT_EQ(r->long_text, "hello");
  v2.pop_back();
  EXPECT_FALSE(StatusReply::parse(v2));
}

TEST(StatusPingAnswers, StateCodes) {
  for (auto [code, state] : {std::pair{0, 3}, {1, 0}, {2, 1}, {3, 2}, {7, 3}, {255, 3}}) {
    auto r = StatusReply::parse(status_reply(1, static_cast<std::uint8_t>(code)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, state) << code;
  }
}

TEST(StatusPingAnswers, EveryTruncationIsRefused) {
  const Bytes full = status_reply(1, 1);
  EXPECT_TRUE(StatusReply::parse(full));
  for (std::size_t n = 0; n < full.size(); ++n) {
    EXPECT_FALSE(StatusReply::parse(std::span(full).first(n))) << n;
  }
}

TEST(StatusPingAnswers, TextsAreUtf8WithInvalidSequencesReplaced) {
  struct Case {
    Bytes in;
    std::string out;
  };
  for (const auto& c : {
           Case{{'a', 0xC3, 0xA9}, "a\xC3\xA9"},
           Case{{0xFF, 'b'},
                "\xEF\xBF\xBD"
                "b"},
           Case{{0xE2, 0x82}, "\xEF\xBF\xBD"},              // cut short: one replacement
           Case{{0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
           Case{{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
           Case{{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
       }) {
    EXPECT_EQ(status_ping::decode_utf8_lossy(c.in), c.out);
  }
}

// A world's status service on loopback, answering the two rounds, or silent.
class StatusPeer {
 public:
  explicit StatusPeer(bool answers) : answers_(answers) {
    auto s = NetSocket::bind(0x7F000001, PortChoice::Given, 0);
    EXPECT_TRUE(s);
    socket_ = std::make_unique<NetSocket>(std::move(*s));
  }

  SocketAddress address() const { return socket_->local_address(); }

  // Takes one request if one arrives within a second and answers it.
  bool serve() {
    pollfd p{socket_->native_handle(), POLLIN, 0};
    if (::poll(&p, 1, 1000) != 1) {
      return false;
    }
    Bytes buffer(kStatusAnswerMax);
    auto got = socket_->recv_from(buffer);
    if (!got || !*got) {
      return false;
    }
    ++requests;
    buffer.resize((*got)->length);
    if (!answers_ || buffer.size() != 160) {
      return true;
    }
    if (buffer[20] == 0x01) {
      EXPECT_TRUE(socket_->send_to(token_reply(), (*got)->from).has_value());
    } else if (buffer[20] == 0x02) {
      last_ask = buffer;
      EXPECT_TRUE(socket_->send_to(status_reply(1, 2), (*got)->from).has_value());
    }
    return true;
  }

  int requests = 0;
  Bytes last_ask;

 private:
  bool answers_;
  std::unique_ptr<NetSocket> socket_;
};

// Receives what waits within a second, or nothing.
std::optional<Bytes> receive(NetSocket& s) {
  pollfd p{s.native_handle(), POLLIN, 0};
  if (::poll(&p, 1, 1000) != 1) {
    return std::nullopt;
  }
  Bytes buffer(kStatusAnswerMax);
  auto got = s.recv_from(buffer);
  if (!got || !*got) {
    return std::nullopt;
  }
  buffer.resize((*got)->length);
  return buffer;
}

TEST(StatusPingExchange, AgainstAPeerThatAnswers) {
  StatusPeer peer(true);
  auto client = NetSocket::bind(0x7F000001, PortChoice::Given, 0);
  ASSERT_TRUE(client);
  StatusPing ping;
  ASSERT_TRUE(client->send_to(ping.start(LocalTime{0.0}), peer.address()));
  ASSERT_TRUE(peer.serve());
  auto token = receive(*client);
  ASSERT_TRUE(token);
  auto ask = ping.on_datagram(*token, LocalTime{0.1});
  ASSERT_TRUE(ask);
  EXPECT_EQ(ping.phase(), StatusPing::Phase::Ask);
  ASSERT_TRUE(client->send_to(*ask, peer.address()));
  ASSERT_TRUE(peer.serve());
  EXPECT_EQ(Bytes(peer.last_ask.begin() + 22, peer.last_ask.begin() + 26),
            (Bytes{0xEF, 0xBE, 0xAD, 0xDE}));
  auto reply = receive(*client);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(ping.on_datagram(*reply, LocalTime{0.2}));
  EXPECT_EQ(ping.phase(), StatusPing::Phase::Answered);
  ASSERT_TRUE(ping.reply());
  EXPECT_EQ(ping.reply()->name, "Ostrel Test");
  EXPECT_EQ(ping.reply()->state, 1);
  EXPECT_FALSE(ping.tick(LocalTime{10.0}));
}

TEST(StatusPingExchange, AgainstAPeerThatStaysSilent) {
  StatusPeer peer(false);
  auto client = NetSocket::bind(0x7F000001, PortChoice::Given, 0);
  ASSERT_TRUE(client);
  StatusPing ping(1.0, 3);
  ASSERT_TRUE(client->send_to(ping.start(LocalTime{0.0}), peer.address()));
  double now = 0.0;
  for (int frame = 0; frame < 100 && !ping.finished(); ++frame) {
    now += 0.25;
    if (auto again = ping.tick(LocalTime{now})) {
      EXPECT_EQ(*again, status_ping::hello());
      ASSERT_TRUE(client->send_to(*again, peer.address()));
    }
  }
  EXPECT_EQ(ping.phase(), StatusPing::Phase::Failed);
  EXPECT_DOUBLE_EQ(now, 3.0);  // hello at 0, 1 and 2; given up a second after the last
  while (peer.serve() && peer.requests < 3) {
  }
  EXPECT_EQ(peer.requests, 3);
  EXPECT_FALSE(ping.reply());
  // A stray status reply cannot be taken for an answer to a hello that got no token.
  StatusPing fresh;
  fresh.start(LocalTime{0.0});
  EXPECT_FALSE(fresh.on_datagram(status_reply(1, 1), LocalTime{0.1}));
  EXPECT_EQ(fresh.phase(), StatusPing::Phase::Hello);
}

}  // namespace
}  // namespace ostrel::transport
