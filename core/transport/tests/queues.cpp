#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <ostrel/transport/link_status.hpp>
#include <ostrel/transport/queues.hpp>

namespace ostrel::transport {
namespace {

using primitives::LocalTime;
using primitives::NetQueue;

CompletedBlob blob(std::uint16_t queue, std::vector<std::uint8_t> payload, std::uint64_t id = 1) {
  return CompletedBlob{std::move(payload), id, queue, 0x0B};
}

TEST(NetQueues, RetailRegistrationKeepsOnlyPolledQueues) {
  auto q = NetQueues::with_registrations(ReceiveQueues::retail());
  EXPECT_EQ(q.poll_order(), (std::vector<std::uint16_t>{4, 5, 10, 9}));
  struct Case {
    std::uint16_t queue;
    bool kept;
  };
  for (const auto& c : std::vector<Case>{{0, false},
                                         {1, false},
                                         {2, false},  // registered, never polled
                                         {3, false},
                                         {4, true},
                                         {5, true},
                                         {8, false},
                                         {9, true},
                                         {10, true},
                                         {11, false},
                                         {12, false},
                                         {0xFFFF, false}}) {
    EXPECT_EQ(q.add_received_blob(blob(c.queue, {1, 2, 3, 4})), c.kept) << c.queue;
  }
  EXPECT_EQ(q.refused(), 8u);
  EXPECT_EQ(q.waiting(), 4u);
}

TEST(NetQueues, PollVisitsQueuesInOrderAndSkipsShortBlobs) {
  auto q = NetQueues::with_registrations(ReceiveQueues::retail());
  q.add_received_blob(blob(9, {0xB0, 0xF7, 0, 0, 1}, 1));
  q.add_received_blob(blob(10, {0x45, 0xF7, 0, 0}, 2));
  q.add_received_blob(blob(4, {1, 2, 3}, 3));  // too short for an opcode
  q.add_received_blob(blob(4, {0x58, 0xF6, 0, 0, 9, 8}, 4));
  q.add_received_blob(blob(10, {0x48, 0xF7, 0, 0}, 5));

  auto m = q.poll_message();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->opcode, 0xF658u);
  EXPECT_EQ(m->body, (std::vector<std::uint8_t>{9, 8}));
  EXPECT_EQ(m->queue, NetQueue::Logon);
  EXPECT_EQ(m->stamp, 4u);
  EXPECT_EQ(m->fragment_word, 0x0B);
  std::vector<std::uint32_t> opcodes;
  while (auto next = q.poll_message()) {
    opcodes.push_back(next->opcode);
  }
  EXPECT_EQ(opcodes, (std::vector<std::uint32_t>{0xF745, 0xF748, 0xF7B0}));
  EXPECT_FALSE(q.next_blob());
}

TEST(LinkStatusAverages, WindowsKeepTheirLastValues) {
  LinkStatusAverages stats;
  const std::vector<float> pings = {0.1f, 0.25f, 0.3f, 0.05f, 0.7f};
  for (float p : pings) {
    stats.on_ping_response(p);
  }
  EXPECT_EQ(stats.ping.held(), 4u);
  EXPECT_EQ(stats.ping.count(), 5u);
  double held_sum = 0;
  std::vector<float> held;
  stats.ping.for_each([&](float v) {
    held_sum += v;
    held.push_back(v);
  });
  EXPECT_EQ(held, (std::vector<float>{0.25f, 0.3f, 0.05f, 0.7f}));  // the fifth replaced the first
  EXPECT_DOUBLE_EQ(stats.ping.sum(), held_sum);

  LinkSnapshot s;
  s.bytes_sent = 100;
  s.bytes_received = 2000;
  s.packets_received = 7;
  stats.add_snapshot(s, LocalTime{10.0});
  EXPECT_EQ(stats.snapshot_interval.sum(), 1.0);  // the first snapshot counts as one second
  s.bytes_sent = 300;
  stats.add_snapshot(s, LocalTime{12.5});
  EXPECT_EQ(stats.snapshot_interval.sum(), 3.5);
  s.bytes_sent = 50;
  stats.add_snapshot(s, LocalTime{12.5});  // no time passed: counted as one second
  EXPECT_EQ(stats.snapshot_interval.sum(), 3.5);
  EXPECT_EQ(stats.bytes_sent.sum(), 350u);
  EXPECT_EQ(stats.packets_received.sum(), 21u);
  EXPECT_EQ(stats.last_snapshot().bytes_sent, 50u);
  EXPECT_EQ(stats.last_snapshot_time().value, 12.5);

  for (int i = 0; i < 45; ++i) {
    s.resend_requests = static_cast<std::uint16_t>(i);
    stats.add_snapshot(s, LocalTime{20.0 + i});
  }
  EXPECT_EQ(stats.resend_requests.held(), 40u);
  EXPECT_EQ(stats.resend_requests.sum(), static_cast<std::uint64_t>((5 + 44) * 40 / 2));
}

}  // namespace
}  // namespace ostrel::transport
