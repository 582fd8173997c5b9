#include <ostrel/data-sets/ddd.hpp>

#include <ostrel/dat/inflate.hpp>
#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/data-sets/patcher.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/transport.hpp>
#include <ostrel/protocol/archive.hpp>

#include "patch_bed.hpp"

#include <gtest/gtest.h>

namespace datasets_test {
namespace {

namespace outcome = ostrel::data_sets::outcome;
using ostrel::data_sets::DataOutcome;
using ostrel::data_sets::DataResult;
using ostrel::data_sets::DddRefusal;
using ostrel::data_sets::IterationEntry;
using ostrel::data_sets::MissedRecord;
using ostrel::data_sets::PatchPhase;
using ostrel::data_sets::Refusal;
using ostrel::data_sets::log_targets::kDdd;
using Level = ostrel::primitives::log::Level;
using Capture = ostrel::primitives::log::Capture;

// The refusal's text when the record was refused, else the outcome's form.
std::string said(const DataResult& result) {
  if (const auto* refused = std::get_if<outcome::Refused>(&result.outcome)) {
    return refused->refusal.message();
  }
  std::string out;
  ostrel::data_sets::write_form(out, result.outcome);
  return out;
}

TEST(Patch, AppliedRecordByRecordLandsInTheOverlayAndSurvivesAReopen) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  patcher.answered_for("alpha");
  const auto began = patcher.on_begin(begin({
      revision(Slot::Portal, 5, {0x06000001, 0x06000009}, {0x06000002}),
      revision(Slot::Cell, 5, {0xA9B40100}, {0xA9B50000}),
      revision(Slot::Local, 5, {0x23000001}),
  }));
  EXPECT_EQ(began.bytes_expected, 1000U);
  EXPECT_FALSE(began.end_due);
  EXPECT_EQ(patcher.phase(), PatchPhase::Begun);
  EXPECT_EQ(patcher.pending_wire(), (std::vector<protocol::PendingRecord>{
                                        {0, 1, 0x06000001},
                                        {0, 1, 0x06000009},
                                        {1, 2, 0xA9B40100},
                                        {1, 3, 0x23000001},
                                    }));
  EXPECT_EQ(patcher.notes(),
            (std::vector<std::string>{
                "0xF7E7 iteration 5: 1 deletion(s) of client_portal.dat written to the overlay (0 "
                "of its own record(s) went)",
                "0xF7E7 iteration 5: 1 deletion(s) of client_cell_1.dat written to the overlay (0 "
                "of its own record(s) went)",
                "0xF7E7 3 revision(s), 4 download(s) pending, 1000 byte(s) expected",
            }));

  const std::vector<std::pair<protocol::DddData, std::string>> records = {
      {record(Slot::Portal, 0x06000001, pattern(50, 11)),
       "Applied { id: 0x06000001, slot: Portal, bytes: 50, saved: Replaced }"},
      {record(Slot::Portal, 0x06000009, pattern(3000, 12), 5, /*compress=*/true), ""},
      {record(Slot::Cell, 0xA9B40100, pattern(700, 13), 5, /*compress=*/true), ""},
  };
  for (const auto& [data, form] : records) {
    const DataResult result = patcher.on_data(data);
    ASSERT_TRUE(std::holds_alternative<outcome::Applied>(result.outcome)) << said(result);
    if (!form.empty()) {
      EXPECT_EQ(said(result), form);
    }
    EXPECT_FALSE(result.end_due);
  }
  const DataResult last = patcher.on_data(record(Slot::Local, 0x23000001, pattern(25, 14)));
  ASSERT_TRUE(std::holds_alternative<outcome::Applied>(last.outcome)) << said(last);
  EXPECT_TRUE(last.end_due);
  EXPECT_EQ(patcher.phase(), PatchPhase::EndOwed);
  for (const IterationEntry& entry : patcher.entries()) {
    EXPECT_TRUE(entry.recorded);
  }

  const auto summary = patcher.on_end();
  EXPECT_EQ(summary.written, (std::set<Slot>{Slot::Portal, Slot::Cell, Slot::Local}));
  EXPECT_EQ(summary.applied, 4U);
  EXPECT_EQ(summary.older, 0U);
  EXPECT_EQ(summary.pending, 0U);
  EXPECT_EQ(patcher.phase(), PatchPhase::Ended);
  EXPECT_FALSE(patcher.refusal().has_value());

  const dat::RetailDatStore store = bed.reopened();
  EXPECT_EQ(*store.read_portal(DataId{0x06000001}), pattern(50, 11));
  EXPECT_EQ(*store.read_portal(DataId{0x06000009}), pattern(3000, 12));
  EXPECT_EQ(*store.read_portal(DataId{0x06000003}), pattern(40, 3));
  EXPECT_EQ(*store.read_cell(DataId{0xA9B40100}), pattern(700, 13));
  EXPECT_EQ(*store.read_typed(dat::DbType::StringTable, DataId{0x23000001}), pattern(25, 14));
  // The purges hide base records: one id of the portal, a whole landblock of the cell.
  for (std::uint32_t gone : {0x06000002U}) {
    EXPECT_EQ(store.read_portal(DataId{gone}).error().kind, dat::DatError::Kind::NotFound);
  }
  for (std::uint32_t gone : {0xA9B5FFFFU, 0xA9B50100U, 0xA9B50101U}) {
    EXPECT_EQ(store.read_cell(DataId{gone}).error().kind, dat::DatError::Kind::NotFound);
  }
  EXPECT_EQ(*store.read_cell(DataId{0xA9B4FFFF}), pattern(30, 4));
  for (Slot slot : {Slot::Portal, Slot::Cell, Slot::Local}) {
    const auto& layer = store.target_file(slot)->layer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->own_iterations, std::vector<std::uint32_t>{5});
    EXPECT_EQ(layer->manifest.world_key, "alpha");
  }
}

TEST(Patch, AnswersToRequestsAreHandedOutAndErrorsEndTheWait) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  EXPECT_TRUE(patcher.request_once(1, 0xA9B4FFFF));
  EXPECT_FALSE(patcher.request_once(1, 0xA9B4FFFF));
  EXPECT_TRUE(patcher.request_once(1, 0xA9B6FFFF));
  const DataResult answered = patcher.on_data(record(Slot::Cell, 0xA9B4FFFF, pattern(30, 1)));
  ASSERT_TRUE(std::holds_alternative<outcome::Applied>(answered.outcome)) << said(answered);
  EXPECT_EQ(patcher.take_answered(), std::vector<std::uint32_t>{0xA9B4FFFF});
  EXPECT_TRUE(patcher.take_answered().empty());
  // The record dropped the request: asking again is a new request.
  EXPECT_TRUE(patcher.request_once(1, 0xA9B4FFFF));

  patcher.on_error({1, 0xA9B6FFFF, 3});
  patcher.on_error({1, 0xA9B7FFFF, 4});
  EXPECT_EQ(patcher.take_failed(), std::vector<std::uint32_t>{0xA9B6FFFF});
  const auto& notes = patcher.notes();
  ASSERT_GE(notes.size(), 2U);
  EXPECT_EQ(notes[notes.size() - 2],
            "0xF7E4 for type 0x1 id 0xA9B6FFFF: error 3 -- the get fails and nothing is written");
  EXPECT_EQ(notes.back(),
            "0xF7E4 for type 0x1 id 0xA9B7FFFF: error 4 -- the get fails and nothing is written");
  EXPECT_FALSE(patcher.refusal().has_value());
}

class Missed final : public ostrel::data_sets::MissedRecords {
 public:
  explicit Missed(std::vector<MissedRecord> records) : records_(std::move(records)) {}
  std::vector<MissedRecord> take_missing() override { return std::exchange(records_, {}); }
  void miss(std::vector<MissedRecord> records) { records_ = std::move(records); }

 private:
  std::vector<MissedRecord> records_;
};

TEST(DrainCacheMisses, AsksTheServerOnceForEachMissedRecord) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  ostrel::client_net::Session<ostrel::primitives::MemoryTransport> session(
      ostrel::primitives::MemoryTransport{});
  ASSERT_TRUE(patcher.request_once(1, 0xA9B4FFFF));
  Missed missed({{1, 0xA9B4FFFF}, {1, 0xA9B5FFFF}, {1, 0xA9B6FFFF}});
  EXPECT_EQ(ostrel::data_sets::ddd::drain_cache_misses(missed, patcher, session), 2U);
  const auto& sent = session.transport().sent;
  ASSERT_EQ(sent.size(), 2U);
  std::vector<std::uint32_t> asked;
  for (const auto& blob : sent) {
    EXPECT_EQ(blob.queue, ostrel::primitives::NetQueue::ClientCache);
    ostrel::protocol::Reader reader(blob.bytes);
    EXPECT_EQ(reader.u32().value(), protocol::DddRequestData::OPCODE);
    auto request = protocol::DddRequestData::read(reader);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->resource_type, 1U);
    asked.push_back(request->resource_id);
  }
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{0xA9B5FFFF, 0xA9B6FFFF}));
  missed.miss({{1, 0xA9B5FFFF}});
  EXPECT_EQ(ostrel::data_sets::ddd::drain_cache_misses(missed, patcher, session), 0U);
  EXPECT_EQ(session.transport().sent.size(), 2U);
}

// A compressed record whose stream is cut or damaged.
protocol::DddData damaged(bool cut) {
  protocol::DddData data = record(Slot::Portal, 0x06000005, pattern(4000, 3), 7, true);
  if (cut) {
    data.data.resize(data.data.size() / 2);
  } else {
    for (std::size_t at = 8; at < data.data.size(); at += 7) {
      data.data[at] ^= 0x5A;
    }
  }
  data.data_size = static_cast<std::uint32_t>(data.data.size() + 4);
  return data;
}

std::string inflate_error(const protocol::DddData& data) {
  auto inflated = dat::inflate::decompress_ddd_record(data.data);
  EXPECT_FALSE(inflated.has_value());
  return inflated ? std::string() : inflated.error().message();
}

TEST(Record, BadInputIsRefusedWithItsTextAndNothingIsWritten) {
  struct Case {
    std::string name;
    protocol::DddData data;
    std::string text;
    std::optional<Refusal> world;
  };
  std::vector<Case> cases;
  const auto add = [&](std::string name, protocol::DddData data, std::string text,
                       std::optional<Refusal> world) {
    cases.push_back({std::move(name), std::move(data), std::move(text), std::move(world)});
  };
  const Refusal unreadable = Refusal::of(Refusal::Kind::UnreadableRecord);
  const Refusal other_files = Refusal::of(Refusal::Kind::OtherFiles);
  {
    protocol::DddData data = record(Slot::Portal, 0x06000005, pattern(10, 1));
    data.dat_file_type = 5;
    data.dat_file_id = 5;
    add("unknown slot", data, "no dat file is open for (0x5, 5)", std::nullopt);
    data.dat_file_type = 0x69466948;
    data.dat_file_id = 2;
    add("unknown high-resolution pair", data, "no dat file is open for (0x69466948, 2)",
        std::nullopt);
  }
  add("high resolution without its file", record(Slot::HighRes, 0x06000005, pattern(10, 1)),
      "no dat file is open for (0x69466948, 1)", std::nullopt);
  {
    protocol::DddData data = record(Slot::Portal, 0x06000005, pattern(10, 1));
    data.compressed = 2;
    add("compressed flag 2", data, "the compressed flag is 2, not 0 or 1", unreadable);
  }
  {
    protocol::DddData data = record(Slot::Portal, 0x06000005, pattern(10, 1));
    data.data_size = 13;
    add("carried plus 3", data, "the record declares 13 bytes (payload 9) and carries 10",
        unreadable);
    data = record(Slot::Portal, 0x06000005, pattern(1, 1));
    data.data_size = 3;
    add("shorter than its own length", data,
        "the record declares 3 bytes (payload 0) and carries 1", unreadable);
  }
  {
    protocol::DddData data = record(Slot::Portal, 0x06000005, pattern(10, 1));
    data.version = 0;
    add("version 0", data, "the record has version 0, which the dat writer refuses", unreadable);
    data.version = 65536;
    add("version 65536", data, "version 65536 does not fit the directory entry's version field",
        unreadable);
  }
  for (Slot slot : {Slot::Portal, Slot::Cell, Slot::Local, Slot::HighRes}) {
    for (std::uint32_t id : {0xFFFF0002U, 0xFFFF0003U}) {
      add(fmt::format("reserved {:#x} in slot {}", id, static_cast<int>(slot)),
          record(slot, id, pattern(10, 1)),
          fmt::format("0x{:08X} is one of the overlay's own records", id), unreadable);
    }
  }
  add("iteration list in the cell slot", record(Slot::Cell, 0xFFFF0001, pattern(10, 1)),
      "0xFFFF0001 is one of the overlay's own records", unreadable);
  add("outdoor cell", record(Slot::Cell, 0xA9B40040, pattern(10, 1)),
      "0xA9B40040 belongs in None, not in client_cell_1.dat", other_files);
  add("landblock in the portal", record(Slot::Portal, 0xA9B4FFFF, pattern(10, 1)),
      "0xA9B4FFFF belongs in Some(Cell), not in client_portal.dat", other_files);
  add("picture in the local file", record(Slot::Local, 0x06000005, pattern(10, 1)),
      "0x06000005 belongs in Some(Portal), not in client_local_English.dat", other_files);
  add("server-side record", record(Slot::Portal, 0x00000040, pattern(10, 1)),
      "0x00000040 belongs in None, not in client_portal.dat", other_files);
  {
    protocol::DddData data = record(Slot::Portal, 0x06000005, pattern(100, 1), 7, true);
    const std::uint32_t declared = dat::inflate::kMaxDeclared + 1;
    for (int i = 0; i < 4; ++i) {
      data.data[i] = static_cast<std::uint8_t>(declared >> (8 * i));
    }
    add("declares more than any record", data,
        "the record declares 67108865 bytes, more than any record",
        Refusal::of(Refusal::Kind::RecordTooLarge));
  }
  add("cut compressed data", damaged(true), inflate_error(damaged(true)), unreadable);
  add("damaged compressed data", damaged(false), inflate_error(damaged(false)), unreadable);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchBed bed;
    DddPatcher patcher = bed.patcher();
    ASSERT_FALSE(patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000004})})).end_due);
    const DataResult result = patcher.on_data(c.data);
    ASSERT_TRUE(std::holds_alternative<outcome::Refused>(result.outcome)) << said(result);
    EXPECT_EQ(said(result), c.text);
    EXPECT_EQ(patcher.notes().back(),
              c.world ? "the world's overlay is refused: " + c.text : "0xF7E2 refused: " + c.text);
    EXPECT_EQ(world_refusal(patcher), c.world);
    // A refusal of the world during a patch ends it at once.
    EXPECT_EQ(result.end_due, c.world.has_value());
    EXPECT_EQ(patcher.phase(), c.world ? PatchPhase::EndOwed : PatchPhase::Begun);
    EXPECT_TRUE(overlay_at(bed.overlay).containers().empty());
  }
}

TEST(Record, ADigestTheManifestNamesMustMatch) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  protocol::OverlayFileManifest file = bed.manifest_file(Slot::Portal);
  const Bytes good = pattern(60, 1);
  file.records.push_back({0x06000005, 7, 60, sha256(good)});
  file.records.push_back({0x06000006, 7, 60, sha256(pattern(60, 2))});
  patcher.on_manifest({"alpha", 0, {file}});
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  ASSERT_FALSE(
      patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000005, 0x06000006})})).end_due);
  const DataResult matching = patcher.on_data(record(Slot::Portal, 0x06000005, good));
  ASSERT_TRUE(std::holds_alternative<outcome::Applied>(matching.outcome)) << said(matching);
  EXPECT_TRUE(overlay_at(bed.overlay).holds(Slot::Portal));

  const DataResult other = patcher.on_data(record(Slot::Portal, 0x06000006, pattern(60, 3)));
  EXPECT_EQ(said(other), "0x06000006 is not the record the world's overlay manifest names");
  EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::BadRecord));
  EXPECT_TRUE(other.end_due);
  // The refused world takes out the container this patcher made.
  EXPECT_FALSE(overlay_at(bed.overlay).holds(Slot::Portal));
  const DataResult after = patcher.on_data(record(Slot::Portal, 0x06000006, pattern(60, 2)));
  EXPECT_EQ(said(after),
            "the world's overlay is refused: 0x06000006 is not the record the world's overlay "
            "manifest names");
}

TEST(Record, WithoutAFolderNothingIsWritten) {
  DddPatcher patcher(std::nullopt, fixed_clock());
  const DataResult idle = patcher.on_data(record(Slot::Portal, 0x06000005, pattern(10, 1)));
  EXPECT_EQ(said(idle), "there is no overlay folder for this world");
  EXPECT_FALSE(patcher.refusal().has_value());

  Capture capture;
  const auto began = patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000005})}));
  EXPECT_TRUE(began.end_due);
  EXPECT_EQ(patcher.phase(), PatchPhase::EndOwed);
  EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::NoFolder));
  EXPECT_EQ(lines_at(capture, Level::Warn, kDdd),
            std::vector<std::string>{"DDD the world's overlay is refused and nothing of it is "
                                     "written: there is no overlay folder for this world"});
  EXPECT_EQ(lines_at(capture, Level::Info, kDdd),
            std::vector<std::string>{
                "DDD the world's overlay is refused: there is no overlay folder for this world"});
}

TEST(Record, AFullDiskRefusesTheWorldAndKeepsTheContainersThatWereThere) {
  PatchBed bed;
  make_overlay(overlay_at(bed.overlay), bed.store(), Slot::Local, "alpha",
               {{0x23000002, pattern(20, 1)}});
  const Bytes local = file_bytes(bed.overlay / "overlay_local.dat");
  auto folder = overlay_at(bed.overlay);
  auto filling = dat::OverlayDir::in_folder(std::make_shared<FillingFolder>(bed.overlay, 40));
  ASSERT_TRUE(filling.has_value());
  DddPatcher patcher(OverlayTarget::make(*filling, bed.store(), "alpha"), fixed_clock());
  std::vector<std::uint32_t> ids;
  for (std::uint32_t n = 0; n < 200; ++n) {
    ids.push_back(0xA9B40100 + n);
  }
  ASSERT_FALSE(patcher.on_begin(begin({revision(Slot::Cell, 7, ids)})).end_due);
  std::optional<DataResult> refused;
  for (std::uint32_t id : ids) {
    DataResult result = patcher.on_data(record(Slot::Cell, id, pattern(2000, id)));
    if (std::holds_alternative<outcome::Refused>(result.outcome)) {
      refused = std::move(result);
      break;
    }
  }
  ASSERT_TRUE(refused.has_value()) << "the disk never filled";
  EXPECT_EQ(said(*refused), "the disk is full");
  EXPECT_TRUE(refused->end_due);
  ASSERT_EQ(world_refusal(patcher), Refusal::not_saved(true));
  EXPECT_EQ(patcher.refusal()->refusal.message(),
            "This world's data update could not be saved: the disk is full.");
  EXPECT_FALSE(folder.holds(Slot::Cell));
  EXPECT_EQ(file_bytes(bed.overlay / "overlay_local.dat"), local);
}

TEST(Record, AnotherWorldsContainerRefusesTheWorldWithItsFolder) {
  PatchBed bed;
  make_overlay(overlay_at(bed.overlay), bed.store(), Slot::Portal, "beta");
  const Bytes before = file_bytes(bed.overlay / "overlay_portal.dat");
  OverlayTarget target = bed.target();
  target.world_key = "alpha";
  DddPatcher patcher(std::move(target), fixed_clock());
  ASSERT_FALSE(patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000005})})).end_due);
  const DataResult result = patcher.on_data(record(Slot::Portal, 0x06000005, pattern(10, 1)));
  const std::string text = (bed.overlay / "overlay_portal.dat").string() +
                           " holds the overlay of the world \"beta\", not of \"alpha\"";
  EXPECT_EQ(said(result), text);
  ASSERT_EQ(world_refusal(patcher), Refusal::other_world(bed.overlay, "beta"));
  EXPECT_EQ(patcher.refusal()->text, text);
  EXPECT_EQ(file_bytes(bed.overlay / "overlay_portal.dat"), before);
}

TEST(Iterations, TheIterationListRecordIsKeptAndRetiresItsDownload) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  ASSERT_FALSE(patcher.on_begin(begin({revision(Slot::Portal, 8, {0xFFFF0001})})).end_due);
  const DataResult kept = patcher.on_data(record(Slot::Portal, 0xFFFF0001, pattern(12, 1)));
  EXPECT_EQ(said(kept), "IterationListKept(Portal)");
  EXPECT_TRUE(kept.end_due);
  ASSERT_EQ(patcher.entries().size(), 1U);
  EXPECT_TRUE(patcher.entries()[0].recorded);
  patcher.on_end();
  EXPECT_EQ(bed.reopened().portal()->layer()->own_iterations, std::vector<std::uint32_t>{8});
}

TEST(Iterations, ABeginWithNothingToDownloadEndsAtOnceAndRecordsWhatItCan) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  const auto began = patcher.on_begin(begin({
      revision(Slot::Portal, 8, {}),
      // The store has no high-resolution file: the purge fails and its iteration waits.
      revision(Slot::HighRes, 8, {}, {0x06000001}),
      revision(Slot::Cell, 9, {}, {0xA9B50000}),
  }));
  EXPECT_TRUE(began.end_due);
  EXPECT_EQ(patcher.phase(), PatchPhase::EndOwed);
  ASSERT_EQ(patcher.entries().size(), 3U);
  EXPECT_TRUE(patcher.entries()[0].recorded);
  EXPECT_TRUE(patcher.entries()[1].purge_failed);
  EXPECT_FALSE(patcher.entries()[1].recorded);
  EXPECT_TRUE(patcher.entries()[2].recorded);
  EXPECT_EQ(patcher.notes()[0],
            "0xF7E7 iteration 8: the purge of 1 id(s) from client_highres.dat "
            "failed (" +
                dat::DatError::not_found(dat::kManifestId).message() +
                "); 0 record(s) went, and the iteration is not recorded");
  patcher.on_end();
  const dat::RetailDatStore store = bed.reopened();
  EXPECT_EQ(store.portal()->layer()->own_iterations, std::vector<std::uint32_t>{8});
  EXPECT_EQ(store.cell()->layer()->own_iterations, std::vector<std::uint32_t>{9});
}

TEST(Iterations, ARecordArrivingTwiceIsWrittenAgainButRetiresNothing) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  ASSERT_FALSE(
      patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000005, 0x06000006})})).end_due);
  const DataResult first = patcher.on_data(record(Slot::Portal, 0x06000005, pattern(10, 1)));
  EXPECT_EQ(said(first), "Applied { id: 0x06000005, slot: Portal, bytes: 10, saved: Added }");
  EXPECT_FALSE(first.end_due);
  const DataResult again = patcher.on_data(record(Slot::Portal, 0x06000005, pattern(11, 2)));
  EXPECT_EQ(said(again), "Applied { id: 0x06000005, slot: Portal, bytes: 11, saved: Replaced }");
  EXPECT_FALSE(again.end_due);
  EXPECT_EQ(patcher.pending_wire(), (std::vector<protocol::PendingRecord>{{0, 1, 0x06000006}}));
  EXPECT_TRUE(patcher.on_data(record(Slot::Portal, 0x06000006, pattern(10, 3))).end_due);
}

TEST(Phases, ARefusedRecordAfterTheEndIsOnlyNoted) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  ASSERT_TRUE(patcher.on_begin(begin({revision(Slot::Portal, 7, {})})).end_due);
  protocol::DddData bad = record(Slot::Portal, 0x06000005, pattern(10, 1));
  bad.version = 0;
  EXPECT_FALSE(patcher.on_data(bad).end_due);
  EXPECT_FALSE(patcher.refusal().has_value());
  patcher.on_end();
  EXPECT_FALSE(patcher.on_data(bad).end_due);
  EXPECT_FALSE(patcher.refusal().has_value());
  EXPECT_EQ(patcher.notes().back(),
            "0xF7E2 refused: the record has version 0, which the dat writer refuses");
  // After the end a record is flushed at once.
  const DataResult late = patcher.on_data(record(Slot::Portal, 0x06000005, pattern(10, 2)));
  ASSERT_TRUE(std::holds_alternative<outcome::Applied>(late.outcome)) << said(late);
  EXPECT_EQ(*bed.reopened().read_portal(DataId{0x06000005}), pattern(10, 2));
}

TEST(Phases, RecordsArrivingBeforeTheBeginAreRetiredByIt) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  patcher.expect_early_records();
  const protocol::DddData early = record(Slot::Portal, 0x06000005, pattern(40, 1));
  ASSERT_TRUE(std::holds_alternative<outcome::Applied>(patcher.on_data(early).outcome));
  const auto began =
      patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000005, 0x06000006})}, 100));
  EXPECT_EQ(began.bytes_expected, 100U - early.data_size);
  EXPECT_FALSE(began.end_due);
  EXPECT_EQ(patcher.pending_wire(), (std::vector<protocol::PendingRecord>{{0, 1, 0x06000006}}));
  EXPECT_EQ(patcher.entries()[0].pending, 1U);

  DddPatcher all = bed.patcher();
  all.expect_early_records();
  ASSERT_TRUE(std::holds_alternative<outcome::Applied>(all.on_data(early).outcome));
  const auto whole = all.on_begin(begin({revision(Slot::Portal, 7, {0x06000005})}, 10));
  EXPECT_EQ(whole.bytes_expected, 0U);
  EXPECT_TRUE(whole.end_due);
  EXPECT_TRUE(all.entries()[0].recorded);
}

TEST(Blocklist, ABlockedWorldIsRefusedAndNothingOfItIsWritten) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  Capture capture;
  patcher.set_blocklist({"gamma"});
  EXPECT_FALSE(patcher.refusal().has_value());
  patcher.set_blocklist({"alpha"});
  EXPECT_EQ(world_refusal(patcher), Refusal::blocked("alpha"));
  EXPECT_EQ(lines_at(capture, Level::Warn, kDdd),
            std::vector<std::string>{"DDD the world's overlay is refused and nothing of it is "
                                     "written: the world \"alpha\" is on the overlay blocklist"});
  EXPECT_TRUE(patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000005})})).end_due);
  const DataResult result = patcher.on_data(record(Slot::Portal, 0x06000005, pattern(10, 1)));
  EXPECT_EQ(said(result),
            "the world's overlay is refused: the world \"alpha\" is on the overlay blocklist");
  EXPECT_TRUE(overlay_at(bed.overlay).containers().empty());
  patcher.refuse_for(Refusal::of(Refusal::Kind::WorldChanged));
  EXPECT_EQ(world_refusal(patcher), Refusal::blocked("alpha"));
}

TEST(WorldOverlayPatcher, KeepsTheWorldThatWorldTxtNamesUnderTheRoot) {
  PatchBed bed;
  CacheDir cache(bed.temp.path() / "cache");
  client_config::Config config = connecting("example.org", 9000);
  config.prefs_path = bed.temp.path() / "UserPreferences.ini";
  const fs::path root = bed.temp.path() / "cache" / "overlays" / "example.org-9000";

  DddPatcher fresh = ostrel::data_sets::world_overlay::patcher(bed.store(), config, fixed_clock());
  ASSERT_TRUE(fresh.target().has_value());
  EXPECT_EQ(fresh.target()->world_key, "example.org:9000");
  ASSERT_TRUE(fresh.target()->root.has_value());
  EXPECT_EQ(fresh.target()->root->path, root);
  EXPECT_EQ(fresh.target()->root->address_key, "example.org:9000");

  write_text(root / "world.txt", "beta\n");
  write_text(bed.temp.path() / "overlay-blocklist.txt", "beta\n");
  DddPatcher beta = ostrel::data_sets::world_overlay::patcher(bed.store(), config, fixed_clock());
  ASSERT_TRUE(beta.target().has_value());
  EXPECT_EQ(beta.target()->folder.dir(),
            root / ostrel::data_sets::world_overlay::world_folder_name("beta"));
  EXPECT_EQ(beta.target()->world_key, "beta");
  EXPECT_EQ(world_refusal(beta), Refusal::blocked("beta"));

  config.overlay_dat_dir = bed.temp.path() / "mine";
  DddPatcher named = ostrel::data_sets::world_overlay::patcher(bed.store(), config, fixed_clock());
  ASSERT_TRUE(named.target().has_value());
  EXPECT_FALSE(named.target()->root.has_value());
  EXPECT_FALSE(
      ostrel::data_sets::world_overlay::patcher(bed.store(), quiet_config()).target().has_value());
}

}  // namespace
}  // namespace datasets_test
