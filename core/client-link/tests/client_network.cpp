#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ostrel/client-link/log_targets.hpp>
#include <ostrel/client-link/net.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/dat/storage.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/transport/header.hpp>
#include <ostrel/transport/optional.hpp>

#include "dat_builder.hpp"
#include "datagram.hpp"
#include "server_peer.hpp"
#include "temp_folder.hpp"

// The client network without a socket: datagrams are fed in with their sender and what it
// would write is read from its outgoing list; the link over an in-memory socket.

namespace ostrel::client_link {
namespace {

using Kind = LinkStatus::Kind;
using transport::ConnectRequest;
using transport::MemorySocket;
using transport::ParsedPacket;

constexpr std::uint32_t kHost = 0x7F000001;
constexpr std::uint16_t kPort = 9000;
const SocketAddress kServer = SocketAddress::v4(kHost, kPort);
const ConnectRequest kRequest{0x0102030405060708ull, 0x00000042, 0x11111111, 0x22222222};
constexpr std::uint16_t kRecipient = 5;

LocalTime at(double seconds) {
  return LocalTime{seconds};
}

ClientNetwork network(std::string_view account = "tester", std::string_view password = "",
                      std::uint16_t port = kPort) {
  auto made = ClientNetwork::make("127.0.0.1", port, account, password, 1234);
  EXPECT_TRUE(made) << made.error().message();
  return std::move(*made);
}

// The logins among what the network would write.
std::vector<testing::LoginSeen> logins_in(const std::vector<OutgoingDatagram>& datagrams) {
  std::vector<testing::LoginSeen> out;
  for (const auto& d : datagrams) {
    auto parsed = ParsedPacket::parse(d.bytes);
    if (!parsed) {
      continue;
    }
    if (auto login = testing::read_login(*parsed, d.to)) {
      out.push_back(std::move(*login));
    }
  }
  return out;
}

// One receive step and one packet step at `now`; what they would write.
std::vector<OutgoingDatagram> frame(ClientNetwork& client, double now) {
  client.receive_use_time(at(now), ServerTime{now});
  client.packet_controller_use_time(at(now));
  return client.take_outgoing();
}

transport::Bytes connect_request(std::uint16_t iteration = 3) {
  return transport::testing::connect_request_datagram(kRecipient, iteration, kRequest);
}

// A connect request's datagram with the given body, to be damaged by the test.
transport::testing::Datagram connect_request_with(const transport::Bytes& body) {
  transport::testing::Datagram d;
  d.flags = transport::flag::ConnectRequest;
  d.recipient = kRecipient;
  d.iteration = 3;
  d.section(body);
  return d;
}

// Signs in socket-free: the first login, then the connect request from the world's port.
void to_login_connecting(ClientNetwork& client) {
  frame(client, 0.0);
  client.feed(connect_request(), kServer, at(0.1));
  ASSERT_EQ(client.status(), LinkStatus::of(Kind::LoginConnecting));
  client.take_outgoing();
}

TEST(ClientNetworkMake, RefusesWhatItCannotSignInWith) {
  struct Case {
    std::string_view host;
    std::string_view account;
    std::string_view password;
    std::string text;
  };
  const Case cases[] = {
      {":7000", "tester", "", "Invalid server address: :7000"},
      {",127.0.0.1", "tester", "", "Invalid server address: ,127.0.0.1"},
      {"127.0.0.1", "tester", "pass\xF0\x9F\x98\x80", "Invalid or corrupted authentication"},
      {"127.0.0.1", "t\xE4\xB8\xADster", "", "Invalid or corrupted authentication"},
  };
  for (const Case& c : cases) {
    auto made = ClientNetwork::make(c.host, kPort, c.account, c.password, 0);
    ASSERT_FALSE(made) << c.host << " " << c.account;
    EXPECT_EQ(made.error().message(), c.text);
  }
  EXPECT_EQ(ClientNetwork::make(":7000", kPort, "a", "", 0).error(),
            ClientNetworkError::invalid_address(":7000"));
}

TEST(ClientNetworkMake, StartsIdleWithNothingToWrite) {
  ClientNetwork client = network();
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::Idle));
  EXPECT_EQ(client.server(), kServer);
  EXPECT_FALSE(client.login_server());
  EXPECT_FALSE(client.ack_to());
  EXPECT_EQ(client.cookie(), 0u);
  EXPECT_EQ(client.login_attempts(), 0u);
  EXPECT_EQ(client.heartbeat_timer().form, HeartbeatTimer::Form::Later);
  EXPECT_TRUE(client.outgoing().empty());
  EXPECT_FALSE(client.was_connected());
}

TEST(ClientNetworkLogin, AnAccountAloneIsLoweredAndTheVersionIsTheConfigurations) {
  ClientNetwork client = network("TeSter", "");
  client.set_logon_version("1900");
  const auto logins = logins_in(frame(client, 0.0));
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].from, kServer);  // the datagram's destination
  EXPECT_EQ(logins[0].version, "1900");
  EXPECT_EQ(logins[0].type, 1u);
  EXPECT_EQ(logins[0].account, "tester");
  EXPECT_EQ(logins[0].timestamp, 1234u);
  EXPECT_FALSE(logins[0].carries_password);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  EXPECT_EQ(client.login_attempts(), 1u);
}

TEST(ClientNetworkLogin, ThePasswordIsOnlyInTheLoginDatagram) {
  primitives::log::Capture capture;  // every line, the traces among them
  ClientNetwork client = network("Tester", "hunter2");
  EXPECT_TRUE(client.trace());
  const auto written = frame(client, 0.0);
  const auto logins = logins_in(written);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].type, 2u);
  EXPECT_EQ(logins[0].account, "tester");
  EXPECT_TRUE(logins[0].carries_password);
  // Wiped once written.
  EXPECT_TRUE(written[0].secret);
  const std::string secret = "hunter2";
  EXPECT_NE(
      std::search(written[0].bytes.begin(), written[0].bytes.end(), secret.begin(), secret.end()),
      written[0].bytes.end());

  client.feed(connect_request(), kServer, at(0.1));
  const std::string form = primitives::to_form(client);
  EXPECT_EQ(form.find(secret), std::string::npos) << form;
  for (const auto& line : capture.lines()) {
    EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
  }
}

TEST(ClientNetworkLogin, AFailedLoginRequestStillCountsAsAnAttempt) {
  // A world on the last port: the packet layer will not sign in there.
  ClientNetwork client = network("tester", "", 0xFFFF);
  primitives::log::Capture capture;
  EXPECT_TRUE(logins_in(frame(client, 0.0)).empty());
  EXPECT_EQ(client.login_attempts(), 1u);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  const auto warnings = capture.texts(log_targets::kLink);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("the login request to 127.0.0.1:65535 could not be made: "))
      << warnings[0];
}

TEST(ClientNetworkConnect, AKeyedConnectRequestIsDroppedAndCounted) {
  ClientNetwork client = network();
  frame(client, 0.0);
  const transport::testing::Datagram keyed = connect_request_with(kRequest.to_bytes());
  // A checksum mixed with a key stream's word rather than the plain sum.
  client.feed(keyed.bytes(keyed.checksum() ^ 0x5A5A5A5A), kServer, at(0.1));
  EXPECT_EQ(client.dropped_datagrams(), 1u);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  EXPECT_TRUE(client.outgoing().empty());
}

TEST(ClientNetworkConnect, AConnectRequestWithAnUnreadableBodyIsIgnoredUncounted) {
  ClientNetwork client = network();
  frame(client, 0.0);
  client.feed(connect_request_with(transport::Bytes(6, 0)).bytes(), kServer, at(0.1));
  EXPECT_EQ(client.dropped_datagrams(), 0u);
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
}

TEST(ClientNetworkConnect, AcceptingAConnectRequestAnswersOnThePortAbove) {
  ClientNetwork client = network();
  frame(client, 0.0);
  client.feed(connect_request(), kServer, at(0.1));
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginConnecting));
  EXPECT_EQ(client.connection_id(), kRecipient);
  EXPECT_EQ(client.client_id(), 0x42);
  EXPECT_EQ(client.connect_iteration(), 3);
  EXPECT_EQ(client.cookie(), kRequest.cookie);
  EXPECT_EQ(client.login_server(), kServer);
  EXPECT_EQ(client.ack_to(), SocketAddress::v4(kHost, kPort + 1));
  const auto acks = client.take_outgoing();
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].to, SocketAddress::v4(kHost, kPort + 1));
  auto ack = ParsedPacket::parse(acks[0].bytes);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->header.header_, transport::flag::ConnectResponse);
  EXPECT_EQ(ack->header.seq_, 0u);
  EXPECT_EQ(ack->header.recipient_, 0x42);
  EXPECT_EQ(ack->header.interval_, 0);
  EXPECT_EQ(ack->header.iteration_, 3);
  EXPECT_EQ(*ack->section(transport::flag::ConnectResponse),
            transport::cookie_body(kRequest.cookie));
  EXPECT_EQ(ack->expected_checksum(0), ack->header.checksum_);
}

TEST(ClientNetworkConnect, ASenderOnTheLastPortIsNotAnswered) {
  ClientNetwork client = network("tester", "", 0xFFFE);
  frame(client, 0.0);
  primitives::log::Capture capture;
  client.feed(connect_request(), SocketAddress::v4(kHost, 0xFFFF), at(0.1));
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  EXPECT_FALSE(client.ack_to());
  EXPECT_TRUE(client.outgoing().empty());
  const auto warnings = capture.texts(log_targets::kLink);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("127.0.0.1:65535"), std::string::npos) << warnings[0];
  // The login goes on, and runs out as an unanswered one.
  EXPECT_EQ(logins_in(frame(client, 2.0)).size(), 1u);
}

TEST(ClientNetworkConnect, AConnectRequestFromAnotherHostIsNotTaken) {
  ClientNetwork client = network();
  frame(client, 0.0);
  client.feed(connect_request(), SocketAddress::v4(testing::kOtherLoopback, kPort), at(0.1));
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  EXPECT_TRUE(client.outgoing().empty());
}

TEST(ClientNetworkConnect, NoConnectRequestIsTakenBeforeALoginWent) {
  ClientNetwork client = network();
  client.feed(connect_request(), kServer, at(0.0));
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::Idle));
}

TEST(ClientNetworkConnect, TheAcknowledgementRepeatsEveryThirdOfASecond) {
  ClientNetwork client = network();
  ASSERT_NO_FATAL_FAILURE(to_login_connecting(client));
  auto acks_at = [&](double now) {
    std::size_t n = 0;
    for (const auto& d : frame(client, now)) {
      if (d.to == SocketAddress::v4(kHost, kPort + 1)) {
        ++n;
      }
    }
    return n;
  };
  EXPECT_EQ(acks_at(0.4), 0u);  // 0.3 s after the first
  EXPECT_EQ(acks_at(0.4333334), 1u);
  EXPECT_EQ(acks_at(0.7), 0u);
  EXPECT_EQ(acks_at(0.8), 1u);
}

TEST(ClientNetworkErrors, ANetErrorOfNoCodeChangesNothing) {
  ClientNetwork client = network();
  frame(client, 0.0);
  auto none =
      transport::control_datagram(transport::flag::NetError, transport::pack(NetErrorCode::None));
  ASSERT_TRUE(none);
  client.feed(*none, kServer, at(0.1));
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
}

TEST(ClientNetworkErrors, ANetErrorFromAStrangerIsNotBelieved) {
  ClientNetwork client = network();
  frame(client, 0.0);
  auto full = transport::control_datagram(transport::flag::NetError,
                                          transport::pack(NetErrorCode::ServerFull));
  ASSERT_TRUE(full);
  client.feed(*full, SocketAddress::v4(testing::kOtherLoopback, kPort), at(0.1));
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::LoginAuthenticating));
  client.feed(*full, kServer, at(0.2));
  EXPECT_EQ(client.status(), LinkStatus::failed(NetErrorCode::ServerFull));
}

TEST(ClientNetworkEvents, RaisingServerDiedDisconnectsTheSession) {
  ClientNetwork client = network();
  link_status_holder::on_connected(at(1.0));
  client.raise_server_died();
  EXPECT_EQ(client.status(), LinkStatus::of(Kind::Disconnected));
  EXPECT_FALSE(link_status_holder::connected());
  EXPECT_FALSE(client.just_connected());
  bool died = false;
  for (const auto& event : client.drain_events()) {
    died = died || primitives::to_form(event).find("ServerDied") != std::string::npos;
  }
  EXPECT_TRUE(died);
  EXPECT_TRUE(client.drain_events().empty());
}

// --- The link over an in-memory socket ------------------------------------------------------

NetLink memory_link(MemorySocket** socket) {
  auto owned = std::make_unique<MemorySocket>(SocketAddress::v4(kHost, 40000));
  *socket = owned.get();
  return NetLink(network(), std::move(owned));
}

TEST(NetLinkReading, StopsOnceFiftyMillisecondsHavePassed) {
  MemorySocket* socket = nullptr;
  NetLink link = memory_link(&socket);
  for (int i = 0; i < 10; ++i) {
    socket->inbox.emplace_back(std::vector<std::uint8_t>{1, 2, 3}, kServer);
  }
  double clock = 0.0;
  // Each look at the clock finds 20 ms more gone.
  const ReadClock ticking = [&] {
    const LocalTime now{clock};
    clock += 0.02;
    return now;
  };
  EXPECT_EQ(link.receive_socket(at(0.0), ticking), 3u);
  EXPECT_EQ(socket->inbox.size(), 7u);
}

TEST(NetLinkReading, ReadsAtMostTheCapInOneFrame) {
  MemorySocket* socket = nullptr;
  NetLink link = memory_link(&socket);
  for (int i = 0; i < 300; ++i) {
    socket->inbox.emplace_back(std::vector<std::uint8_t>{1, 2, 3}, kServer);
  }
  const ReadClock still = [] { return LocalTime{5.0}; };
  EXPECT_EQ(link.receive_socket(at(5.0), still), 256u);
  EXPECT_EQ(link.receive_socket(at(5.0), still), 44u);
  EXPECT_EQ(link.receive_socket(at(5.0), still), 0u);
}

TEST(NetLinkReading, WithoutASocketNothingIsReadOrWritten) {
  NetLink link(network(), nullptr);
  EXPECT_EQ(link.receive_socket(at(0.0), [] { return LocalTime{0.0}; }), 0u);
  link.packet_controller_use_time(at(0.0));
  EXPECT_TRUE(link.client.outgoing().empty());
}

TEST(NetLinkWriting, TheFrameWritesEveryDatagramOnce) {
  MemorySocket* socket = nullptr;
  NetLink link = memory_link(&socket);
  link.receive_use_time(at(0.0), ServerTime{0.0}, [] { return LocalTime{0.0}; });
  link.packet_controller_use_time(at(0.0));
  ASSERT_EQ(socket->sent.size(), 1u);
  EXPECT_EQ(socket->sent[0].second, kServer);
  EXPECT_TRUE(link.client.outgoing().empty());
  EXPECT_EQ(link.flush_socket(), 0u);
}

TEST(NetLinkWriting, LogOffCountsWhatWasBuiltAndWhatWasWritten) {
  MemorySocket* socket = nullptr;
  NetLink link = memory_link(&socket);
  ASSERT_NO_FATAL_FAILURE(to_login_connecting(link.client));
  socket->blocked = true;
  const LogOffCount blocked = link.log_off_server();
  EXPECT_GT(blocked.built, 0u);
  EXPECT_EQ(blocked.written, 0u);
  EXPECT_TRUE(link.client.outgoing().empty());

  MemorySocket* open = nullptr;
  NetLink second = memory_link(&open);
  ASSERT_NO_FATAL_FAILURE(to_login_connecting(second.client));
  const LogOffCount count = second.log_off_server();
  EXPECT_GT(count.built, 0u);
  EXPECT_EQ(count.written, count.built);
  EXPECT_EQ(open->sent.size(), count.built);
}

// --- The 1999 login values --------------------------------------------------------------------

TEST(Kc1999Values, TheWorldNameIsTheHostWithItsPort) {
  client_config::Config config;
  config.host = "play.example.org";
  config.port = 9050;
  EXPECT_EQ(kc1999::world_name_1999(config), "play.example.org:9050");
  config.host = "play.example.org:9100";
  EXPECT_EQ(kc1999::world_name_1999(config), "play.example.org:9100");
}

TEST(Kc1999Values, EveryCloseMapsToItsCode) {
  using kc1999::Close;
  using K = Close::Kind;
  struct Case {
    Close close;
    NetErrorCode code;
  };
  const Case cases[] = {
      {Close::refused(transport::string_id(NetErrorCode::ServerFull), 0x23000007),
       NetErrorCode::ServerFull},
      {Close::refused(transport::string_id(NetErrorCode::SecondLogon), 0),
       NetErrorCode::SecondLogon},
      {Close::refused(transport::string_id(NetErrorCode::NetVersionMismatch), 0),
       NetErrorCode::NetVersionMismatch},
      {Close::refused(0x12345678, 0), NetErrorCode::AccountAuthenticationFailed},
      {Close::of(K::VersionMismatch), NetErrorCode::NetVersionMismatch},
      {Close::of(K::LoginTimedOut), NetErrorCode::ClientTimedOutServer},
      {Close::of(K::TimedOut), NetErrorCode::ClientTimedOutServer},
      {Close::of(K::ServerDisconnected), NetErrorCode::ServerClosedConnection},
      {Close::of(K::BadGrant), NetErrorCode::AbortedHandshake},
      {Close::of(K::NetError), NetErrorCode::Generic},
      {Close::of(K::LoggedOff), NetErrorCode::Generic},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kc1999::net_error(c.close), c.code) << primitives::to_form(c.close);
  }
}

dat::SharedDat classic(std::uint32_t iteration, std::uint32_t block) {
  dattest::RawDat dat(dattest::Era::Classic, block);
  dat.classic_iteration = iteration;
  auto file =
      dat::DatFile::from_storage("memory.dat", std::make_shared<dat::MemoryFile>(dat.finish()));
  EXPECT_TRUE(file) << file.error().message();
  return std::make_shared<const dat::DatFile>(std::move(*file));
}

TEST(Kc1999Values, ClassicContainersAnnounceTheirHeaderIteration) {
  auto store = dat::RetailDatStore::classic_of(classic(1234, 1024), classic(77, 256));
  ASSERT_TRUE(store) << store.error().message();
  EXPECT_EQ(kc1999::login_iterations(*store), (kc1999::LoginIterations{1234, 77}));
}

TEST(Kc1999Values, ModernContainersAnnounceTheLargestOfTheirList) {
  dattest::TempFolder folder;
  auto write = [&](const std::string& name, std::optional<dattest::Bytes> list,
                   std::uint32_t block) {
    dattest::RawDat dat(dattest::Era::Modern, block);
    if (list) {
      dat.add(0xFFFF0001, *list);
    }
    dat.finish();
    dat.save(folder / name);
  };
  write("client_portal.dat", dattest::iteration_record(2, {3, 8}), 1024);
  write("client_cell_1.dat", std::nullopt, 256);
  write("client_local_English.dat", std::nullopt, 1024);
  auto store = dat::RetailDatStore::open_dir(folder.path());
  ASSERT_TRUE(store) << store.error().message();
  // The portal's list holds 3 and 8; the cell has none and no header iteration.
  ASSERT_EQ(store->portal()->iteration_list(), (std::vector<std::int32_t>{3, 8}));
  EXPECT_EQ(kc1999::login_iterations(*store), (kc1999::LoginIterations{8, 0}));
}

TEST(Kc1999Values, AnEmptyStoreAnnouncesNothing) {
  auto store = dat::RetailDatStore::empty();
  ASSERT_TRUE(store);
  EXPECT_EQ(kc1999::login_iterations(*store), (kc1999::LoginIterations{0, 0}));
}

}  // namespace
}  // namespace ostrel::client_link
