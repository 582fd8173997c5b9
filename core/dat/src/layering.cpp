// Laying overlays and client layers over a store's containers, and stores without files.

#include <ostrel/dat/store.hpp>
#include <ostrel/dat/writer.hpp>
#include <ostrel/primitives/try.hpp>

namespace ostrel::dat {

namespace {

constexpr std::array<std::uint8_t, 16> kVersionMajor = {
    0xD2, 0xD7, 0xA7, 0x34, 0x2F, 0x72, 0x46, 0x4C, 0x8A, 0xB4, 0xEF, 0x51, 0x4F, 0x85, 0x6F, 0xFD};

DatResult<SharedDat> empty_container(std::string_view name, std::uint32_t block_size,
                                     std::uint32_t data_set) {
  DiskFileInfo header;
  header.magic = kMagic;
  header.block_size = block_size;
  header.file_size = 64 * block_size + 1024;
  header.data_set = data_set;
  header.eng_pack_vnum = 110;
  header.version_major = kVersionMajor;
  header.version_minor = 6657;
  auto memory = std::make_shared<MemoryFile>();
  {
    auto writer = OSTREL_TRY(DatWriter::create_in_as(
        std::filesystem::path(name), std::make_unique<MemoryFile>(*memory), MODERN, header));
    OSTREL_TRY_VOID(writer.close());
  }
  auto file = OSTREL_TRY(DatFile::header_only(std::filesystem::path(name), memory, MODERN));
  OSTREL_TRY_VOID(file.load_directory());
  return std::make_shared<const DatFile>(std::move(file));
}

}  // namespace

DatResult<RetailDatStore> RetailDatStore::empty() {
  auto portal = OSTREL_TRY(empty_container("client_portal.dat", 1024, 1));
  auto cell = OSTREL_TRY(empty_container("client_cell_1.dat", 256, 2));
  auto local = OSTREL_TRY(empty_container("client_local_English.dat", 1024, 3));
  return RetailDatStore(std::move(portal), std::move(cell), std::move(local));
}

OverlayResult<RetailDatStore> RetailDatStore::with_overlay(
    const OverlayDir& dir, std::optional<std::string> world_key) && {
  const bool local_is_portal = local_ == portal_;
  auto lay = [&](ModernDat kind, SharedDat& slot) -> OverlayResult<void> {
    auto layer = OSTREL_TRY(dir.layer_over(kind, *slot, world_key));
    if (layer) {
      slot = std::make_shared<const DatFile>(slot->layered(*layer));
    }
    return {};
  };
  OSTREL_TRY_VOID(lay(ModernDat::Portal, portal_));
  OSTREL_TRY_VOID(lay(ModernDat::Cell, cell_));
  if (local_is_portal) {
    local_ = portal_;
  } else
    OSTREL_TRY_VOID(lay(ModernDat::Local, local_));
  if (SharedDat high = highres()) {
    OSTREL_TRY_VOID(lay(ModernDat::HighRes, high));
    const std::lock_guard guard(highres_lock_);
    highres_ = std::move(high);
    highres_raw_.store(highres_.get(), std::memory_order_release);
  }
  overlay_ = StoreOverlay{dir, std::move(world_key)};
  return std::move(*this);
}

RetailDatStore RetailDatStore::without_overlay() && {
  const bool local_is_portal = local_ == portal_;
  auto strip = [](SharedDat& slot) {
    if (slot && slot->layer()) {
      slot = std::make_shared<const DatFile>(slot->without_overlay());
    }
  };
  strip(portal_);
  strip(cell_);
  if (local_is_portal) {
    local_ = portal_;
  } else {
    strip(local_);
  }
  if (SharedDat high = highres(); high && high->layer()) {
    strip(high);
    const std::lock_guard guard(highres_lock_);
    highres_ = std::move(high);
    highres_raw_.store(highres_.get(), std::memory_order_release);
  }
  overlay_.reset();
  return std::move(*this);
}

RetailDatStore RetailDatStore::with_client_layer(const ClientLayer& layer) && {
  const bool local_is_portal = local_ == portal_;
  if (portal_->era() == layer.era) {
    portal_ = std::make_shared<const DatFile>(portal_->with_client_layer(layer.layer));
    if (local_is_portal) {
      local_ = portal_;
    }
  }
  SharedDat& companion =
      layer.era == ContainerEra::Modern ? companions_.modern_portal : companions_.classic_portal;
  if (companion) {
    companion = std::make_shared<const DatFile>(companion->with_client_layer(layer.layer));
  }
  return std::move(*this);
}

bool RetailDatStore::has_overlay() const {
  for (const SharedDat& file : {portal_, cell_, local_, highres()}) {
    if (file && file->layer()) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> RetailDatStore::overlay_world() const {
  for (const SharedDat& file : {portal_, cell_, local_, highres()}) {
    if (file && file->layer()) {
      return file->layer()->manifest.world_key;
    }
  }
  return std::nullopt;
}

}  // namespace ostrel::dat
