#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/transport.hpp>

#include <gtest/gtest.h>

#include <unordered_set>

namespace ostrel::primitives {
namespace {

TEST(NetQueue, ReceivedIdsMapToTheNamedQueuesOrToOther) {
  struct Case {
    std::uint16_t id;
    NetQueue queue;
  };
  const Case cases[] = {
      {2, NetQueue::Control},     {3, NetQueue::Weenie},        {4, NetQueue::Logon},
      {5, NetQueue::ClientCache}, {9, NetQueue::UiQueue},       {10, NetQueue::WorldObjects},
      {1, NetQueue::other(1)},    {6, NetQueue::other(6)},      {7, NetQueue::other(7)},
      {8, NetQueue::other(8)},    {11, NetQueue::other(11)},    {0, NetQueue::other(0)},
      {12, NetQueue::other(0)},   {0x0106, NetQueue::other(0)}, {0xFFFF, NetQueue::other(0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetQueue::from_wire(c.id), c.queue) << c.id;
  }
}

TEST(NetQueue, SendIdsAreTheFixedIdsAndOtherOnlyFromOneToEleven) {
  EXPECT_EQ(NetQueue::Control.wire_id(), 2);
  EXPECT_EQ(NetQueue::Weenie.wire_id(), 3);
  EXPECT_EQ(NetQueue::Logon.wire_id(), 4);
  EXPECT_EQ(NetQueue::ClientCache.wire_id(), 5);
  EXPECT_EQ(NetQueue::UiQueue.wire_id(), 9);
  EXPECT_EQ(NetQueue::WorldObjects.wire_id(), 10);
  EXPECT_EQ(NetQueue::other(1).wire_id(), 1);
  EXPECT_EQ(NetQueue::other(6).wire_id(), 6);
  EXPECT_EQ(NetQueue::other(11).wire_id(), 11);
  EXPECT_EQ(NetQueue::other(0).wire_id(), std::nullopt);
  EXPECT_EQ(NetQueue::other(12).wire_id(), std::nullopt);
  EXPECT_EQ(NetQueue::other(255).wire_id(), std::nullopt);
}

TEST(NetQueue, IndexIsTheVariantOrderTheOpcodeTableStores) {
  const NetQueue named[] = {NetQueue::Control,     NetQueue::Weenie,  NetQueue::Logon,
                            NetQueue::ClientCache, NetQueue::UiQueue, NetQueue::WorldObjects};
  for (std::uint8_t i = 0; i < 6; ++i) {
    EXPECT_EQ(named[i].index(), i);
    EXPECT_EQ(NetQueue::from_index(i), named[i]);
  }
  EXPECT_EQ(NetQueue::other(7).index(), 6);
  EXPECT_EQ(NetQueue::from_index(6), std::nullopt);
  EXPECT_EQ(NetQueue::from_index(255), std::nullopt);
}

TEST(NetQueue, DiagnosticForms) {
  EXPECT_EQ(to_form(NetQueue::ClientCache), "ClientCache");
  EXPECT_EQ(to_form(NetQueue::other(7)), "Other(7)");
  EXPECT_EQ(to_form(NetQueue::other(0)), "Other(0)");
  EXPECT_EQ(to_form(NetQueue::WorldObjects), "WorldObjects");
  EXPECT_EQ(to_form(NetQueue::UiQueue), "UiQueue");
}

TEST(NetQueue, EqualityAndHashingAreByValue) {
  EXPECT_NE(NetQueue::other(6), NetQueue::other(7));
  EXPECT_NE(NetQueue::other(2), NetQueue::Control);
  std::unordered_set<NetQueue> set{NetQueue::Weenie, NetQueue::other(6)};
  EXPECT_TRUE(set.contains(NetQueue::from_wire(3)));
  EXPECT_TRUE(set.contains(NetQueue::from_wire(6)));
  EXPECT_FALSE(set.contains(NetQueue::from_wire(7)));
}

TEST(IncomingMessage, DiagnosticForm) {
  IncomingMessage message{{1, 2}, 77, 0xF7B0, NetQueue::UiQueue, 5};
  EXPECT_EQ(to_form(message),
            "IncomingMessage { body: [1, 2], stamp: 77, opcode: 63408, queue: UiQueue, "
            "fragment_word: 5 }");
}

TEST(MemoryTransport, PollsInDeliveryOrderAndKeepsWhatWasSent) {
  MemoryTransport link;
  EXPECT_EQ(link.poll(), std::nullopt);
  link.deliver(IncomingMessage{{1}, 0, 0xF658, NetQueue::Logon, 0});
  link.deliver(IncomingMessage{{2}, 0, 0xF7B0, NetQueue::UiQueue, 0});
  const auto first = link.poll();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->opcode, 0xF658U);
  const auto second = link.poll();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->opcode, 0xF7B0U);
  EXPECT_EQ(link.poll(), std::nullopt);

  const std::uint8_t bytes[] = {0xB1, 0xF7, 0, 0};
  link.send(NetQueue::Weenie, SendAs::GameAction, bytes);
  ASSERT_EQ(link.sent.size(), 1U);
  EXPECT_EQ(link.sent[0].queue, NetQueue::Weenie);
  EXPECT_EQ(link.sent[0].kind, SendAs::GameAction);
  EXPECT_EQ(link.sent[0].bytes, std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
}

}  // namespace
}  // namespace ostrel::primitives
