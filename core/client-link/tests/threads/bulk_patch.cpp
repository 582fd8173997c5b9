#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <ostrel/client-link/bulk_patch.hpp>
#include <ostrel/client-link/testing/patch_server.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/protocol/codecs.hpp>

// The patch stream against a TCP server on 127.0.0.1 that the tests script. No test waits
// for a real time-out but the one that is about a stall, and that one sets its own short.

namespace ostrel::client_link {
namespace {

using testing::append_end;
using testing::append_frame;
using testing::append_record;
using testing::Bytes;
using testing::PatchStreamServer;
using Ending = PatchStreamServer::Ending;

constexpr BulkToken kToken{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                           0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};

// The record header before the data: five words, the compression byte and two more words.
constexpr std::size_t kRecordHeader = 5 * 4 + 1 + 2 * 4;

protocol::DddData record_of(std::uint32_t id, std::size_t data_size) {
  protocol::DddData record;
  record.dat_file_type = 1;
  record.dat_file_id = 1;
  record.resource_type = 2;
  record.resource_id = id;
  record.iteration = 7;
  record.compressed = 0;
  record.version = 1;
  record.data_size = static_cast<std::uint32_t>(data_size);
  record.data.assign(data_size, static_cast<std::uint8_t>(id));
  return record;
}

std::unique_ptr<PatchStreamServer> serve(Bytes reply, Ending ending = Ending::Close) {
  auto server = PatchStreamServer::start(std::move(reply), ending);
  EXPECT_TRUE(server) << server.error();
  return server ? std::move(*server) : nullptr;
}

BulkDownload start(const PatchStreamServer& server, BulkSettings settings = {}) {
  auto download = BulkDownload::start(server.address(), kToken, settings);
  EXPECT_TRUE(download) << download.error().message();
  return std::move(*download);
}

// Takes records until the download is no longer running. Every stream here ends, by its end,
// a failure or a time-out, so the loop does too.
std::vector<protocol::DddData> drain(BulkDownload& download) {
  std::vector<protocol::DddData> records;
  while (download.state() == BulkDownload::State::Running) {
    if (auto record = download.next_record()) {
      records.push_back(std::move(*record));
    } else {
      std::this_thread::yield();
    }
  }
  return records;
}

template <class Done>
void until(Done done) {
  while (!done()) {
    std::this_thread::yield();
  }
}

TEST(BulkRequest, IsTheMagicTheVersionAndTheToken) {
  const auto request = bulk_request(kToken);
  ASSERT_EQ(request.size(), 24u);
  EXPECT_EQ(std::memcmp(request.data(), "VBLK", 4), 0);
  EXPECT_EQ(primitives::le::u32(request, 4), 1u);
  EXPECT_TRUE(std::equal(kToken.begin(), kToken.end(), request.begin() + 8));
}

TEST(BulkDownload, AStreamOfOnlyItsEndFinishesWithNothing) {
  Bytes reply;
  append_end(reply);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  BulkDownload download = start(*server);
  EXPECT_TRUE(drain(download).empty());
  EXPECT_EQ(download.state(), BulkDownload::State::Finished);
  EXPECT_EQ(download.progress().records, 0u);
  EXPECT_EQ(download.progress().bytes, 0u);
  EXPECT_FALSE(download.next_record());

  const auto served = server->finish();
  EXPECT_EQ(served.error, "");
  const auto expected = bulk_request(kToken);
  EXPECT_EQ(served.request, Bytes(expected.begin(), expected.end()));
}

TEST(BulkDownload, RecordsArriveInOrderAndAreCounted) {
  Bytes reply;
  for (std::uint32_t id = 1; id <= 5; ++id) {
    append_record(reply, record_of(id, 100 * id));
  }
  append_end(reply);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  BulkDownload download = start(*server);
  const auto records = drain(download);
  EXPECT_EQ(download.state(), BulkDownload::State::Finished) << download.failure();
  ASSERT_EQ(records.size(), 5u);
  for (std::uint32_t id = 1; id <= 5; ++id) {
    EXPECT_EQ(records[id - 1], record_of(id, 100 * id));
  }
  EXPECT_EQ(download.progress().records, 5u);
  EXPECT_EQ(download.progress().bytes, 1500u);
}

TEST(BulkDownload, TakesARecordOfExactlyTheLargestSize) {
  Bytes reply;
  append_record(reply, record_of(9, kMaxBulkRecord - kRecordHeader));
  append_end(reply);
  ASSERT_EQ(primitives::le::u32(reply, 0), kMaxBulkRecord);
  auto server = serve(std::move(reply));
  ASSERT_TRUE(server);
  BulkDownload download = start(*server);
  const auto records = drain(download);
  EXPECT_EQ(download.state(), BulkDownload::State::Finished) << download.failure();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].data.size(), kMaxBulkRecord - kRecordHeader);
}

TEST(BulkDownload, RefusesARecordOneByteLarger) {
  Bytes reply;
  primitives::le::append_u32(reply, kMaxBulkRecord + 1);
  auto server = serve(reply, Ending::AwaitClientClose);
  ASSERT_TRUE(server);
  BulkDownload download = start(*server);
  EXPECT_TRUE(drain(download).empty());
  EXPECT_EQ(download.state(), BulkDownload::State::Failed);
  EXPECT_EQ(download.failure(), "a record too large");
  EXPECT_TRUE(server->finish().client_closed);
}

TEST(BulkDownload, ARecordThatWillNotDecodeFailsWithTheCodecsText) {
  const Bytes body{1, 0, 0, 0, 2, 0, 0, 0, 3};
  const auto expected =
      protocol::read_body<protocol::DddData>(protocol::Reader(protocol::ByteView(body), 0));
  ASSERT_FALSE(expected);
  Bytes reply;
  append_record(reply, record_of(1, 10));
  append_frame(reply, body);
  append_end(reply);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  BulkDownload download = start(*server);
  EXPECT_EQ(drain(download).size(), 1u);
  EXPECT_EQ(download.state(), BulkDownload::State::Failed);
  EXPECT_EQ(download.failure(), expected.error().message());
}

TEST(BulkDownload, AStreamClosedInTheMiddleFails) {
  Bytes reply;
  append_record(reply, record_of(1, 10));
  // Half of the next frame.
  Bytes next;
  append_record(next, record_of(2, 10));
  reply.insert(reply.end(), next.begin(), next.begin() + 12);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  BulkDownload download = start(*server);
  EXPECT_EQ(drain(download).size(), 1u);
  EXPECT_EQ(download.state(), BulkDownload::State::Failed);
  EXPECT_EQ(download.failure(), "the stream closed before its end");
}

TEST(BulkDownload, AStallEndsAtTheReadTimeOut) {
  Bytes reply;
  append_record(reply, record_of(1, 10));
  auto server = serve(reply, Ending::AwaitClientClose);
  ASSERT_TRUE(server);
  BulkSettings settings;
  settings.read_timeout = std::chrono::milliseconds(20);
  BulkDownload download = start(*server, settings);
  EXPECT_EQ(drain(download).size(), 1u);
  EXPECT_EQ(download.state(), BulkDownload::State::Failed);
  EXPECT_EQ(download.failure(), std::strerror(ETIMEDOUT));
  EXPECT_TRUE(server->finish().client_closed);
}

TEST(BulkDownload, ARefusedConnectionFailsWithTheSystemsText) {
  // A port that was just free: nothing listens there.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(probe, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(0x7F000001);
  socklen_t length = sizeof at;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length), 0);
  ::close(probe);
  auto download =
      BulkDownload::start(transport::SocketAddress::v4(0x7F000001, ntohs(at.sin_port)), kToken);
  ASSERT_TRUE(download);
  EXPECT_TRUE(drain(*download).empty());
  EXPECT_EQ(download->state(), BulkDownload::State::Failed);
  EXPECT_EQ(download->failure(), std::strerror(ECONNREFUSED));
}

TEST(BulkDownload, ASlowReaderHoldsTheThreadBackAtTheByteBound) {
  constexpr std::uint32_t kRecords = 10;
  constexpr std::size_t kBody = 1000;
  Bytes reply;
  for (std::uint32_t id = 1; id <= kRecords; ++id) {
    append_record(reply, record_of(id, kBody - kRecordHeader));
  }
  append_end(reply);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  BulkSettings settings;
  settings.channel_bytes = 3 * kBody;  // three records fit; the fourth waits
  BulkDownload download = start(*server, settings);

  // Nothing is read until the thread waits for room.
  until([&] { return download.backlog().thread_waiting; });
  EXPECT_EQ(download.backlog(), (BulkBacklog{3, 3 * kBody, true}));

  std::vector<protocol::DddData> records;
  while (download.state() == BulkDownload::State::Running) {
    EXPECT_LE(download.backlog().bytes, settings.channel_bytes);
    if (auto record = download.next_record()) {
      records.push_back(std::move(*record));
    } else {
      std::this_thread::yield();
    }
  }
  EXPECT_EQ(download.state(), BulkDownload::State::Finished) << download.failure();
  ASSERT_EQ(records.size(), kRecords);
  for (std::uint32_t id = 1; id <= kRecords; ++id) {
    EXPECT_EQ(records[id - 1].resource_id, id);
  }
}

TEST(BulkDownload, ALoneRecordLargerThanTheByteBoundStillPasses) {
  Bytes reply;
  append_record(reply, record_of(1, 500));
  append_record(reply, record_of(2, 500));
  append_end(reply);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  BulkSettings settings;
  settings.channel_bytes = 100;
  BulkDownload download = start(*server, settings);
  const auto records = drain(download);
  EXPECT_EQ(download.state(), BulkDownload::State::Finished) << download.failure();
  EXPECT_EQ(records.size(), 2u);
}

TEST(BulkDownload, TheCountBoundHoldsTheThreadBackToo) {
  Bytes reply;
  for (std::uint32_t id = 1; id <= 4; ++id) {
    append_record(reply, record_of(id, 1));
  }
  append_end(reply);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  BulkSettings settings;
  settings.channel_records = 2;
  BulkDownload download = start(*server, settings);
  until([&] { return download.backlog().thread_waiting; });
  EXPECT_EQ(download.backlog().records, 2u);
  EXPECT_EQ(drain(download).size(), 4u);
  EXPECT_EQ(download.state(), BulkDownload::State::Finished) << download.failure();
}

TEST(BulkDownload, DroppingTheDownloadStopsTheThread) {
  Bytes reply;
  append_record(reply, record_of(1, 10));
  auto server = serve(reply, Ending::AwaitClientClose);
  ASSERT_TRUE(server);
  {
    BulkDownload download = start(*server);
    std::optional<protocol::DddData> first;
    until([&] { return (first = download.next_record()).has_value(); });
    EXPECT_EQ(first->resource_id, 1u);
    // The thread now waits on the socket for a record that does not come.
  }
  const auto served = server->finish();
  EXPECT_TRUE(served.client_closed);
  EXPECT_EQ(served.error, "");
}

TEST(BulkDownload, DroppingTheDownloadFreesAThreadWaitingForRoom) {
  Bytes reply;
  for (std::uint32_t id = 1; id <= 4; ++id) {
    append_record(reply, record_of(id, 1));
  }
  auto server = serve(reply, Ending::AwaitClientClose);
  ASSERT_TRUE(server);
  {
    BulkSettings settings;
    settings.channel_records = 1;
    BulkDownload download = start(*server, settings);
    until([&] { return download.backlog().thread_waiting; });
  }
  EXPECT_TRUE(server->finish().client_closed);
}

TEST(BulkDownload, ProgressTimesTheDownloadOnItsClock) {
  Bytes reply;
  append_end(reply);
  auto server = serve(reply);
  ASSERT_TRUE(server);
  auto ticks = std::make_shared<std::chrono::nanoseconds>(std::chrono::seconds(5));
  WorkClock clock([ticks] { return *ticks; });
  auto download = BulkDownload::start(server->address(), kToken, {}, clock);
  ASSERT_TRUE(download);
  *ticks += std::chrono::milliseconds(1500);
  EXPECT_DOUBLE_EQ(download->progress().seconds, 1.5);
  drain(*download);
}

}  // namespace
}  // namespace ostrel::client_link
