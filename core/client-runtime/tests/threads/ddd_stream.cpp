// A bulk offer at the server's own address starts the stream's thread.

#include "exchange_run.hpp"

#include <gtest/gtest.h>

namespace ostrel::client_runtime {
namespace {

using testing::ExchangeRun;
using testing::logged;

TEST(DataExchangeStream, AnOfferAtTheServersAddressStartsTheStream) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  primitives::log::Capture capture;
  protocol::DddBulkOffer offer;
  // Nothing listens there: the stream's own thread finds that out, the start does not.
  offer.port = 1;
  offer.records = 3;
  offer.bytes = 4095;
  run.app->handle_ddd_event(client_net::ddd::BulkOffer{offer});

  ASSERT_TRUE(run.app->session.bulk_download.has_value());
  EXPECT_TRUE(logged(capture, "the patch comes as a stream from 127.0.0.1:1: 3 records, 3 kB"));
  EXPECT_FALSE(logged(capture, "the patch stream cannot be opened; it comes as 0xF7E2s"));
  EXPECT_TRUE(run.sent(protocol::DddBulkDecline::OPCODE).empty());
  // Ending the session closes the stream.
  run.app->end_session(run.shell);
  EXPECT_FALSE(run.app->session.bulk_download.has_value());
}

}  // namespace
}  // namespace ostrel::client_runtime
