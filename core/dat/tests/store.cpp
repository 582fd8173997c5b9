#include <ostrel/dat/shared.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/thread.hpp>

#include <gtest/gtest.h>

#include "print.hpp"

#include <atomic>
#include <map>
#include <thread>

#include "dat_builder.hpp"
#include "temp_folder.hpp"

namespace {

using namespace ostrel::dat;
using dattest::Bytes;
using dattest::Era;
using dattest::RawDat;
using ostrel::primitives::AssetSourceError;
using ostrel::primitives::DataId;
namespace fs = std::filesystem;

// Each record's bytes name the file and the id, so a read shows where it came from.
Bytes tag(const std::string& file, std::uint32_t id) {
  return dattest::bytes_of(file + ":" + std::to_string(id));
}

void write_dat(const fs::path& path, Era era, std::uint32_t block,
               const std::vector<std::uint32_t>& ids) {
  RawDat dat(era, block);
  for (auto id : ids) {
    dat.add(id, tag(path.filename().string(), id));
  }
  dat.finish();
  dat.save(path);
}

struct Folders {
  dattest::TempFolder root;
  fs::path modern = root.sub("modern");
  fs::path classic = root.sub("classic");

  Folders() {
    write_dat(modern / "client_portal.dat", Era::Modern, 1024,
              {0x00000005, 0x01000001, 0x01000002, 0x06000001, 0x0E00000E, 0x11000003, 0x11000004});
    write_dat(modern / "client_cell_1.dat", Era::Modern, 256,
              {0x0000FFFF, 0xA9B40005, 0xA9B40100, 0xA9B4FFFE, 0xA9B4FFFF, 0x0101FFFF});
    write_dat(modern / "client_local_English.dat", Era::Modern, 1024, {0x21000001, 0x23000001});
    write_dat(modern / "client_highres.dat", Era::Modern, 1024, {0x06000001, 0x06000002});
    write_dat(classic / "portal.dat", Era::Classic, 1024,
              {0x01000001, 0x01000003, 0x06000009, 0x23000002});
    write_dat(classic / "cell.dat", Era::Classic, 256, {0x0202FFFF, 0x02020100});
    write_dat(classic / "client_highres.dat", Era::Modern, 1024, {0x06000009});
  }
};

std::string read_text(const RetailDatStore& store, std::uint32_t id) {
  auto bytes = store.read(DataId{id});
  if (!bytes) {
    return "error: " + bytes.error().message();
  }
  return std::string(bytes->begin(), bytes->end());
}

TEST(Store, ModernStoreRoutesIdsToTheirContainers) {
  Folders f;
  auto store = RetailDatStore::open_dir(f.modern);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_EQ(store->container_era(), ContainerEra::Modern);
  EXPECT_EQ(read_text(*store, 0x01000001), "client_portal.dat:16777217");
  EXPECT_EQ(read_text(*store, 0x23000001), "client_local_English.dat:587202561");
  EXPECT_EQ(read_text(*store, 0xA9B4FFFF), "client_cell_1.dat:2847211519");
  EXPECT_EQ(read_text(*store, 0xA9B40100), "client_cell_1.dat:2847146240");
  // Present in the cell container but of no kind there: not served.
  EXPECT_FALSE(store->exists(DataId{0xA9B40005}));
  EXPECT_EQ(store->read(DataId{0xA9B40005}).error(),
            AssetSourceError::not_found(DataId{0xA9B40005}));
  EXPECT_EQ(store->read(DataId{0x01000009}).error().message(), "no such object: 0x01000009");
  EXPECT_EQ(store->resolve(DataId{0xA9B4FFFE}), DbType::Lbi);
  EXPECT_EQ(store->resolve(DataId{0x0E00000E}), DbType::SpellTable);
  EXPECT_EQ(store->era_of(DataId{0xA9B4FFFF}), ContainerEra::Modern);
}

TEST(Store, RefusedKindsAreNeverReadButCellIdsStillResolve) {
  Folders f;
  auto store = RetailDatStore::open_dir(f.modern).value();
  // 0x00000005 is a WeenieDef: present in the portal file, never read from it.
  EXPECT_EQ(store.read_typed(DbType::WeenieDef, DataId{5}).error(), DatError::not_found(DataId{5}));
  EXPECT_FALSE(store.exists(DataId{5}));
  // 0x0000FFFF is a WeenieDef by range, but the cell container holds it as a landblock.
  EXPECT_EQ(store.resolve(DataId{0x0000FFFF}), DbType::LandBlock);
  EXPECT_EQ(read_text(store, 0x0000FFFF), "client_cell_1.dat:65535");
  EXPECT_TRUE(store.ids_of(DbType::WeenieDef).empty());
}

TEST(Store, ListsIdsByKind) {
  Folders f;
  auto store = RetailDatStore::open_dir(f.modern).value();
  const std::vector<DataId> landblocks{DataId{0x0000FFFF}, DataId{0x0101FFFF}, DataId{0xA9B4FFFF}};
  using ostrel::primitives::AssetKind;
  EXPECT_EQ(store.iter_type(AssetKind::Landblocks), landblocks);
  EXPECT_EQ(store.iter_type(19), landblocks);
  const ostrel::primitives::AssetSource& source = store;
  EXPECT_EQ(source.iter_type(AssetKind::Landblocks), landblocks);
  EXPECT_EQ(store.iter_type(AssetKind::Models),
            (std::vector<DataId>{DataId{0x01000001}, DataId{0x01000002}}));
  EXPECT_EQ(store.iter_type(AssetKind::Cells), (std::vector<DataId>{DataId{0xA9B40100}}));
  EXPECT_TRUE(store.iter_type(22).empty());
  EXPECT_EQ(store.ids_of(DbType::GfxObj),
            (std::vector<DataId>{DataId{0x01000001}, DataId{0x01000002}}));
  EXPECT_EQ(store.ids_of(DbType::StringTable), (std::vector<DataId>{DataId{0x23000001}}));
  EXPECT_EQ(store.ids_of(DbType::Cell), (std::vector<DataId>{DataId{0xA9B40100}}));
  EXPECT_EQ(store::db_types_for(AssetKind::DegradeTables),
            (std::vector<DbType>{DbType::DegradeInfo}));
  EXPECT_EQ(store::db_types_for(AssetKind::SoundTables), (std::vector<DbType>{DbType::STable}));
  EXPECT_EQ(store::db_types_for(AssetKind::Cells), (std::vector<DbType>{DbType::Cell}));
  for (std::uint32_t kind = 0; kind < ostrel::primitives::kAssetKindCount; ++kind) {
    EXPECT_EQ(store::db_types_for(static_cast<AssetKind>(kind)).size(), 1U) << kind;
  }
  EXPECT_TRUE(store::db_types_for(static_cast<AssetKind>(22)).empty());
}

TEST(Store, HighResolutionContainerAnswersFirstOnceGranted) {
  Folders f;
  auto store = RetailDatStore::open_dir(f.modern).value();
  const RetailDatStore before = store;
  EXPECT_EQ(read_text(store, 0x06000001), "client_portal.dat:100663297");
  EXPECT_FALSE(store.exists(DataId{0x06000002}));
  ASSERT_TRUE(store.grant_highres().value());
  EXPECT_TRUE(store.highres_granted());
  EXPECT_EQ(read_text(store, 0x06000001), "client_highres.dat:100663297");
  EXPECT_EQ(read_text(store, 0x06000002), "client_highres.dat:100663298");
  EXPECT_EQ(store.era_of(DataId{0x06000002}), ContainerEra::Modern);
  EXPECT_EQ(store.ids_of(DbType::RenderSurface),
            (std::vector<DataId>{DataId{0x06000001}, DataId{0x06000002}}));
  EXPECT_EQ(store.target_file(ModernDat::HighRes), store.highres());
  // A copy made before the grant keeps its own empty slot; one made after shares the file.
  EXPECT_FALSE(before.highres_granted());
  const RetailDatStore after = store;
  EXPECT_EQ(after.highres(), store.highres());
  EXPECT_TRUE(store.grant_highres().value());
}

TEST(Store, RefusesAContainerOfTheWrongEra) {
  Folders f;
  fs::copy_file(f.classic / "portal.dat", f.modern / "client_portal.dat",
                fs::copy_options::overwrite_existing);
  auto store = RetailDatStore::open_dir(f.modern);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), DatError::wrong_era(f.modern / "client_portal.dat",
                                               ContainerEra::Classic, ContainerEra::Modern));
  EXPECT_EQ(store.error().message(),
            (f.modern / "client_portal.dat").string() + " is a Classic container, expected Modern");

  // A missing file and a damaged one are the container's own errors.
  fs::remove(f.modern / "client_local_English.dat");
  EXPECT_EQ(RetailDatStore::open_classic_dir(f.root / "nowhere").error().kind, DatError::Kind::Io);
  std::ofstream(f.classic / "cell.dat", std::ios::trunc) << std::string(2048, '\0');
  EXPECT_EQ(RetailDatStore::open_classic_dir(f.classic).error().kind, DatError::Kind::BadMagic);
}

TEST(Store, ClassicStoreReadsLocalRecordsFromItsPortal) {
  Folders f;
  auto store = RetailDatStore::open_classic_dir(f.classic).value();
  EXPECT_EQ(store.container_era(), ContainerEra::Classic);
  EXPECT_EQ(store.local(), store.portal());
  EXPECT_EQ(read_text(store, 0x23000002), "portal.dat:587202562");
  EXPECT_EQ(read_text(store, 0x0202FFFF), "cell.dat:33751039");
  EXPECT_EQ(store.era_of(DataId{0x23000002}), ContainerEra::Classic);
  EXPECT_EQ(store.era_of(DataId{0x77777777}), ContainerEra::Classic);
  // The high-resolution file beside classic containers is never granted to a classic store.
  EXPECT_FALSE(store.grant_highres().value());
  EXPECT_EQ(read_text(store, 0x06000009), "portal.dat:100663305");
  EXPECT_FALSE(store.object_files(ContainerEra::Classic).has_value());
  EXPECT_FALSE(store.object_files(ContainerEra::Modern).has_value());
}

TEST(Store, ClassicStoreWithModernCompanions) {
  Folders f;
  auto store = RetailDatStore::open_classic_with_modern(f.classic, f.modern);
  ASSERT_TRUE(store.has_value()) << store.error().message();
  // Portal records the classic portal lacks come from the modern companion.
  EXPECT_EQ(read_text(*store, 0x01000002), "client_portal.dat:16777218");
  EXPECT_EQ(store->era_of(DataId{0x01000002}), ContainerEra::Modern);
  EXPECT_EQ(read_text(*store, 0x01000001), "portal.dat:16777217");
  EXPECT_EQ(store->era_of(DataId{0x01000001}), ContainerEra::Classic);
  // Local records come from the modern local container.
  EXPECT_EQ(read_text(*store, 0x23000001), "client_local_English.dat:587202561");
  EXPECT_EQ(store->era_of(DataId{0x23000001}), ContainerEra::Modern);
  // The degrade record of a model the classic portal holds is not taken from the companion.
  EXPECT_EQ(store->read(DataId{0x11000003}).error(),
            AssetSourceError::not_found(DataId{0x11000003}));
  EXPECT_EQ(store->read_portal(DataId{0x11000003}).error(),
            DatError::not_found(DataId{0x11000003}));
  EXPECT_EQ(read_text(*store, 0x11000004), "client_portal.dat:285212676");
  EXPECT_EQ(store->ids_of(DbType::GfxObj),
            (std::vector<DataId>{DataId{0x01000001}, DataId{0x01000002}, DataId{0x01000003}}));
  EXPECT_EQ(store->ids_of(DbType::DegradeInfo), (std::vector<DataId>{DataId{0x11000004}}));

  EXPECT_FALSE(store->grant_highres().value());  // no folder of its own
  ASSERT_NE(store->companions().modern_highres, nullptr);
  auto objects = store->object_files(ContainerEra::Modern);
  ASSERT_TRUE(objects.has_value());
  EXPECT_EQ(objects->highres(), store->companions().modern_highres);
  EXPECT_EQ(read_text(*objects, 0x06000002), "client_highres.dat:100663298");
  auto interiors = store->interior_files(ContainerEra::Modern);
  ASSERT_TRUE(interiors.has_value());
  EXPECT_EQ(read_text(*interiors, 0xA9B4FFFF), "client_cell_1.dat:2847211519");
  auto modern = store->modern_files();
  ASSERT_TRUE(modern.has_value());
  EXPECT_EQ(modern->portal(), store->companions().modern_portal);
  EXPECT_FALSE(store->object_files(ContainerEra::Classic).has_value());
}

TEST(Store, ModernStoreWithClassicCompanions) {
  Folders f;
  auto store = RetailDatStore::open_dir(f.modern).value();
  EXPECT_FALSE(store.interior_files(ContainerEra::Classic).has_value());
  auto with = std::move(store).with_classic_portal(f.classic);
  ASSERT_TRUE(with.has_value()) << with.error().message();
  // The store itself never reads its classic companions.
  EXPECT_FALSE(with->exists(DataId{0x01000003}));
  auto objects = with->object_files(ContainerEra::Classic);
  ASSERT_TRUE(objects.has_value());
  EXPECT_EQ(read_text(*objects, 0x01000003), "portal.dat:16777219");
  auto interiors = with->interior_files(ContainerEra::Classic);
  ASSERT_TRUE(interiors.has_value());
  EXPECT_EQ(read_text(*interiors, 0x02020100), "cell.dat:33685760");
  EXPECT_EQ(with->modern_files()->portal(), with->portal());

  // A modern file offered as the classic portal is refused.
  auto again = RetailDatStore::open_dir(f.modern).value();
  EXPECT_EQ(std::move(again).with_classic_portal(f.modern / "..").error().kind, DatError::Kind::Io);
  auto modern_portal = store::shared::open(f.modern / "client_portal.dat").value();
  auto refused = RetailDatStore::open_dir(f.modern).value().beside_classic(modern_portal, nullptr);
  EXPECT_EQ(refused.error().kind, DatError::Kind::WrongEra);
}

TEST(Store, ThreadsReadWhileOneGrantsTheHighResolutionContainer) {
  Folders f;
  const auto store = RetailDatStore::open_dir(f.modern).value();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.push_back(
        ostrel::primitives::thread::start("store reader " + std::to_string(t), [&, t] {
          for (int i = 0; i < 200; ++i) {
            if (t == 0 && i == 50) {
              if (!store.grant_highres().value_or(false)) {
                ++wrong;
              }
            }
            const auto text = read_text(store, 0x06000001);
            if (text != "client_portal.dat:100663297" && text != "client_highres.dat:100663297") {
              ++wrong;
            }
            if (read_text(store, 0xA9B4FFFF) != "client_cell_1.dat:2847211519") {
              ++wrong;
            }
          }
        }));
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(read_text(store, 0x06000001), "client_highres.dat:100663297");
}

TEST(Store, OpeningTwiceSharesTheContainers) {
  Folders f;
  auto first = RetailDatStore::open_dir(f.modern).value();
  auto second = RetailDatStore::open_dir(f.modern).value();
  EXPECT_EQ(first.portal(), second.portal());
  EXPECT_EQ(first.cell(), second.cell());
}

}  // namespace
