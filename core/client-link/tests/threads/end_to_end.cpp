#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <ostrel/client-link/bulk_patch.hpp>
#include <ostrel/client-link/net.hpp>
#include <ostrel/client-link/requests.hpp>
#include <ostrel/client-link/testing/patch_server.hpp>
#include <ostrel/client-link/testing/requests.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/client-net/phases.hpp>
#include <ostrel/client-net/runtime.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/opcodes.hpp>
#include <ostrel/transport/header.hpp>

// The whole road of a session over the link: sign in to the test world over a real socket,
// reach the character list through the session, enter the world, send one request of every
// kind as its message, take a thousand data patches over the patch stream, and log off.

namespace ostrel::client_link {
namespace {

using client_net::SessionState;
using testing::ClientMessage;
using testing::TestWorld;
namespace flag = transport::flag;

constexpr int kArrivalMs = 2000;
const ObjectId kHero{0x50000001};

std::uint16_t wire_queue(std::optional<NetQueue> queue) {
  return queue ? queue->wire_id().value_or(0) : 0;
}

// The client as the runtime frame drives it: the link's network phase, the session's
// phases over a recording runtime, the link's packets phase.
class Client {
 public:
  explicit Client(NetLink link) : link(std::move(link)) {}

  void frame(double now) {
    link.receive_use_time(LocalTime{now}, ServerTime{now}, [now] { return LocalTime{now}; });
    LinkSession& session = link.client.session();
    client_net::settle_objects(session, runtime);
    client_net::run_ui_phase(session, runtime, ServerTime{now});
    client_net::run_login_events_phase(session, runtime);
    client_net::run_asset_cache_phase(session, runtime);
    client_net::run_world_phase(session, runtime, ServerTime{now});
    link.packet_controller_use_time(LocalTime{now});
  }

  // A frame for which something is on its way.
  bool frame_after_arrival(double now) {
    const auto* socket = dynamic_cast<const transport::NetSocket*>(link.socket.get());
    pollfd fd{socket->native_handle(), POLLIN, 0};
    if (::poll(&fd, 1, kArrivalMs) != 1) {
      return false;
    }
    frame(now);
    return true;
  }

  NetLink link;
  client_net::RecordingRuntime runtime;
};

// The messages a list of requests leaves as, by queue, in order.
std::map<std::uint16_t, std::vector<transport::Bytes>> expected_messages(
    const std::vector<client_model::Request>& requests) {
  std::map<std::uint16_t, std::vector<transport::Bytes>> out;
  std::uint32_t sequence = 0;
  for (const auto& request : requests) {
    const protocol::OpcodeInfo* info = protocol::opcode_info(request.opcode());
    transport::Bytes bytes;
    if (info->send_queue == std::optional(NetQueue::Weenie)) {
      primitives::le::append_u32(bytes, 0xF7B1);
      primitives::le::append_u32(bytes, ++sequence);
    }
    primitives::le::append_u32(bytes, request.opcode());
    const auto body = request.write_body();
    bytes.insert(bytes.end(), body->begin(), body->end());
    out[wire_queue(info->send_queue)].push_back(std::move(bytes));
  }
  return out;
}

protocol::DddData patch(std::uint32_t id) {
  protocol::DddData record;
  record.dat_file_type = 1;
  record.dat_file_id = 1;
  record.resource_type = 6;
  record.resource_id = 0x06000000 + id;
  record.iteration = 2;
  record.version = 1;
  record.data.assign(64 + id % 32, static_cast<std::uint8_t>(id));
  record.data_size = static_cast<std::uint32_t>(record.data.size());
  return record;
}

TEST(LinkEndToEnd, SignsInReachesTheCharactersSendsEveryRequestTakesThePatchesAndLogsOff) {
  auto opened = TestWorld::open();
  ASSERT_TRUE(opened) << opened.error();
  TestWorld& world = *opened;
  auto made = NetLink::connect("127.0.0.1", world.address().port, 0, "Tester", "hunter2", 1);
  ASSERT_TRUE(made) << made.error().message();
  Client client(std::move(*made));
  client.link.client.set_logon_version("1802");
  double now = 0.0;

  // The sign-in: the login, the connect request, the acknowledgement on the port above, the
  // world's first datagram on the connection.
  client.frame(now);
  auto login = world.wait_for_login(LocalTime{now}, kArrivalMs);
  ASSERT_TRUE(login) << login.error();
  EXPECT_EQ(login->account, "tester");
  ASSERT_TRUE(world.send_connect_request());
  now = 0.05;
  ASSERT_TRUE(client.frame_after_arrival(now));
  ASSERT_TRUE(world.wait_for_acknowledgement(LocalTime{now}, kArrivalMs));
  world.send_section(flag::TimeSync, transport::Bytes(8, 0));
  ASSERT_TRUE(world.flush(LocalTime{now}));
  now = 0.1;
  ASSERT_TRUE(client.frame_after_arrival(now));
  ASSERT_EQ(client.link.client.status(), LinkStatus::of(LinkStatus::Kind::Connected));
  EXPECT_TRUE(client.link.client.take_just_connected());

  // The character list.
  protocol::LoginCharacterSet characters;
  characters.characters = {{kHero, "Ann", 0}};
  characters.num_allowed_characters = 5;
  characters.account = "tester";
  ASSERT_TRUE(world.queue_character_screen(characters, "Morningthaw"));
  ASSERT_TRUE(world.flush(LocalTime{now}));
  now = 0.2;
  ASSERT_TRUE(client.frame_after_arrival(now));
  const LinkSession& session = client.link.client.session();
  EXPECT_EQ(session.flow().state, SessionState::of(SessionState::Kind::CharacterSelect));
  EXPECT_EQ(session.world_name(), "Morningthaw");
  const auto listed = std::find_if(
      client.runtime.applied.begin(), client.runtime.applied.end(),
      [](const auto& e) { return std::holds_alternative<client_net::event::CharacterSet>(e); });
  ASSERT_NE(listed, client.runtime.applied.end());
  EXPECT_EQ(*std::get<client_net::event::CharacterSet>(*listed).set, characters);
  ASSERT_GT(world.receive(LocalTime{now}, kArrivalMs), 0u);
  world.take_messages();

  // Into the world.
  client.link.client.enter_world(kHero, "tester");
  now = 0.3;
  client.frame(now);
  world.receive(LocalTime{now}, kArrivalMs);
  auto sent = world.take_messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].opcode(), 0xF7C8u);
  ASSERT_TRUE(world.queue_server_ready());
  ASSERT_TRUE(world.flush(LocalTime{now}));
  now = 0.35;
  ASSERT_TRUE(client.frame_after_arrival(now));
  world.receive(LocalTime{now}, kArrivalMs);
  sent = world.take_messages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].opcode(), 0xF657u);
  EXPECT_TRUE(client.link.client.net().in_world());

  // One request of every kind, each as its message.
  const std::vector<client_model::Request> requests = testing::one_request_of_each_kind();
  for (const auto& request : requests) {
    ASSERT_TRUE(send_request(client.link.client.session(), request))
        << primitives::to_form(request);
  }
  std::vector<ClientMessage> arrived;
  for (int i = 0; i < 400 && arrived.size() < requests.size(); ++i) {
    now += 0.05;
    client.frame(now);
    world.receive(LocalTime{now}, 0);
    for (auto& m : world.take_messages()) {
      arrived.push_back(std::move(m));
    }
    ASSERT_TRUE(world.flush(LocalTime{now}));
  }
  std::map<std::uint16_t, std::vector<transport::Bytes>> got;
  for (auto& m : arrived) {
    got[m.queue].push_back(std::move(m.payload));
  }
  const auto expected = expected_messages(requests);
  EXPECT_EQ(got.size(), expected.size());
  // The packet layer fills each datagram with what fits, so a queue's messages may arrive
  // in another order than they were sent; each game action carries its own number.
  // Byte by byte: g++ 12 at -O3 sees the vectors' own ordering as a memcmp of unbounded
  // length and refuses to build it.
  const auto byte_order = [](const transport::Bytes& a, const transport::Bytes& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
      if (a[i] != b[i]) {
        return a[i] < b[i];
      }
    }
    return a.size() < b.size();
  };
  for (auto [queue, messages] : expected) {
    auto& had = got[queue];
    std::sort(had.begin(), had.end(), byte_order);
    std::sort(messages.begin(), messages.end(), byte_order);
    EXPECT_EQ(had, messages) << "queue " << queue;
  }
  EXPECT_EQ(expected.at(testing::queue::kWeenie).size(), 147u);
  EXPECT_EQ(world.refused(), 0u);

  // The patch stream: the world offers it, the client takes a thousand records from it.
  testing::Bytes stream;
  for (std::uint32_t id = 0; id < 1000; ++id) {
    testing::append_record(stream, patch(id));
  }
  testing::append_end(stream);
  auto patches = testing::PatchStreamServer::start(stream);
  ASSERT_TRUE(patches) << patches.error();
  protocol::DddBulkOffer offer;
  offer.port = (*patches)->address().port;
  offer.token = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  offer.records = 1000;
  ASSERT_TRUE(world.queue_bulk_offer(offer));
  ASSERT_TRUE(world.flush(LocalTime{now}));
  now += 0.05;
  const std::size_t before = client.runtime.applied.size();
  ASSERT_TRUE(client.frame_after_arrival(now));
  std::optional<protocol::DddBulkOffer> offered;
  for (std::size_t i = before; i < client.runtime.applied.size(); ++i) {
    if (const auto* ddd = std::get_if<client_net::event::Ddd>(&client.runtime.applied[i])) {
      if (const auto* bulk = std::get_if<client_net::ddd::BulkOffer>(&ddd->event)) {
        offered = bulk->message;
      }
    }
  }
  ASSERT_TRUE(offered);
  auto download = BulkDownload::start(SocketAddress::v4(client.link.client.server().v4_value(),
                                                        static_cast<std::uint16_t>(offered->port)),
                                      offered->token);
  ASSERT_TRUE(download) << download.error().message();
  std::vector<protocol::DddData> records;
  while (download->state() == BulkDownload::State::Running) {
    if (auto record = download->next_record()) {
      records.push_back(std::move(*record));
    } else {
      std::this_thread::yield();
    }
  }
  EXPECT_EQ(download->state(), BulkDownload::State::Finished) << download->failure();
  ASSERT_EQ(records.size(), 1000u);
  for (std::uint32_t id = 0; id < 1000; ++id) {
    EXPECT_EQ(records[id], patch(id)) << id;
  }
  EXPECT_EQ(download->progress().records, 1000u);
  const auto served = (*patches)->finish();
  const auto request = bulk_request(offer.token);
  EXPECT_EQ(served.request, testing::Bytes(request.begin(), request.end()));

  // The goodbye.
  world.take_connection_packets();
  const LogOffCount count = client.link.log_off_server();
  EXPECT_GT(count.built, 0u);
  EXPECT_EQ(count.written, count.built);
  ASSERT_GT(world.receive(LocalTime{now}, kArrivalMs), 0u);
  const auto goodbyes = world.take_connection_packets();
  EXPECT_TRUE(std::any_of(goodbyes.begin(), goodbyes.end(),
                          [](const auto& p) { return p.header.has(flag::Disconnect); }));
}

}  // namespace
}  // namespace ostrel::client_link
