#include <ostrel/dat/locate.hpp>
#include <ostrel/dat/shared.hpp>

#include <gtest/gtest.h>

#include "print.hpp"

#include "dat_builder.hpp"
#include "temp_folder.hpp"

namespace {

using namespace ostrel::dat;
namespace shared = ostrel::dat::store::shared;
using dattest::Era;
using dattest::RawDat;
using ostrel::primitives::DataId;
namespace fs = std::filesystem;

void write_container(const fs::path& path, std::uint32_t records) {
  RawDat dat(Era::Modern, 256);
  for (std::uint32_t i = 0; i < records; ++i) {
    dat.add(0x01000000 + i, dattest::pattern(10, i));
  }
  dat.finish();
  dat.save(path);
}

TEST(SharedTable, ReusesAnUnchangedFileThroughAnyPath) {
  dattest::TempFolder folder;
  const auto path = folder / "client_portal.dat";
  write_container(path, 3);
  auto first = shared::open(path);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  auto second = shared::open(path);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->get(), second->get());

  fs::create_symlink(path, folder / "link.dat");
  EXPECT_EQ(shared::open(folder / "link.dat").value().get(), first->get());
  const auto here = fs::current_path();
  fs::current_path(folder.path());
  EXPECT_EQ(shared::open("client_portal.dat").value().get(), first->get());
  fs::current_path(here);
  EXPECT_EQ(shared::key(folder / "link.dat"), fs::canonical(path));
}

TEST(SharedTable, ReopensAChangedOrForgottenFile) {
  dattest::TempFolder folder;
  const auto path = folder / "client_cell_1.dat";
  write_container(path, 3);
  auto first = shared::open(path).value();
  EXPECT_EQ(first->dir().entries.size(), 3U);

  write_container(path, 4);
  auto changed = shared::open(path).value();
  EXPECT_NE(changed.get(), first.get());
  EXPECT_EQ(changed->dir().entries.size(), 4U);

  // Same length, later modification time.
  const auto stamp = shared::stamp(path).value();
  fs::last_write_time(path, *stamp.modified + std::chrono::seconds(5));
  auto touched = shared::open(path).value();
  EXPECT_NE(touched.get(), changed.get());
  EXPECT_EQ(shared::open(path).value().get(), touched.get());

  shared::forget(path);
  EXPECT_NE(shared::open(path).value().get(), touched.get());
}

TEST(SharedTable, KeepsOnlyInstallFilesAlive) {
  dattest::TempFolder folder;
  const fs::path install = folder.sub("install");
  const fs::path scratch = folder.sub("scratch");
  write_container(install / "client_portal.dat", 2);
  write_container(scratch / "client_portal.dat", 2);
  locate::protect_install(install);

  const DatFile* install_file = shared::open(install / "client_portal.dat").value().get();
  // Released by its only holder, but the table holds install files.
  EXPECT_EQ(shared::open(install / "client_portal.dat").value().get(), install_file);

  std::weak_ptr<const DatFile> weak;
  {
    auto held = shared::open(scratch / "client_portal.dat").value();
    weak = held;
  }
  EXPECT_TRUE(weak.expired());
  auto again = shared::open(scratch / "client_portal.dat");
  ASSERT_TRUE(again.has_value());
}

TEST(SharedTable, MissingAndDamagedFilesAreNotRecorded) {
  dattest::TempFolder folder;
  const auto missing = folder / "missing.dat";
  EXPECT_EQ(shared::open(missing).error().kind, DatError::Kind::Io);
  EXPECT_EQ(shared::key(missing), missing);
  EXPECT_EQ(shared::stamp(missing), std::nullopt);

  const auto broken = folder / "broken.dat";
  std::ofstream(broken) << std::string(2000, 'x');
  EXPECT_EQ(shared::open(broken).error().kind, DatError::Kind::BadMagic);
  // Mended in place: the next open reads the new content.
  write_container(broken, 1);
  EXPECT_TRUE(shared::open(broken).has_value());
}

}  // namespace
