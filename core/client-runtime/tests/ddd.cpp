// The App's side of a world's data exchange, in process: a session over a real socket on
// 127.0.0.1 whose sent messages are captured, data folders and an overlay folder the tests
// write, and the data-download events handed in as the login handling hands them.

#include "exchange_run.hpp"

#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/data-sets/slots.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/protocol/codecs.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace ostrel::client_runtime {
namespace {

using client_contract::DddEventKind;
using dattest::Era;
using testing::body_of;
using testing::DataFolder;
using testing::ExchangeRun;
using testing::lines_starting;
using testing::logged;
using testing::Seams;
using testing::test_config;

constexpr std::uint32_t kPicture = 0x06000005;

std::vector<DddEventKind> kinds(const std::vector<client_contract::DddEvent>& events) {
  std::vector<DddEventKind> out;
  for (const auto& event : events) {
    out.push_back(event.kind);
  }
  return out;
}

protocol::DddData picture_record(std::vector<std::uint8_t> contents) {
  const data_sets::WireSlot wire = data_sets::wire_of(data_sets::Slot::Portal);
  protocol::DddData data;
  data.dat_file_type = wire.dat_file_type;
  data.dat_file_id = wire.dat_file_id;
  data.resource_id = kPicture;
  data.iteration = 7;
  data.version = 1;
  data.data = std::move(contents);
  data.data_size = static_cast<std::uint32_t>(data.data.size() + 4);
  return data;
}

protocol::DddBeginDdd begin_with(std::vector<std::uint32_t> downloads) {
  const data_sets::WireSlot wire = data_sets::wire_of(data_sets::Slot::Portal);
  return {1000, {{wire.dat_file_type, wire.dat_file_id, 7, std::move(downloads), {}}}};
}

TEST(DataExchange, TheInterrogationAnswerAsksForTheStreamOnlyWhenTheSwitchIsOn) {
  for (const bool bulk : {true, false}) {
    SCOPED_TRACE(bulk);
    ExchangeRun run(bulk);
    ASSERT_TRUE(run.app && run.app->session.link);
    ASSERT_TRUE(run.app->session.ddd_patcher->target().has_value());
    primitives::log::Capture capture;
    run.interrogate();

    const auto answers = run.sent(protocol::DddInterrogationResponse::OPCODE);
    ASSERT_EQ(answers.size(), 1U);
    const auto answer =
        protocol::read_body<protocol::DddInterrogationResponse>(body_of(answers[0]));
    ASSERT_TRUE(answer.has_value())
        << primitives::to_form(answer.error()) << " " << answers[0].size();
    EXPECT_EQ((answer->flags & 0x8U) != 0, bulk);
    EXPECT_EQ(run.app->session.patch_phase, 1);
    EXPECT_EQ(kinds(run.app->session.ddd_events),
              std::vector<DddEventKind>{DddEventKind::InterrogationAnswered});
    const std::size_t lists = answer->iters_with_keys.size() + answer->iters_without_keys.size();
    EXPECT_EQ(lines_starting(capture,
                             fmt::format("0xF7E6 answering with {} iteration list(s): [(", lists)),
              1U);
    EXPECT_EQ(lines_starting(capture, "DDD Interrogation("), 1U);
    // Without the bit of value 4 there is no high-resolution grant.
    EXPECT_EQ(lines_starting(capture, "0xF7E5 product id"), 0U);
  }
}

TEST(DataExchange, TheProductIdsBitOfValueFourGrantsTheHighResolutionFile) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  primitives::log::Capture capture;
  run.interrogate(0x6);
  EXPECT_TRUE(logged(capture, "0xF7E5 product id 0x6 grants client_highres.dat: no such file"));
}

TEST(DataExchange, AnOfferedPortPastTheLastIsDeclinedWithoutConnecting) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  run.interrogate();
  run.app->handle_ddd_event(client_net::ddd::Begin{begin_with({kPicture})});
  (void)run.sent(0);
  primitives::log::Capture capture;

  protocol::DddBulkOffer offer;
  offer.port = 70000;
  offer.records = 1;
  offer.bytes = 4096;
  run.app->handle_ddd_event(client_net::ddd::BulkOffer{offer});

  EXPECT_FALSE(run.app->session.bulk_download.has_value());
  EXPECT_TRUE(logged(capture, "the patch stream cannot be opened; it comes as 0xF7E2s"));
  const auto declines = run.sent(protocol::DddBulkDecline::OPCODE);
  ASSERT_EQ(declines.size(), 1U);
  const auto decline = protocol::read_body<protocol::DddBulkDecline>(body_of(declines[0]));
  ASSERT_TRUE(decline.has_value()) << primitives::to_form(decline.error());
  // The decline names the record still pending.
  ASSERT_EQ(decline->pending.size(), 1U);
  EXPECT_EQ(decline->pending[0].id, kPicture);
}

TEST(DataExchange, RecordsIntoTheOverlayReopenTheStoreOverThem) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  const std::vector<std::uint8_t> contents(64, 0x5A);
  ASSERT_FALSE(run.app->store->exists(primitives::DataId{kPicture}));
  const std::uint64_t generation = run.app->store_generation;

  run.interrogate();
  run.app->handle_ddd_event(client_net::ddd::Begin{begin_with({kPicture})});
  EXPECT_EQ(run.app->session.patch_phase, 3);
  primitives::log::Capture capture;
  run.app->handle_ddd_event(client_net::ddd::Data{picture_record(contents)});
  // Every expected record is in: the client ends the patch.
  EXPECT_EQ(run.sent(protocol::DddEndDdd::OPCODE).size(), 1U);
  EXPECT_EQ(lines_starting(capture, "DDD applied "), 1U);
  run.app->handle_ddd_event(client_net::ddd::End{});
  EXPECT_TRUE(run.app->session.data_exchange_finished);
  EXPECT_EQ(run.app->session.patch_phase, 4);
  ASSERT_TRUE(run.app->session.pending_logon_record.has_value());
  // The store changes only in the after-steps.
  EXPECT_EQ(run.app->store_generation, generation);

  EXPECT_FALSE(run.app->finish_ddd_exchange());
  EXPECT_FALSE(run.app->session.pending_logon_record.has_value());
  EXPECT_EQ(run.app->store_generation, generation + 1);
  const auto read = run.app->store->read(primitives::DataId{kPicture});
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::vector<std::uint8_t>(read->begin(), read->end()), contents);
  EXPECT_TRUE(logged(capture,
                     "DDD finished -- 1 applied, 0 refused, 0 stale, 0 still pending, "
                     "1 file(s) changed"));
  EXPECT_TRUE(logged(capture, "DDD reopened the dat files; client_portal.dat changed"));

  std::vector<client_contract::DddEvent> expected = {
      {DddEventKind::InterrogationAnswered, 0},
      {DddEventKind::PatchBegun, 1000},
      {DddEventKind::RecordApplied, contents.size()},
      {DddEventKind::ExchangeEnded, 0},
  };
  EXPECT_EQ(run.app->session.ddd_events, expected);
}

TEST(DataExchange, AnEndWithoutChangedFilesReopensNothing) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  const SharedStore before = run.app->store;
  run.interrogate();
  run.app->handle_ddd_event(client_net::ddd::PatchtimePending{});
  run.app->handle_ddd_event(client_net::ddd::End{});
  primitives::log::Capture capture;
  EXPECT_FALSE(run.app->finish_ddd_exchange());
  EXPECT_EQ(run.app->store, before);
  EXPECT_TRUE(logged(capture,
                     "DDD finished -- 0 applied, 0 refused, 0 stale, 0 still pending, "
                     "0 file(s) changed"));
  EXPECT_EQ(lines_starting(capture, "DDD reopened"), 0U);
  EXPECT_EQ(
      kinds(run.app->session.ddd_events),
      (std::vector<DddEventKind>{DddEventKind::InterrogationAnswered,
                                 DddEventKind::PatchTimePending, DddEventKind::ExchangeEnded}));
}

TEST(DataExchange, AManifestOfTheFolderAlreadyLaidAdoptsNothing) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  run.interrogate();
  const SharedStore before = run.app->store;
  primitives::log::Capture capture;
  protocol::DddOverlayManifest manifest;
  manifest.world_key = "alpha";
  run.app->handle_ddd_event(client_net::ddd::OverlayManifest{manifest});
  EXPECT_FALSE(run.app->session.ddd_patcher->refusal().has_value());
  EXPECT_EQ(run.app->store, before);
  EXPECT_FALSE(run.app->session.tables_reload_due);
  EXPECT_EQ(lines_starting(capture, "DDD OverlayManifest("), 1U);
  EXPECT_FALSE(run.app->finish_ddd_exchange());
  EXPECT_EQ(run.app->store, before);
}

TEST(DataExchange, ARefusedWorldOnlyLogsItsEventsAndEndsTheSessionOnce) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  run.interrogate();
  const data_sets::Refusal refusal = data_sets::Refusal::blocked("elsewhere");
  run.app->session.ddd_patcher->refuse_for(refusal);
  run.app->session.ddd_events.clear();
  primitives::log::Capture capture;

  run.app->handle_ddd_event(client_net::ddd::Data{picture_record({1, 2, 3})});
  EXPECT_EQ(lines_starting(capture, "DDD Data("), 1U);
  const auto texts = capture.texts(log_targets::kApp);
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts.back().ends_with(" after the world's data was refused")) << texts.back();
  EXPECT_TRUE(run.app->session.ddd_events.empty());

  EXPECT_TRUE(run.app->finish_ddd_exchange());
  EXPECT_EQ(run.app->session.pregame.disconnect_text, refusal.message());
  EXPECT_EQ(run.app->session.pregame.disconnect_notice,
            client_contract::DisconnectNotice{
                client_contract::disconnect::OverlayRefused{refusal.message()}});
  EXPECT_EQ(run.app->session.login_progress, 3);
  EXPECT_FALSE(run.app->session.data_exchange_finished);
  const std::string ends = "the world's data is refused and the session ends: " + refusal.message();
  EXPECT_TRUE(logged(capture, ends));
  EXPECT_EQ(lines_starting(capture, "goodbye: "), 1U);

  // A notice is stored: the session does not end a second time.
  EXPECT_TRUE(run.app->finish_ddd_exchange());
  EXPECT_EQ(lines_starting(capture, "the world's data is refused and the session ends: "), 1U);
}

TEST(DataExchange, WhileACharacterEntersTheRefusalWaits) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  run.app->session.ddd_patcher->refuse_for(data_sets::Refusal::blocked("elsewhere"));
  run.app->session.pregame.entering_character = "Alpha";
  EXPECT_FALSE(run.app->finish_ddd_exchange());
  EXPECT_FALSE(run.app->session.pregame.disconnect_notice.has_value());
  EXPECT_EQ(run.app->session.login_progress, 0);
}

TEST(BringUp, ARefusedWorldEndsTheSessionBeforeTheFirstFrame) {
  DataFolder data(Era::Modern, {}, testing::Played::Yes);
  dattest::TempFolder scratch;
  // The overlay folder holds a container of a world on the player's blocklist.
  const auto overlay = scratch.sub("overlay");
  testing::write_world_overlay(overlay, *data.open(), "blocked world");
  Seams seams;
  client_config::Config config = test_config();
  config.dat_dir = data.path();
  config.overlay_dat_dir = overlay;
  config.prefs_path = scratch.path() / "UserPreferences.ini";
  {
    std::ofstream(scratch.path() / "overlay-blocklist.txt") << "blocked world\n";
  }
  primitives::log::Capture capture;
  auto made = App::bring_up_with_store(std::move(config), nullptr, seams.host(),
                                       std::move(seams.presentation_owned),
                                       recording_port_makers(seams.journal));
  ASSERT_TRUE(made.has_value()) << made.error().display();
  const auto& pregame = (*made)->session.pregame;
  ASSERT_TRUE(pregame.disconnect_text.has_value());
  EXPECT_EQ(*pregame.disconnect_text, data_sets::Refusal::blocked("blocked world").message());
  EXPECT_EQ(lines_starting(capture, "the world's data is refused and the session ends: "), 1U);
  EXPECT_TRUE(std::holds_alternative<client_contract::disconnect::OverlayRefused>(
      *pregame.disconnect_notice));
}

}  // namespace
}  // namespace ostrel::client_runtime
