#include <ostrel/data-sets/ddd.hpp>

#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/data-sets/world_overlay.hpp>

#include "patch_bed.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace datasets_test {
namespace {

namespace outcome = ostrel::data_sets::outcome;
namespace world_overlay = ostrel::data_sets::world_overlay;
using ostrel::data_sets::Refusal;
using ostrel::data_sets::log_targets::kDdd;
using ostrel::primitives::ContainerEra;
using Level = ostrel::primitives::log::Level;
using Capture = ostrel::primitives::log::Capture;

constexpr const char* kAddress = "example.org:9000";

bool applied(DddPatcher& patcher, const protocol::DddData& data) {
  return std::holds_alternative<outcome::Applied>(patcher.on_data(data).outcome);
}

// A data set and a per-server root whose world folders the patcher follows.
struct RootBed : PatchBed {
  fs::path root = temp.path() / "cache" / "overlays" / "example.org-9000";

  fs::path world_dir(std::string_view key) const {
    return root / world_overlay::world_folder_name(key);
  }

  // A patcher over the folder of `world` under the root.
  DddPatcher rooted(const std::string& world) const {
    OverlayTarget target = OverlayTarget::make(overlay_at(world_dir(world)), store(), kAddress);
    target.for_each_world_in(root, kAddress, world);
    return DddPatcher(std::move(target), fixed_clock());
  }

  std::optional<std::string> world_txt() const { return world_overlay::last_world(root); }

  protocol::DddOverlayManifest manifest(
      std::string key, const std::vector<std::pair<std::uint32_t, Bytes>>& held = {}) const {
    protocol::OverlayFileManifest file = manifest_file(Slot::Portal);
    for (const auto& [id, bytes] : held) {
      file.records.push_back({id, 7, static_cast<std::uint32_t>(bytes.size()), sha256(bytes)});
    }
    return {std::move(key), 0, {std::move(file)}};
  }
};

// The text of the world's refusal; empty when the world is not refused.
std::string refusal_text(const DddPatcher& patcher) {
  return patcher.refusal() ? patcher.refusal()->text : std::string();
}

// The record read, or nothing when the read failed.
std::optional<Bytes> contents(const dat::DatResult<Bytes>& read) {
  if (!read) {
    return std::nullopt;
  }
  return *read;
}

std::optional<std::string> world_of(const fs::path& dir) {
  return overlay_at(dir).world_key();
}

TEST(ManifestRoot, AnEmptyManifestOnlyNotesTheAddressKey) {
  RootBed bed;
  DddPatcher patcher = bed.rooted(kAddress);
  patcher.on_manifest({});
  EXPECT_TRUE(patcher.manifest_seen());
  EXPECT_FALSE(patcher.refusal().has_value());
  EXPECT_EQ(bed.world_txt(), kAddress);
  EXPECT_TRUE(patcher.notes().empty());
  EXPECT_EQ(patcher.target()->folder.dir(), bed.world_dir(kAddress));
  EXPECT_FALSE(fs::exists(bed.world_dir(kAddress)));
}

TEST(ManifestRoot, ABlockedWorldIsNotedAndRefusedBeforeAnyFolderIsMade) {
  RootBed bed;
  DddPatcher patcher = bed.rooted(kAddress);
  patcher.set_blocklist({"beta"});
  patcher.on_manifest(bed.manifest("beta"));
  EXPECT_EQ(bed.world_txt(), "beta");
  EXPECT_EQ(world_refusal(patcher), Refusal::blocked("beta"));
  EXPECT_EQ(refusal_text(patcher), "the world \"beta\" is on the overlay blocklist");
  EXPECT_FALSE(fs::exists(bed.world_dir("beta")));
  EXPECT_EQ(patcher.target()->folder.dir(), bed.world_dir(kAddress));
  EXPECT_FALSE(patcher.manifest_seen());
}

TEST(ManifestRoot, ANoteThatCannotBeWrittenIsOnlyLogged) {
  RootBed bed;
  fs::create_directories(bed.root.parent_path());
  write_text(bed.root, "not a folder");
  DddPatcher patcher = bed.rooted(kAddress);
  Capture capture;
  patcher.on_manifest({});
  const auto warnings = lines_at(capture, Level::Warn, kDdd);
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_TRUE(warnings[0].starts_with("DDD " + bed.root.string() +
                                      " could not note the world \"example.org:9000\": "))
      << warnings[0];
  EXPECT_TRUE(patcher.manifest_seen());
  EXPECT_FALSE(patcher.refusal().has_value());
}

TEST(ManifestRoot, AnotherWorldSwitchesFoldersAndLeavesContainersItDidNotMake) {
  RootBed bed;
  make_overlay(overlay_at(bed.world_dir("alpha")), bed.store(), Slot::Local, "alpha",
               {{0x23000002, pattern(20, 1)}});
  const Bytes before = file_bytes(bed.world_dir("alpha") / "overlay_local.dat");
  DddPatcher patcher = bed.rooted("alpha");
  patcher.on_manifest(bed.manifest("beta"));
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_EQ(patcher.target()->folder.dir(), bed.world_dir("beta"));
  EXPECT_EQ(patcher.target()->world_key, "beta");
  EXPECT_EQ(bed.world_txt(), "beta");
  EXPECT_FALSE(patcher.world_changed());
  EXPECT_EQ(patcher.notes().front(),
            "the world \"beta\" is kept in " + bed.world_dir("beta").string() + " from now on");
  EXPECT_EQ(file_bytes(bed.world_dir("alpha") / "overlay_local.dat"), before);

  ASSERT_FALSE(patcher.on_begin(begin({revision(Slot::Portal, 7, {0x06000005})})).end_due);
  EXPECT_TRUE(applied(patcher, record(Slot::Portal, 0x06000005, pattern(10, 1))));
  patcher.on_end();
  EXPECT_EQ(world_of(bed.world_dir("beta")), "beta");
  EXPECT_TRUE(overlay_at(bed.world_dir("beta")).holds(Slot::Portal));
  EXPECT_FALSE(overlay_at(bed.world_dir("alpha")).holds(Slot::Portal));
}

TEST(ManifestRoot, RecordsWrittenIntoAnotherWorldsFolderRefuseTheWorld) {
  RootBed bed;
  make_overlay(overlay_at(bed.world_dir("alpha")), bed.store(), Slot::Local, "alpha");
  DddPatcher patcher = bed.rooted("alpha");
  ASSERT_TRUE(applied(patcher, record(Slot::Portal, 0x06000005, pattern(10, 1))));
  patcher.on_manifest(bed.manifest("beta"));
  EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::WorldChanged));
  EXPECT_EQ(refusal_text(patcher), "records of the world \"beta\" were written into " +
                                       bed.world_dir("alpha").string() +
                                       ", another world's folder");
  EXPECT_EQ(patcher.target()->folder.dir(), bed.world_dir("alpha"));
  // The refusal takes out the container this patcher made and keeps the one it found.
  EXPECT_FALSE(overlay_at(bed.world_dir("alpha")).holds(Slot::Portal));
  EXPECT_TRUE(overlay_at(bed.world_dir("alpha")).holds(Slot::Local));
  EXPECT_FALSE(fs::exists(bed.world_dir("beta")));
}

TEST(ManifestRoot, ContainersThisPatcherMadeMoveWithTheWorld) {
  RootBed bed;
  DddPatcher patcher = bed.rooted(kAddress);
  const Bytes portal = pattern(50, 1);
  const Bytes cell = pattern(60, 2);
  ASSERT_FALSE(patcher
                   .on_begin(begin({revision(Slot::Portal, 7, {0x06000005}),
                                    revision(Slot::Cell, 7, {0xA9B40101})}))
                   .end_due);
  ASSERT_TRUE(applied(patcher, record(Slot::Portal, 0x06000005, portal)));
  ASSERT_TRUE(applied(patcher, record(Slot::Cell, 0xA9B40101, cell)));
  EXPECT_EQ(world_of(bed.world_dir(kAddress)), kAddress);

  protocol::DddOverlayManifest manifest = bed.manifest("beta", {{0x06000005, portal}});
  protocol::OverlayFileManifest cells = bed.manifest_file(Slot::Cell);
  cells.records.push_back({0xA9B40101, 7, 60, sha256(cell)});
  manifest.files.push_back(cells);
  patcher.on_manifest(manifest);
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_EQ(patcher.target()->folder.dir(), bed.world_dir("beta"));
  EXPECT_TRUE(overlay_at(bed.world_dir(kAddress)).containers().empty());
  EXPECT_EQ(patcher.created(), (std::set<Slot>{Slot::Portal, Slot::Cell}));
  // The moved containers are relabelled for the world they now belong to.
  EXPECT_EQ(world_of(bed.world_dir("beta")), "beta");
  EXPECT_FALSE(patcher.world_changed());

  patcher.on_end();
  auto laid = bed.store().with_overlay(overlay_at(bed.world_dir("beta")), "beta");
  ASSERT_TRUE(laid.has_value()) << laid.error().message();
  EXPECT_EQ(contents(laid->read_portal(DataId{0x06000005})), portal);
  EXPECT_EQ(contents(laid->read_cell(DataId{0xA9B40101})), cell);
  for (Slot slot : {Slot::Portal, Slot::Cell}) {
    EXPECT_EQ(laid->target_file(slot)->layer()->own_iterations, std::vector<std::uint32_t>{7});
  }
}

TEST(ManifestRoot, AWorldOtherThanTheAnswersIsRefusedAtTheNextBegin) {
  RootBed bed;
  DddPatcher patcher = bed.rooted(kAddress);
  patcher.answered_for(std::string(kAddress));
  ASSERT_TRUE(applied(patcher, record(Slot::Portal, 0x06000005, pattern(10, 1))));
  patcher.on_manifest(bed.manifest("beta"));
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_TRUE(patcher.world_changed());
  EXPECT_TRUE(overlay_at(bed.world_dir("beta")).holds(Slot::Portal));

  EXPECT_TRUE(patcher.on_begin(begin({revision(Slot::Portal, 8, {0x06000006})})).end_due);
  ASSERT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::WorldChanged));
  EXPECT_EQ(patcher.refusal()->refusal.message(),
            "This server now hosts another world. Connect again to update its data.");
  EXPECT_FALSE(overlay_at(bed.world_dir("beta")).holds(Slot::Portal));

  // An answer for the world the manifest names changes nothing.
  RootBed same;
  DddPatcher kept = same.rooted(kAddress);
  kept.answered_for("beta");
  kept.on_manifest(same.manifest("beta"));
  EXPECT_FALSE(kept.world_changed());
  EXPECT_FALSE(kept.on_begin(begin({revision(Slot::Portal, 8, {0x06000006})})).end_due);
  EXPECT_FALSE(kept.refusal().has_value());
}

TEST(ManifestRoot, TheFolderOfTheNamedWorldMustBeFreeForAMove) {
  struct Case {
    std::string name;
    std::string held;  // the world the new folder's container records
    bool other_world;
  };
  const std::vector<Case> cases = {
      {"holds it already", "beta", false},
      {"another world", "gamma", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RootBed bed;
    const fs::path from = bed.world_dir(kAddress);
    const fs::path to = bed.world_dir("beta");
    make_overlay(overlay_at(to), bed.store(), Slot::Local, c.held);
    const Bytes there = file_bytes(to / "overlay_local.dat");
    DddPatcher patcher = bed.rooted(kAddress);
    ASSERT_TRUE(applied(patcher, record(Slot::Portal, 0x06000005, pattern(10, 1))));
    patcher.on_manifest(bed.manifest("beta"));
    ASSERT_TRUE(patcher.refusal().has_value());
    if (c.other_world) {
      EXPECT_EQ(world_refusal(patcher), Refusal::other_world(to, "gamma"));
      EXPECT_EQ(
          patcher.refusal()->text,
          to.string() + " holds the overlay of the world \"gamma\", and this world is \"beta\"");
    } else {
      EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::WorldChanged));
      EXPECT_EQ(refusal_text(patcher), "this session wrote the world \"example.org:9000\" into " +
                                           from.string() + " and " + to.string() +
                                           " holds it already");
    }
    EXPECT_EQ(file_bytes(bed.world_dir("beta") / "overlay_local.dat"), there);
    EXPECT_FALSE(overlay_at(bed.world_dir("beta")).holds(Slot::Portal));
  }
}

TEST(ManifestRoot, TheNewFoldersContainersOfOtherBaseFilesAreThrownAway) {
  RootBed bed;
  // A portal overlay of the world made over another portal file than the client's.
  PatchBed other;
  write_modern(other.data, kEndOfRetail, {{0x06000001, pattern(41, 1)}}, kCell, kLocal);
  make_overlay(overlay_at(bed.world_dir("beta")), other.store(), Slot::Portal, "beta",
               {{0x06000007, pattern(5, 1)}});
  make_overlay(overlay_at(bed.world_dir("beta")), bed.store(), Slot::Local, "beta");
  DddPatcher patcher = bed.rooted(kAddress);
  patcher.on_manifest(bed.manifest("beta"));
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_TRUE(overlay_at(bed.world_dir("beta")).containers().empty());
}

TEST(ManifestLayout, AfterAWorldChangeTheManifestsLayoutIsTakenAndNothingElse) {
  struct Case {
    std::string base_name;
    std::optional<ContainerEra> layout;
  };
  const std::vector<Case> cases = {
      {"PORTAL.DAT", ContainerEra::Classic}, {"Cell.Dat", ContainerEra::Classic},
      {"portal.dat", ContainerEra::Classic}, {"client_portal.dat", std::nullopt},
      {"my_portal.dat", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base_name);
    RootBed bed;
    DddPatcher patcher = bed.rooted(kAddress);
    patcher.answered_for(std::string(kAddress));
    protocol::DddOverlayManifest manifest = bed.manifest("beta", {{0x06000005, pattern(9, 9)}});
    manifest.files[0].base_name = c.base_name;
    patcher.on_manifest(manifest);
    EXPECT_FALSE(patcher.refusal().has_value());
    EXPECT_TRUE(patcher.world_changed());
    EXPECT_EQ(patcher.manifest_layout(), c.layout);
    const std::string& last = patcher.notes().back();
    if (c.layout) {
      EXPECT_EQ(last,
                "0xF7EC the world \"beta\" was made over the Classic files; they are opened "
                "before the server asks again");
    } else {
      EXPECT_TRUE(last.starts_with("0xF7EC the world \"beta\" names 1 file(s)")) << last;
    }
  }
}

TEST(ManifestLayout, WithoutAWorldChangeTheLayoutIsNotLookedAt) {
  RootBed bed;
  DddPatcher patcher = bed.rooted(kAddress);
  protocol::DddOverlayManifest manifest = bed.manifest(kAddress);
  manifest.files[0].base_name = "PORTAL.DAT";
  patcher.on_manifest(manifest);
  EXPECT_FALSE(patcher.manifest_layout().has_value());
  // The overlay names its base file by its digest; the name it gives is not compared.
  EXPECT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_EQ(patcher.notes().back(),
            "0xF7EC the world \"example.org:9000\" names 1 file(s), 0 record(s) and 0 deletion(s)");
}

TEST(ManifestFiles, AnOverlayOfOtherBaseFilesRefusesTheWorld) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  protocol::OverlayFileManifest file = bed.manifest_file(Slot::Portal);
  const std::string present = hex_of(file.base_fingerprint);
  file.base_fingerprint.fill(0xAB);
  patcher.on_manifest({"alpha", 0, {bed.manifest_file(Slot::Local), file}});
  EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::OtherFiles));
  std::string recorded;
  for (int n = 0; n < 32; ++n) {
    recorded += "ab";
  }
  EXPECT_EQ(refusal_text(patcher),
            "the world's client_portal.dat overlay was made against client_portal.dat " + recorded +
                ", and this client holds client_portal.dat " + present);
}

TEST(ManifestFiles, DeletionMasksMustBeARunOfHighBits) {
  struct Case {
    std::uint32_t mask;
    bool valid;
  };
  const std::vector<Case> cases = {
      {0x00000000, true},  {0xFFFFFFFF, true},  {0xFFFF0000, true},  {0x80000000, true},
      {0x0000FFFF, false}, {0xFF00FF00, false}, {0x00000001, false}, {0x7FFFFFFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    PatchBed bed;
    DddPatcher patcher = bed.patcher();
    protocol::OverlayFileManifest file = bed.manifest_file(Slot::Portal);
    file.tombstones.push_back({0x06000001, 0, 7});
    file.tombstones.push_back({0x06000002, c.mask, 7});
    patcher.on_manifest({"alpha", 0, {file}});
    if (c.valid) {
      EXPECT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
      EXPECT_TRUE(patcher.notes().back().ends_with(", 0 record(s) and 2 deletion(s)"))
          << patcher.notes().back();
      continue;
    }
    EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::BadRecord));
    EXPECT_EQ(refusal_text(patcher),
              fmt::format("the world's client_portal.dat overlay deletes under the mask "
                          "0x{:08X}, which is not a run of high bits",
                          c.mask));
  }
}

TEST(ManifestFiles, DeletionsAreWrittenWhenTheirIterationBegins) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher();
  protocol::OverlayFileManifest portal = bed.manifest_file(Slot::Portal);
  // One deletion the revision purges too, one of its own, one of a later iteration.
  portal.tombstones = {{0x06000001, 0, 7}, {0x06000002, 0, 7}, {0x06000003, 0, 9}};
  protocol::OverlayFileManifest cell = bed.manifest_file(Slot::Cell);
  cell.tombstones = {{0xA9B50000, 0xFFFF0000, 7}};
  patcher.on_manifest({"alpha", 0, {portal, cell}});
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_EQ(patcher.notes().back(),
            "0xF7EC the world \"alpha\" names 2 file(s), 0 record(s) and 4 deletion(s)");

  EXPECT_TRUE(patcher
                  .on_begin(begin({revision(Slot::Portal, 7, {}, {0x06000001}),
                                   revision(Slot::Cell, 7, {}, {0xA9B5FFFF})}))
                  .end_due);
  const std::vector<std::string> notes(patcher.notes().begin() + 1, patcher.notes().end());
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "0xF7E7 iteration 7: 1 deletion(s) of client_portal.dat written to the "
                       "overlay (0 of its own record(s) went)",
                       "0xF7E7 iteration 7: 1 deletion(s) of client_portal.dat written to the "
                       "overlay (0 of its own record(s) went)",
                       "0xF7E7 iteration 7: 1 deletion(s) of client_cell_1.dat written to the "
                       "overlay (0 of its own record(s) went)",
                       "0xF7E7 2 revision(s), 0 download(s) pending, 1000 byte(s) expected",
                   }));
  patcher.on_end();
  const dat::RetailDatStore store = bed.reopened();
  for (std::uint32_t gone : {0x06000001U, 0x06000002U}) {
    EXPECT_EQ(store.read_portal(DataId{gone}).error().kind, dat::DatError::Kind::NotFound);
  }
  EXPECT_EQ(contents(store.read_portal(DataId{0x06000003})), pattern(40, 3));
  EXPECT_EQ(store.portal()->layer()->tombstones.size(), 2U);
  EXPECT_EQ(store.read_cell(DataId{0xA9B50100}).error().kind, dat::DatError::Kind::NotFound);
}

TEST(ManifestRecords, RecordsWrittenBeforeTheManifestAreChecked) {
  const Bytes first = pattern(30, 1);
  const Bytes second = pattern(30, 2);
  struct Case {
    std::string name;
    Bytes named_second;  // the contents whose digest the manifest names for the second
    bool refused;
  };
  const std::vector<Case> cases = {
      {"both match", second, false},
      {"the second differs", pattern(30, 3), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchBed bed;
    DddPatcher patcher = bed.patcher();
    ASSERT_TRUE(applied(patcher, record(Slot::Portal, 0x06000005, first)));
    ASSERT_TRUE(applied(patcher, record(Slot::Portal, 0x06000006, second)));
    // A record the manifest does not name is not checked.
    ASSERT_TRUE(applied(patcher, record(Slot::Local, 0x23000005, pattern(5, 5))));
    protocol::OverlayFileManifest file = bed.manifest_file(Slot::Portal);
    file.records = {{0x06000005, 7, 30, sha256(first)},
                    {0x06000006, 7, 30, sha256(c.named_second)}};
    patcher.on_manifest({"alpha", 0, {file}});
    if (!c.refused) {
      EXPECT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
      // The checked records are not checked again against a later manifest.
      file.records[1].sha256 = sha256(pattern(30, 4));
      patcher.on_manifest({"alpha", 0, {file}});
      EXPECT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
      continue;
    }
    EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::BadRecord));
    EXPECT_EQ(refusal_text(patcher),
              "0x06000006 of client_portal.dat is not the record the world's overlay manifest "
              "names");
    EXPECT_TRUE(overlay_at(bed.overlay).containers().empty());
  }
}

TEST(ManifestRecords, WhatTheWorldNoLongerHoldsIsTakenOut) {
  PatchBed bed;
  const Bytes kept = pattern(25, 1);
  make_overlay(overlay_at(bed.overlay), bed.store(), Slot::Portal, "alpha",
               {{0x06000007, kept}, {0x06000003, pattern(25, 2)}},
               {{0x06000001, 0, 3}, {0x06000002, 0, 3}});
  DddPatcher patcher = bed.patcher();
  protocol::OverlayFileManifest file = bed.manifest_file(Slot::Portal);
  file.records = {{0x06000007, 7, 25, sha256(kept)}};
  file.tombstones = {{0x06000001, 0, 3}};
  patcher.on_manifest({"alpha", 0, {file}});
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_EQ(patcher.written(), std::set<Slot>{Slot::Portal});
  EXPECT_EQ(patcher.notes(),
            (std::vector<std::string>{
                "the world's overlay no longer holds 1 record(s) and 1 deletion(s) this client "
                "kept; they are taken out",
                "0xF7EC the world \"alpha\" names 1 file(s), 1 record(s) and 1 deletion(s)",
            }));
  patcher.on_end();
  const dat::RetailDatStore store = bed.reopened();
  EXPECT_EQ(contents(store.read_portal(DataId{0x06000007})), kept);
  EXPECT_EQ(contents(store.read_portal(DataId{0x06000003})), pattern(40, 3));
  EXPECT_EQ(contents(store.read_portal(DataId{0x06000002})), pattern(40, 2));
  EXPECT_EQ(store.read_portal(DataId{0x06000001}).error().kind, dat::DatError::Kind::NotFound);
}

TEST(ManifestFolder, AConfiguredFolderOfAnotherWorldIsRefused) {
  struct Case {
    std::string name;
    protocol::DddOverlayManifest manifest;
    std::string ending;  // of the refusal's text after the folder; empty when the world is kept
  };
  const std::vector<Case> cases = {
      {"an empty manifest",
       {},
       " holds the overlay of the world \"gamma\", and this world keeps none"},
      {"another world",
       {"alpha", 0, {}},
       " holds the overlay of the world \"gamma\", and this world is \"alpha\""},
      {"its world", {"gamma", 0, {}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchBed bed;
    make_overlay(overlay_at(bed.overlay), bed.store(), Slot::Local, "gamma");
    DddPatcher patcher = bed.patcher();
    patcher.on_manifest(c.manifest);
    if (c.ending.empty()) {
      EXPECT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
      continue;
    }
    EXPECT_EQ(world_refusal(patcher), Refusal::other_world(bed.overlay, "gamma"));
    ASSERT_TRUE(patcher.refusal().has_value());
    EXPECT_EQ(refusal_text(patcher), bed.overlay.string() + c.ending);
    EXPECT_TRUE(overlay_at(bed.overlay).holds(Slot::Local));
  }
  PatchBed empty;
  DddPatcher none = empty.patcher();
  none.on_manifest({});
  EXPECT_FALSE(none.refusal().has_value());
  EXPECT_TRUE(none.manifest_seen());
}

TEST(ManifestFolder, ContainersThisPatcherMadeAreRelabelledForTheNamedWorld) {
  PatchBed bed;
  DddPatcher patcher = bed.patcher(kAddress);
  ASSERT_TRUE(applied(patcher, record(Slot::Portal, 0x06000005, pattern(10, 1))));
  ASSERT_TRUE(applied(patcher, record(Slot::Local, 0x23000005, pattern(10, 2))));
  EXPECT_EQ(world_of(bed.overlay), kAddress);
  patcher.on_manifest({"alpha", 0, {}});
  ASSERT_FALSE(patcher.refusal().has_value()) << patcher.refusal()->text;
  EXPECT_EQ(patcher.target()->world_key, "alpha");
  EXPECT_EQ(world_of(bed.overlay), "alpha");
  patcher.on_end();
  auto laid = bed.store().with_overlay(overlay_at(bed.overlay), "alpha");
  ASSERT_TRUE(laid.has_value()) << laid.error().message();
  for (Slot slot : {Slot::Portal, Slot::Local}) {
    EXPECT_EQ(laid->target_file(slot)->layer()->manifest.world_key, "alpha");
  }
  // The records the manifest does not list were taken out with the relabelling.
  EXPECT_EQ(laid->read_portal(DataId{0x06000005}).error().kind, dat::DatError::Kind::NotFound);
}

TEST(ManifestFolder, WithoutAFolderOnlyAnEmptyManifestIsAccepted) {
  DddPatcher patcher(std::nullopt, fixed_clock());
  patcher.on_manifest({});
  EXPECT_TRUE(patcher.manifest_seen());
  EXPECT_FALSE(patcher.refusal().has_value());
  patcher.on_manifest({"alpha", 0, {}});
  EXPECT_EQ(world_refusal(patcher), Refusal::of(Refusal::Kind::NoFolder));
  EXPECT_EQ(refusal_text(patcher), "there is no overlay folder for this world");
}

}  // namespace
}  // namespace datasets_test
