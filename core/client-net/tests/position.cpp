#include <gtest/gtest.h>

#include <ostrel/client-net/position.hpp>

#include "session_fixture.hpp"

namespace ostrel::client_net {
namespace {

using testing::TestSession;

BodyMotion standing() {
  BodyMotion body;
  body.position.cell = primitives::CellId{0xA9B40022};
  body.position.frame.origin = {10.0F, 20.0F, 30.0F};
  body.position_valid = true;
  body.contact = true;
  return body;
}

std::vector<std::uint32_t> action_types(const TestSession& session) {
  std::vector<std::uint32_t> out;
  for (const auto& s : session.transport().sent) {
    out.push_back(testing::u32_at(s.bytes, 8));
  }
  return out;
}

struct Reporting : ::testing::Test {
  Reporting() : session(testing::FakeTransport{}) { reporter.enabled = true; }
  TestSession session;
  PositionReporter reporter;
};

TEST_F(Reporting, StandingStillReportsOnceAndThenNothing) {
  BodyMotion body = standing();
  for (double t = 0; t < 5.0; t += 0.25) {
    reporter.use_time(body, session, ServerTime{t});
  }
  // The first motion, and the first position (the cell differs from the reset one).
  EXPECT_EQ(action_types(session), (std::vector<std::uint32_t>{0xF61C, 0xF753}));
  EXPECT_EQ(reporter.positions_sent, 1u);
  EXPECT_EQ(reporter.movements_sent, 1u);
}

TEST_F(Reporting, MovingInsideTheCellWaitsForTheInterval) {
  BodyMotion body = standing();
  reporter.use_time(body, session, ServerTime{0.0});
  body.position.frame.origin.x += 1.0F;
  reporter.use_time(body, session, ServerTime{0.5});
  reporter.use_time(body, session, ServerTime{1.0});
  EXPECT_EQ(reporter.positions_sent, 1u);
  reporter.use_time(body, session, ServerTime{1.01});
  EXPECT_EQ(reporter.positions_sent, 2u);
  // A change just under the tolerance is no change.
  body.position.frame.origin.x += 1.9e-4F;
  reporter.use_time(body, session, ServerTime{5.0});
  EXPECT_EQ(reporter.positions_sent, 2u);
}

TEST_F(Reporting, CrossingACellReportsAtOnce) {
  BodyMotion body = standing();
  reporter.use_time(body, session, ServerTime{0.0});
  body.position.cell = primitives::CellId{0xA9B40023};
  reporter.use_time(body, session, ServerTime{0.1});
  EXPECT_EQ(reporter.positions_sent, 2u);
  // The report carries the position and contact 1 after the motion report's sequence.
  const auto& last = session.transport().sent.back().bytes;
  EXPECT_EQ(testing::u32_at(last, 4), 3u);
  EXPECT_EQ(testing::u32_at(last, 12), 0xA9B40023u);
}

TEST_F(Reporting, InTheAirADueReportIsSkippedAndFollowsOnLanding) {
  BodyMotion body = standing();
  body.contact = false;
  reporter.use_time(body, session, ServerTime{0.0});
  EXPECT_EQ(reporter.positions_skipped, 1u);
  EXPECT_EQ(reporter.positions_sent, 0u);
  body.contact = true;
  reporter.use_time(body, session, ServerTime{0.1});
  EXPECT_EQ(reporter.positions_sent, 1u);
}

TEST_F(Reporting, LevelOneReportsMotionOnlyAndRebaselineSendsNothing) {
  reporter.level = 1;
  BodyMotion body = standing();
  reporter.use_time(body, session, ServerTime{0.0});
  body.raw_motion_state.forward_command = 0x45000005;
  reporter.use_time(body, session, ServerTime{3.0});
  EXPECT_EQ(action_types(session), (std::vector<std::uint32_t>{0xF61C, 0xF61C}));
  body.raw_motion_state.forward_speed = 1.5F;
  reporter.rebaseline_motion(body.raw_motion_state);
  reporter.use_time(body, session, ServerTime{4.0});
  EXPECT_EQ(session.transport().sent.size(), 2u);
}

TEST_F(Reporting, AMovementReportRestartsThePositionInterval) {
  BodyMotion body = standing();
  reporter.use_time(body, session, ServerTime{0.0});
  body.position.frame.origin.y += 2.0F;
  body.raw_motion_state.turn_command = 0x6500000D;
  reporter.use_time(body, session,
                    ServerTime{0.9});  // motion changed: sent, restarting the interval
  reporter.use_time(body, session, ServerTime{1.5});
  EXPECT_EQ(reporter.positions_sent, 1u);
  reporter.use_time(body, session, ServerTime{1.95});
  EXPECT_EQ(reporter.positions_sent, 2u);
}

TEST_F(Reporting, RefusedReportsCountAsFailuresNotAsSent) {
  session.transport().refuse = true;
  reporter.use_time(standing(), session, ServerTime{0.0});
  EXPECT_EQ(reporter.send_failures, 2u);
  EXPECT_EQ(reporter.movements_sent, 0u);
  EXPECT_EQ(reporter.positions_sent, 0u);
  EXPECT_EQ(session.action_sequence(), 0u);
}

TEST_F(Reporting, DisabledReportsNothing) {
  reporter.enabled = false;
  reporter.use_time(standing(), session, ServerTime{0.0});
  EXPECT_TRUE(session.transport().sent.empty());
}

}  // namespace
}  // namespace ostrel::client_net
