// Overlay folders, layers, the overlay writer, client layers and store layering, over base
// containers built in temporary folders.

#include <ostrel/dat/client_layer.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/folder.hpp>
#include <ostrel/dat/locate.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/dat/store.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "dat_builder.hpp"
#include "temp_folder.hpp"

namespace ostrel::dat {
namespace {

using dattest::Bytes;
using dattest::pattern;
namespace fs = std::filesystem;

Bytes file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A base cell container of three records and a fresh overlay folder beside it.
struct Fixture {
  Fixture() {
    dattest::RawDat raw(dattest::Era::Modern, 256);
    raw.add(0x01000001, pattern(40, 1)).iteration = 7;
    raw.add(0x01000002, pattern(500, 2));
    raw.add(0x02000009, pattern(60, 3));
    raw.finish();
    raw.save(base_path());
    auto opened = DatFile::open(base_path());
    EXPECT_TRUE(opened.has_value());
    base = std::make_shared<DatFile>(std::move(*opened));
    auto dir_result = OverlayDir::at(temp.sub("world"));
    EXPECT_TRUE(dir_result.has_value());
    dir = std::make_unique<OverlayDir>(std::move(*dir_result));
  }
  fs::path base_path() const { return temp / "client_cell_1.dat"; }
  OverlayWriter writer(std::string_view key = "alpha") {
    auto w = dir->writer(ModernDat::Cell, *base, "client_cell_1.dat", key, 100);
    EXPECT_TRUE(w.has_value()) << w.error().message();
    return std::move(*w);
  }
  DatFile layered(std::optional<std::string> key = "alpha") {
    auto layer = dir->layer_over(ModernDat::Cell, *base, key);
    EXPECT_TRUE(layer.has_value()) << layer.error().message();
    EXPECT_TRUE(layer->has_value());
    return base->layered(**layer);
  }

  dattest::TempFolder temp;
  std::shared_ptr<DatFile> base;
  std::unique_ptr<OverlayDir> dir;
};

TEST(Overlay, NewOverlayHasManifestAndSmallBlocks) {
  Fixture f;
  {
    OverlayWriter w = f.writer();
  }
  const fs::path path = f.dir->container(ModernDat::Cell);
  EXPECT_EQ(file_bytes(path).size(), 0x400U + 64 * 256);
  auto manifest = f.dir->manifest_of(ModernDat::Cell);
  ASSERT_TRUE(manifest.has_value());
  EXPECT_EQ(manifest->world_key, "alpha");
  EXPECT_EQ(manifest->base_fingerprint, overlay::fingerprint(*f.base));
  EXPECT_EQ(manifest->base_records, *overlay::records_digest(*f.base));
  EXPECT_EQ(f.dir->containers(), std::vector<fs::path>{path});
  EXPECT_EQ(f.dir->world_key(), "alpha");
  EXPECT_EQ(f.dir->base_era(), ContainerEra::Modern);
}

TEST(Overlay, LayeredReadsOverlayThenMarkersThenBase) {
  Fixture f;
  {
    OverlayWriter w = f.writer();
    EXPECT_EQ(*w.put(DataId{0x02000009}, pattern(10, 20), 1, 0, 100), SaveOutcome::Replaced);
    EXPECT_EQ(*w.put(DataId{0x03000050}, pattern(10, 21), 1, 0, 100), SaveOutcome::Added);
    EXPECT_EQ(*w.put(DataId{0x03000050}, pattern(10, 22), 1, 0, 100), SaveOutcome::Replaced);
    EXPECT_EQ(*w.tombstone(DataId{0x01000005}, 0xFFFF0000, 9), 0U);
    ASSERT_TRUE(w.put(DataId{0x01000060}, pattern(10, 23), 1, 0, 100).has_value());
    ASSERT_TRUE(w.flush(100).has_value());
  }
  DatFile layered = f.layered();
  EXPECT_EQ(*layered.read(DataId{0x02000009}), pattern(10, 20));
  EXPECT_EQ(*layered.read(DataId{0x03000050}), pattern(10, 22));
  EXPECT_EQ(*layered.read(DataId{0x01000060}), pattern(10, 23));  // the overlay comes first
  EXPECT_EQ(layered.read(DataId{0x01000001}).error().kind, DatError::Kind::NotFound);
  EXPECT_EQ(layered.read(DataId{0x01000002}).error().kind, DatError::Kind::NotFound);
  EXPECT_EQ(layered.layer()->reads(), (std::pair<std::uint64_t, std::uint64_t>{3, 2}));
  EXPECT_EQ(f.dir->made_against(ModernDat::Cell, *f.base), true);
}

TEST(Overlay, FailedPutKeepsTheOldRecord) {
  Fixture f;
  OverlayWriter w = f.writer();
  ASSERT_TRUE(w.put(DataId{0x03000001}, pattern(10, 1), 1, 9, 1).has_value());
  auto failed = w.put(DataId{0x03000001}, {}, 1, 0, 1);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, DatError::Kind::EmptyPayload);
  EXPECT_EQ(*w.dat().read(DataId{0x03000001}), pattern(10, 1));
  // A put stores whatever the stored copy's iteration says.
  EXPECT_EQ(*w.put(DataId{0x03000001}, pattern(10, 2), 1, 3, 1), SaveOutcome::Replaced);
  EXPECT_EQ(*w.dat().read(DataId{0x03000001}), pattern(10, 2));
}

TEST(Overlay, WorldKeysAndBaseFolders) {
  Fixture f;
  {
    OverlayWriter w = f.writer();
  }
  auto other = f.dir->layer_over(ModernDat::Cell, *f.base, std::string("Alpha"));
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().message(), f.dir->container(ModernDat::Cell).string() +
                                         " holds the overlay of the world \"alpha\", not of "
                                         "\"Alpha\"");
  EXPECT_TRUE(f.dir->layer_over(ModernDat::Cell, *f.base, std::nullopt).has_value());
  const Bytes before = file_bytes(f.dir->container(ModernDat::Cell));
  auto writer = f.dir->writer(ModernDat::Cell, *f.base, "client_cell_1.dat", "beta", 1);
  ASSERT_FALSE(writer.has_value());
  EXPECT_EQ(writer.error().kind, OverlayError::Kind::OtherWorld);
  // The refusal names the container and the world it holds, not the one asked for.
  EXPECT_EQ(writer.error().container, f.dir->container(ModernDat::Cell));
  EXPECT_EQ(writer.error().held_key, "alpha");
  EXPECT_EQ(other.error().held_key, "alpha");
  EXPECT_EQ(file_bytes(f.dir->container(ModernDat::Cell)), before);
  std::ofstream(f.dir->dir() / "portal.dat") << "x";
  auto refused = OverlayDir::at(f.dir->dir());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            f.dir->dir().string() + " holds base data files and is not an overlay folder");
}

TEST(Overlay, MadeAgainstAnotherBase) {
  Fixture f;
  {
    OverlayWriter w = f.writer();
  }
  dattest::RawDat raw(dattest::Era::Modern, 256);
  raw.add(0x01000001, pattern(41, 1));
  raw.finish();
  auto other = DatFile::from_storage("other.dat", std::make_shared<MemoryFile>(raw.bytes));
  ASSERT_TRUE(other.has_value());
  auto layer = f.dir->layer_over(ModernDat::Cell, *other, std::nullopt);
  ASSERT_FALSE(layer.has_value());
  EXPECT_EQ(layer.error().message(),
            fmt::format("{} was made against client_cell_1.dat records {}, and this "
                        "client_cell_1.dat is records {}",
                        f.dir->container(ModernDat::Cell).string(),
                        overlay::hex(*overlay::records_digest(*f.base)),
                        overlay::hex(*overlay::records_digest(*other))));
  // The same records rebuilt at other offsets still match by the records digest.
  dattest::RawDat moved(dattest::Era::Modern, 256);
  moved.new_block();
  moved.add(0x01000001, pattern(40, 1)).iteration = 7;
  moved.add(0x01000002, pattern(500, 2));
  moved.add(0x02000009, pattern(60, 3));
  moved.finish();
  auto rebuilt = DatFile::from_storage("moved.dat", std::make_shared<MemoryFile>(moved.bytes));
  ASSERT_NE(overlay::fingerprint(*rebuilt), overlay::fingerprint(*f.base));
  auto accepted = f.dir->layer_over(ModernDat::Cell, *rebuilt, std::nullopt);
  ASSERT_TRUE(accepted.has_value()) << accepted.error().message();
  EXPECT_TRUE(accepted->has_value());
}

TEST(Overlay, SaveRulesAgainstTheBase) {
  Fixture f;
  OverlayWriter w = f.writer();
  EXPECT_EQ(*w.save(*f.base, DataId{0x01000001}, pattern(5, 1), 1, 5, 1),
            SaveOutcome::RefusedOlderIteration);
  EXPECT_EQ(w.hash_of(DataId{0x01000001}), std::nullopt);
  EXPECT_EQ(*w.save(*f.base, DataId{0x01000001}, pattern(5, 1), 1, 0, 1), SaveOutcome::Replaced);
  EXPECT_EQ(w.hash_of(DataId{0x01000001}), overlay::record_hash(pattern(5, 1)));
  ASSERT_TRUE(w.tombstone(DataId{0x02000000}, 0xFF000000, 1).has_value());
  EXPECT_EQ(*w.save(*f.base, DataId{0x02000009}, pattern(5, 2), 1, 0, 1), SaveOutcome::Added);
  EXPECT_EQ(w.put(kManifestId, pattern(5, 1), 1, 0, 1).error(), DatError::not_found(kManifestId));
}

TEST(Overlay, MarkersReachTheDiskWithTheirDeletions) {
  Fixture f;
  OverlayWriter w = f.writer();
  ASSERT_TRUE(w.flush(1).has_value());
  for (std::uint32_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(w.put(DataId{0x01000100 + i}, pattern(8, i), 1, 0, 1).has_value());
  }
  ASSERT_TRUE(w.put(DataId{0x01010000}, pattern(8, 9), 1, 0, 1).has_value());
  EXPECT_EQ(*w.tombstone(DataId{0x01000005}, 0xFFFF0000, 9), 5U);
  EXPECT_EQ(*w.tombstone(DataId{0x01000005}, 0xFFFF0000, 12), 0U);
  EXPECT_EQ(w.tombstones(), (std::vector<Tombstone>{{0x01000000, 0xFFFF0000, 9}}));
  // Read while the writer is still open, as after a crash: the marker is there and the
  // base record stays hidden.
  DatFile layered = f.layered();
  EXPECT_EQ(layered.read(DataId{0x01000002}).error().kind, DatError::Kind::NotFound);
  EXPECT_EQ(*layered.read(DataId{0x01010000}), pattern(8, 9));
  EXPECT_FALSE(w.lift_tombstone(DataId{0x01000005}, 0xFFFF0000));
  EXPECT_TRUE(w.lift_tombstone(DataId{0x01000000}, 0xFFFF0000));
  ASSERT_TRUE(w.flush(1).has_value());
  auto own = DatFile::open(f.dir->container(ModernDat::Cell));
  EXPECT_FALSE(own->dir().contains(kTombstonesId));
}

TEST(Overlay, StoredMarkersAreKeyedByTheirMask) {
  Fixture f;
  {
    OverlayWriter w = f.writer();
    const std::vector<Tombstone> raw{{0x01000005, 0xFFFF0000, 9}};
    ASSERT_TRUE(w.dat().save(kTombstonesId, encode_tombstones(raw), 1, 0, 1).has_value());
  }
  OverlayWriter w = f.writer();
  EXPECT_EQ(w.tombstones(), (std::vector<Tombstone>{{0x01000000, 0xFFFF0000, 9}}));
  EXPECT_TRUE(w.lift_tombstone(DataId{0x01000000}, 0xFFFF0000));
}

TEST(Overlay, NonLeadingMaskScansEveryId) {
  Fixture f;
  OverlayWriter w = f.writer();
  for (std::uint32_t id : {0x0100AB01U, 0x0200AB02U, 0x0100AC01U}) {
    ASSERT_TRUE(w.put(DataId{id}, pattern(4, id), 1, 0, 1).has_value());
  }
  EXPECT_EQ(*w.tombstone(DataId{0x0000AB00}, 0x0000FF00, 1), 2U);
  EXPECT_TRUE(w.dat().find(DataId{0x0100AC01})->has_value());
}

TEST(Overlay, DamagedMarkersAreRefused) {
  Fixture f;
  {
    OverlayWriter w = f.writer();
    ASSERT_TRUE(w.dat().save(kTombstonesId, Bytes{2, 0, 0, 0, 1, 0, 0, 0}, 1, 0, 1).has_value());
  }
  const Bytes before = file_bytes(f.dir->container(ModernDat::Cell));
  auto layer = f.dir->layer_over(ModernDat::Cell, *f.base, std::nullopt);
  ASSERT_FALSE(layer.has_value());
  EXPECT_EQ(layer.error().kind, OverlayError::Kind::Dat);
  auto writer = f.dir->writer(ModernDat::Cell, *f.base, "client_cell_1.dat", "alpha", 1);
  ASSERT_FALSE(writer.has_value());
  EXPECT_EQ(file_bytes(f.dir->container(ModernDat::Cell)), before);
}

TEST(Overlay, LongWorldKeysAreRefused) {
  Fixture f;
  OverlayWriter w = f.writer();
  EXPECT_FALSE(w.set_world_key(std::string(70000, 'w')).has_value());
  EXPECT_EQ(w.manifest().world_key, "alpha");
  auto created = f.dir->writer(ModernDat::Portal, *f.base, "x", std::string(70000, 'w'), 1);
  ASSERT_FALSE(created.has_value());
  EXPECT_FALSE(f.dir->holds(ModernDat::Portal));
}

TEST(Overlay, AbandonedOverlayIsRemoved) {
  Fixture f;
  {
    auto storage = f.dir->folder()->create("overlay_cell.dat");
    ASSERT_TRUE(storage.has_value());
    DiskFileInfo header;
    header.block_size = 256;
    header.file_size = 0x400 + 64 * 256;
    auto w = DatWriter::create_in_as("o", std::move(*storage), MODERN, header);
    ASSERT_TRUE(w->save(kIterationListId, Bytes{0, 0, 0, 0}, 1, 0, 0).has_value());
  }
  ASSERT_TRUE(f.dir->holds(ModernDat::Cell));
  auto layer = f.dir->layer_over(ModernDat::Cell, *f.base, std::nullopt);
  ASSERT_TRUE(layer.has_value());
  EXPECT_FALSE(layer->has_value());
  EXPECT_FALSE(f.dir->holds(ModernDat::Cell));
}

TEST(Overlay, ExactIterationsReplaceTheBaseList) {
  dattest::TempFolder temp;
  dattest::RawDat raw(dattest::Era::Classic, 256);
  raw.classic_iteration = 3;
  raw.add(0x01000001, pattern(40, 1));
  raw.finish();
  raw.save(temp / "cell.dat");
  auto base = DatFile::open(temp / "cell.dat");
  auto dir = OverlayDir::at(temp.sub("w"));
  {
    auto w = dir->writer(ModernDat::Cell, *base, "cell.dat", "k", 1);
    ASSERT_TRUE(w.has_value()) << w.error().message();
    ASSERT_TRUE(w->add_iteration(7, 1).has_value());
    EXPECT_EQ(*w->iterations(), (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(w->manifest().base_iterations, 3U);
  }
  EXPECT_EQ(dir->base_era(), ContainerEra::Classic);
  auto layer = dir->layer_over(ModernDat::Cell, *base, std::nullopt);
  EXPECT_EQ((**layer)->iterations, (std::vector<std::int32_t>{1, 2, 3, 7}));
  {
    auto w = dir->writer(ModernDat::Cell, *base, "cell.dat", "k", 1);
    ASSERT_TRUE(w->set_exact_iterations({9, 8, 9}, 1).has_value());
  }
  layer = dir->layer_over(ModernDat::Cell, *base, std::nullopt);
  EXPECT_EQ((**layer)->iterations, (std::vector<std::int32_t>{8, 9}));
}

TEST(Folder, WritesNeverReachTheInstall) {
  dattest::TempFolder temp;
  const fs::path install = temp.sub("install");
  std::ofstream(install / "client_portal.dat") << "retail";
  locate::protect_install(install);
  auto created = folder::create_disk(install / "client_portal.dat");
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error().kind, DatError::Kind::ReadOnlyInstall);
  EXPECT_EQ(file_bytes(install / "client_portal.dat"), dattest::bytes_of("retail"));
  EXPECT_EQ(folder::open_disk_mut(install / "client_portal.dat").error().kind,
            DatError::Kind::ReadOnlyInstall);
  DiskFolder installed(install);
  EXPECT_FALSE(installed.remove("client_portal.dat").has_value());
  EXPECT_TRUE(fs::exists(install / "client_portal.dat"));
  DiskFolder inside(install / "overlays");
  EXPECT_EQ(inside.create("overlay_cell.dat").error().kind, DatError::Kind::ReadOnlyInstall);
  EXPECT_FALSE(fs::exists(install / "overlays"));
  EXPECT_EQ(folder::open_disk_mut(temp / "missing.dat").error().kind, DatError::Kind::Io);
  EXPECT_FALSE(fs::exists(temp / "missing.dat"));
  DiskFolder fresh(temp / "a" / "b");
  EXPECT_TRUE(fresh.create("x.dat").has_value());
  EXPECT_TRUE(fresh.is_file("x.dat"));
}

Bytes client_container(std::string_view key, std::string_view base_name, bool with_iterations) {
  ContainerManifest manifest;
  manifest.world_key = std::string(key);
  manifest.base_name = std::string(base_name);
  dattest::RawDat raw(dattest::Era::Modern, 256);
  raw.add(0x06000001, pattern(30, 77));
  raw.add(kManifestId.value, *manifest.encode());
  if (with_iterations) {
    raw.add(kIterationListId.value, Bytes{0, 0, 0, 0});
  }
  raw.finish();
  return raw.bytes;
}

TEST(ClientLayer, BuiltInContainerChecks) {
  static const Bytes modern =
      client_container("(the client's own records)", "client_portal.dat", false);
  auto layer = ClientLayer::from_static("builtin", modern);
  ASSERT_TRUE(layer.has_value()) << layer.error().message();
  EXPECT_EQ(layer->era, ContainerEra::Modern);
  EXPECT_EQ(layer->layer->len, 1U);
  static const Bytes classic = client_container("(the client's own records)", "PORTAL.DAT", false);
  EXPECT_EQ(ClientLayer::from_static("c", classic)->era, ContainerEra::Classic);
  static const Bytes cases[] = {client_container("(The client's own records)", "portal.dat", false),
                                client_container("(the client's own records)", "portal.da", false),
                                client_container("(the client's own records)", "portal.dat", true)};
  for (const Bytes& bytes : cases) {
    auto refused = ClientLayer::from_static("bad", bytes);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "bad is not an overlay container");
  }
  static const Bytes garbage(100, 0);
  EXPECT_EQ(ClientLayer::from_static("junk", garbage).error().kind, OverlayError::Kind::Dat);
}

TEST(Store, EmptyStoreHoldsNothing) {
  auto store = RetailDatStore::empty();
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_EQ(store->portal()->header().file_size, 66560U);
  EXPECT_EQ(store->cell()->header().block_size, 256U);
  EXPECT_EQ(store->local()->header().data_set, 3U);
  EXPECT_EQ(store->read_portal(DataId{0x06000001}).error().kind, DatError::Kind::NotFound);
  EXPECT_FALSE(store->has_overlay());
}

TEST(Store, OverlayAndClientLayers) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  for (auto [name, id] :
       {std::pair{"client_portal.dat", 0x06000001U}, std::pair{"client_cell_1.dat", 0x01000001U},
        std::pair{"client_local_English.dat", 0x31000001U}}) {
    dattest::RawDat raw(dattest::Era::Modern, 256);
    raw.add(id, pattern(20, id));
    raw.add(id + 1, pattern(20, id + 1));
    raw.finish();
    raw.save(data / name);
  }
  auto store = RetailDatStore::open_dir(data);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  auto dir = OverlayDir::at(temp.sub("world"));
  {
    auto w = dir->writer(ModernDat::Portal, *store->portal(), "client_portal.dat", "alpha", 1);
    ASSERT_TRUE(w.has_value());
    ASSERT_TRUE(w->put(DataId{0x06000001}, pattern(5, 9), 1, 0, 1).has_value());
    ASSERT_TRUE(w->tombstone(DataId{0x06000002}, 0, 1).has_value());
  }
  RetailDatStore old = *store;
  auto layered = std::move(*store).with_overlay(*dir, std::string("alpha"));
  ASSERT_TRUE(layered.has_value()) << layered.error().message();
  EXPECT_TRUE(layered->has_overlay());
  EXPECT_EQ(layered->overlay_world(), "alpha");
  EXPECT_EQ(*layered->read_portal(DataId{0x06000001}), pattern(5, 9));
  EXPECT_EQ(layered->read_portal(DataId{0x06000002}).error().kind, DatError::Kind::NotFound);
  EXPECT_EQ(*old.read_portal(DataId{0x06000001}), pattern(20, 0x06000001));
  static const Bytes client =
      client_container("(the client's own records)", "client_portal.dat", false);
  auto with_client = std::move(*layered).without_overlay().with_client_layer(
      *ClientLayer::from_static("c", client));
  EXPECT_FALSE(with_client.has_overlay());
  EXPECT_EQ(*with_client.read_portal(DataId{0x06000001}), pattern(30, 77));
  EXPECT_EQ(*with_client.read_portal(DataId{0x06000002}), pattern(20, 0x06000002));
  auto wrong = std::move(*RetailDatStore::open_dir(data)).with_overlay(*dir, std::string("beta"));
  EXPECT_EQ(wrong.error().kind, OverlayError::Kind::OtherWorld);
}

TEST(Store, GrantedHighResGetsTheOverlay) {
  dattest::TempFolder temp;
  const fs::path data = temp.sub("data");
  for (auto [name, id] :
       {std::pair{"client_portal.dat", 0x06000001U}, std::pair{"client_cell_1.dat", 0x01000001U},
        std::pair{"client_local_English.dat", 0x31000001U},
        std::pair{"client_highres.dat", 0x06000100U}}) {
    dattest::RawDat raw(dattest::Era::Modern, 256);
    raw.add(id, pattern(20, id));
    raw.finish();
    raw.save(data / name);
  }
  auto high = DatFile::open(data / "client_highres.dat");
  ASSERT_TRUE(high.has_value());
  auto dir = OverlayDir::at(temp.sub("world"));
  {
    auto w = dir->writer(ModernDat::HighRes, *high, "client_highres.dat", "alpha", 1);
    ASSERT_TRUE(w.has_value()) << w.error().message();
    ASSERT_TRUE(w->put(DataId{0x06000100}, pattern(7, 7), 1, 0, 1).has_value());
  }
  auto store = std::move(*RetailDatStore::open_dir(data)).with_overlay(*dir, std::string("alpha"));
  ASSERT_TRUE(store.has_value()) << store.error().message();
  auto granted = store->grant_highres();
  ASSERT_TRUE(granted.has_value()) << granted.error().message();
  ASSERT_TRUE(*granted);
  EXPECT_EQ(*store->highres()->read(DataId{0x06000100}), pattern(7, 7));
  EXPECT_TRUE(store->has_overlay());
  // An overlay of another world over the granted container is left off; the container
  // still serves its own records.
  auto other = std::move(*RetailDatStore::open_dir(data)).with_overlay(*dir, std::nullopt);
  ASSERT_TRUE(other.has_value());
  {
    auto w = dir->writer(ModernDat::HighRes, *high, "client_highres.dat", "alpha", 1);
    ASSERT_TRUE(w->set_world_key("beta").has_value());
  }
  auto stale = std::move(*RetailDatStore::open_dir(data)).with_overlay(*dir, std::string("alpha"));
  ASSERT_TRUE(stale.has_value());
  ASSERT_TRUE(*stale->grant_highres());
  EXPECT_EQ(*stale->highres()->read(DataId{0x06000100}), pattern(20, 0x06000100));
}

}  // namespace
}  // namespace ostrel::dat
