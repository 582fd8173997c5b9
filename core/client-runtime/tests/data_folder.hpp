#pragma once

// A data folder the test writes: the portal, cell (and in the modern layout the local
// language) containers, the portal holding the given records.

#include "dat_builder.hpp"
#include "table_bytes.hpp"
#include "temp_folder.hpp"

#include <ostrel/client-runtime/app.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/dat/overlay.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/dat/store.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace ostrel::client_runtime::testing {

// Whether the containers carry the iteration numbers of a set the client plays: the end of
// retail set (portal 2072, cell 982, local 994) or the 1999 launch set (portal 102, cell 67).
enum class Played : bool { No, Yes };

// A data folder of the given era whose portal container holds the given records.
class DataFolder {
 public:
  DataFolder(dattest::Era era, const std::map<std::uint32_t, assets::test::Bytes>& records,
             Played played = Played::No)
      : era_(era) {
    const bool modern = era == dattest::Era::Modern;
    const auto number = [&](dattest::RawDat& out, std::uint32_t iteration) {
      if (played == Played::No) {
        return;
      }
      if (modern) {
        out.add(dat::kIterationListId.value, dattest::iteration_record(1, {iteration}));
      } else {
        out.classic_iteration = iteration;
      }
    };
    dattest::RawDat portal(era, 1024);
    for (const auto& [id, bytes] : records) {
      portal.add(id, bytes.data);
    }
    number(portal, modern ? 2072 : 102);
    portal.finish();
    dattest::RawDat cell(era, 256);
    number(cell, modern ? 982 : 67);
    cell.finish();
    if (modern) {
      portal.save(folder_ / "client_portal.dat");
      cell.save(folder_ / "client_cell_1.dat");
      dattest::RawDat local(era, 1024);
      number(local, 994);
      local.finish();
      local.save(folder_ / "client_local_English.dat");
    } else {
      portal.save(folder_ / "portal.dat");
      cell.save(folder_ / "cell.dat");
    }
  }

  SharedStore open() const {
    auto store = era_ == dattest::Era::Modern
                     ? dat::RetailDatStore::open_dir(folder_.path())
                     : dat::RetailDatStore::open_classic_dir(folder_.path());
    EXPECT_TRUE(store) << store.error().message();
    return std::make_shared<const dat::RetailDatStore>(std::move(*store));
  }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  dattest::Era era_;
  dattest::TempFolder folder_;
};

// An overlay container of the world in the folder, made over the store's portal file and
// holding one record.
inline void write_world_overlay(const std::filesystem::path& folder,
                                const dat::RetailDatStore& store, std::string_view world_key) {
  auto dir = dat::OverlayDir::at(folder);
  ASSERT_TRUE(dir.has_value()) << dir.error().message();
  const dat::SharedDat portal = store.target_file(dat::ModernDat::Portal);
  ASSERT_TRUE(portal);
  auto writer = dir->writer(dat::ModernDat::Portal, *portal, "client_portal.dat", world_key, 1000);
  ASSERT_TRUE(writer.has_value()) << writer.error().message();
  const std::vector<std::uint8_t> bytes(16, 7);
  ASSERT_TRUE(writer->put(primitives::DataId{0x06000001}, bytes, 1, 1, 1000).has_value());
  ASSERT_TRUE(writer->flush(1000).has_value());
}

}  // namespace ostrel::client_runtime::testing
