#include <ostrel/dat/shared.hpp>
#include <ostrel/dat/store.hpp>

#include <ostrel/dat/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace ostrel::dat {

namespace fs = std::filesystem;

KindFamily family_of(DbType kind) {
  switch (kind) {
    case DbType::LandBlock:
    case DbType::Lbi:
    case DbType::Cell:
      return KindFamily::Cell;
    case DbType::UiLayout:
    case DbType::StringTable:
    case DbType::FontLocal:
    case DbType::StringState:
      return KindFamily::Local;
    // Never read from the client's files.
    case DbType::Lbo:
    case DbType::Instantiation:
    case DbType::AnimationHook:
    case DbType::WeenieDef:
    case DbType::WTreasureSystem:
    case DbType::WCraftTable:
    case DbType::GameEventDb:
    case DbType::MutateFilter:
      return KindFamily::Refused;
    default:
      return KindFamily::Portal;
  }
}

DbType cell_kind(DataId id) {
  const std::uint32_t low = id.value & 0xFFFF;
  if (id == kIterationListId) {
    return DbType::None;
  }
  if (low == 0xFFFF) {
    return DbType::LandBlock;
  }
  if (low == 0xFFFE) {
    return DbType::Lbi;
  }
  if (low >= 0x0100) {
    return DbType::Cell;
  }
  return DbType::None;
}

namespace store {

namespace {

struct AssetKindRow {
  DbType kind;
  primitives::RecordKind asset_kind;
};

// In this order, each record kind with the `AssetKind` family that lists it.
constexpr std::array<AssetKindRow, 22> kAssetKinds{{
    {DbType::LandBlock, 19},     {DbType::Lbi, 20},
    {DbType::Cell, 21},          {DbType::GfxObj, 0},
    {DbType::Setup, 1},          {DbType::Anim, 2},
    {DbType::Palette, 3},        {DbType::SurfaceTexture, 4},
    {DbType::RenderSurface, 5},  {DbType::Surface, 6},
    {DbType::MTable, 7},         {DbType::Wave, 8},
    {DbType::Environment, 9},    {DbType::PalSet, 10},
    {DbType::Clothing, 11},      {DbType::DegradeInfo, 12},
    {DbType::Scene, 13},         {DbType::Region, 14},
    {DbType::STable, 15},        {DbType::ParticleEmitter, 16},
    {DbType::PhysicsScript, 17}, {DbType::PhysicsScriptTable, 18},
}};

}  // namespace

std::vector<DbType> db_types_for(primitives::AssetKind asset_kind) {
  std::vector<DbType> out;
  for (const auto& row : kAssetKinds) {
    if (row.asset_kind == primitives::record_kind(asset_kind)) {
      out.push_back(row.kind);
    }
  }
  return out;
}

}  // namespace store

namespace {

DatResult<SharedDat> open_shared(const fs::path& path) {
  return store::shared::open(path);
}

DatResult<SharedDat> open_era(const fs::path& path, ContainerEra expected) {
  auto file = open_shared(path);
  if (!file) {
    return file;
  }
  if ((*file)->era() != expected) {
    return std::unexpected(DatError::wrong_era(path, (*file)->era(), expected));
  }
  return file;
}

bool regular_file_at(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

DatResult<std::vector<std::uint8_t>> read_from(const SharedDat& file, DataId id) {
  return file->read(id);
}

}  // namespace

RetailDatStore::RetailDatStore(SharedDat portal, SharedDat cell, SharedDat local)
    : portal_(std::move(portal)), cell_(std::move(cell)), local_(std::move(local)) {}

RetailDatStore::RetailDatStore(const RetailDatStore& other)
    : portal_(other.portal_),
      cell_(other.cell_),
      local_(other.local_),
      companions_(other.companions_),
      client_dir_(other.client_dir_),
      overlay_(other.overlay_) {
  // A filled slot is copied filled; an empty one becomes a new empty slot, so a later grant
  // on one store is not seen by a copy made before it.
  if (auto filled = other.highres()) {
    fill_highres(std::move(filled));
  }
}

RetailDatStore& RetailDatStore::operator=(const RetailDatStore& other) {
  if (this != &other) {
    RetailDatStore copy(other);
    *this = std::move(copy);
  }
  return *this;
}

RetailDatStore::RetailDatStore(RetailDatStore&& other) noexcept
    : portal_(std::move(other.portal_)),
      cell_(std::move(other.cell_)),
      local_(std::move(other.local_)),
      highres_(std::move(other.highres_)),
      companions_(std::move(other.companions_)),
      client_dir_(std::move(other.client_dir_)),
      overlay_(std::move(other.overlay_)) {
  highres_raw_.store(highres_.get(), std::memory_order_release);
  other.highres_raw_.store(nullptr, std::memory_order_release);
}

RetailDatStore& RetailDatStore::operator=(RetailDatStore&& other) noexcept {
  if (this != &other) {
    portal_ = std::move(other.portal_);
    cell_ = std::move(other.cell_);
    local_ = std::move(other.local_);
    {
      const std::lock_guard guard(highres_lock_);
      highres_ = std::move(other.highres_);
      highres_raw_.store(highres_.get(), std::memory_order_release);
    }
    other.highres_raw_.store(nullptr, std::memory_order_release);
    companions_ = std::move(other.companions_);
    client_dir_ = std::move(other.client_dir_);
    overlay_ = std::move(other.overlay_);
  }
  return *this;
}

// ---- opening ----

DatResult<RetailDatStore> RetailDatStore::open_dir(const fs::path& folder) {
  std::array<SharedDat, 3> files;
  const std::array kinds{ModernDat::Portal, ModernDat::Cell, ModernDat::Local};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    auto file = OSTREL_TRY(open_era(in_dir(kinds[i], folder), ContainerEra::Modern));
    files[i] = std::move(file);
  }
  RetailDatStore store(files[0], files[1], files[2]);
  store.client_dir_ = folder;
  primitives::log::debug(log_targets::kDat, "opened the modern data set in {}", folder.string());
  return store;
}

DatResult<RetailDatStore> RetailDatStore::open_classic_dir(const fs::path& folder) {
  auto portal = OSTREL_TRY(open_shared(in_dir(ClassicDat::Portal, folder)));
  auto cell = OSTREL_TRY(open_shared(in_dir(ClassicDat::Cell, folder)));
  auto store = classic_of(std::move(portal), std::move(cell));
  if (store) {
    store->client_dir_ = folder;
  }
  return store;
}

DatResult<RetailDatStore> RetailDatStore::classic_of(SharedDat portal, SharedDat cell) {
  for (const auto* file : {&portal, &cell}) {
    if ((*file)->era() != ContainerEra::Classic) {
      return std::unexpected(
          DatError::wrong_era((*file)->path(), (*file)->era(), ContainerEra::Classic));
    }
  }
  SharedDat local = portal;
  return RetailDatStore(std::move(portal), std::move(cell), std::move(local));
}

DatResult<RetailDatStore> RetailDatStore::open_classic_with_modern(const fs::path& classic,
                                                                   const fs::path& modern) {
  // The modern cell is optional: any failure leaves the store without one.
  SharedDat modern_cell;
  if (auto cell = open_shared(in_dir(ModernDat::Cell, modern));
      cell && (*cell)->era() == ContainerEra::Modern) {
    modern_cell = std::move(*cell);
  }
  auto store = open_classic_dir(classic);
  if (!store) {
    return store;
  }
  auto portal = OSTREL_TRY(open_shared(in_dir(ModernDat::Portal, modern)));
  auto local = OSTREL_TRY(open_shared(in_dir(ModernDat::Local, modern)));
  auto combined =
      std::move(*store).beside_modern(std::move(portal), std::move(local), std::move(modern_cell));
  if (!combined) {
    return combined;
  }
  const fs::path highres = in_dir(ModernDat::HighRes, modern);
  if (regular_file_at(highres)) {
    auto file = OSTREL_TRY(open_shared(highres));
    combined->companions_.modern_highres = std::move(file);
  }
  return combined;
}

DatResult<RetailDatStore> RetailDatStore::beside_modern(SharedDat modern_portal,
                                                        SharedDat modern_local,
                                                        SharedDat modern_cell) && {
  if (portal_->era() != ContainerEra::Classic) {
    return std::unexpected(
        DatError::wrong_era(portal_->path(), portal_->era(), ContainerEra::Classic));
  }
  if (modern_local->era() != ContainerEra::Modern) {
    return std::unexpected(
        DatError::wrong_era(modern_local->path(), modern_local->era(), ContainerEra::Modern));
  }
  if (modern_portal->era() != ContainerEra::Modern) {
    return std::unexpected(
        DatError::wrong_era(modern_portal->path(), modern_portal->era(), ContainerEra::Modern));
  }
  RetailDatStore store = std::move(*this);
  store.local_ = std::move(modern_local);
  store.companions_.modern_portal = std::move(modern_portal);
  store.companions_.cell = std::move(modern_cell);
  store.client_dir_.reset();
  return store;
}

DatResult<RetailDatStore> RetailDatStore::beside_classic(SharedDat classic_portal,
                                                         SharedDat classic_cell) && {
  if (classic_portal->era() != ContainerEra::Classic) {
    return std::unexpected(
        DatError::wrong_era(classic_portal->path(), classic_portal->era(), ContainerEra::Classic));
  }
  RetailDatStore store = std::move(*this);
  store.companions_.classic_portal = std::move(classic_portal);
  store.companions_.cell = classic_cell && classic_cell->era() == ContainerEra::Classic
                               ? std::move(classic_cell)
                               : nullptr;
  return store;
}

DatResult<RetailDatStore> RetailDatStore::with_classic_portal(const fs::path& classic_folder) && {
  auto portal = OSTREL_TRY(open_shared(in_dir(ClassicDat::Portal, classic_folder)));
  SharedDat cell;
  if (auto opened = open_shared(in_dir(ClassicDat::Cell, classic_folder))) {
    cell = std::move(*opened);
  }
  return std::move(*this).beside_classic(std::move(portal), std::move(cell));
}

// ---- the high-resolution slot ----

SharedDat RetailDatStore::highres() const {
  if (highres_raw_.load(std::memory_order_acquire) == nullptr) {
    return nullptr;
  }
  // Once published the pointer never changes, so reading it needs no lock.
  return highres_;
}

void RetailDatStore::fill_highres(SharedDat file) const {
  const std::lock_guard guard(highres_lock_);
  if (highres_) {
    return;  // filled meanwhile: the first value stays
  }
  highres_ = std::move(file);
  highres_raw_.store(highres_.get(), std::memory_order_release);
}

DatResult<bool> RetailDatStore::grant_highres() const {
  if (highres_granted()) {
    return true;
  }
  // The high-resolution container is a modern file; a classic store never reads it.
  if (!client_dir_ || portal_->era() != ContainerEra::Modern) {
    return false;
  }
  const fs::path path = in_dir(ModernDat::HighRes, *client_dir_);
  if (!regular_file_at(path)) {
    return false;
  }
  auto file = OSTREL_TRY(open_era(path, ContainerEra::Modern));
  if (overlay_) {
    auto layer = overlay_->dir.layer_over(ModernDat::HighRes, *file, overlay_->world_key);
    if (!layer) {
      if (layer.error().kind == OverlayError::Kind::Dat) {
        return std::unexpected(layer.error().dat);
      }
      // The container still serves its own records; the overlay that does not fit it is
      // left off, and said so.
      primitives::log::warn(log_targets::kDat, "the high-resolution overlay is not used: {}",
                            layer.error().message());
    } else if (*layer) {
      file = std::make_shared<const DatFile>(file->layered(**layer));
    }
  }
  fill_highres(std::move(file));
  return true;
}

SharedDat RetailDatStore::target_file(ModernDat kind) const {
  switch (kind) {
    case ModernDat::Portal:
      return portal_;
    case ModernDat::Cell:
      return cell_;
    case ModernDat::Local:
      return local_;
    case ModernDat::HighRes:
      return highres();
  }
  return nullptr;
}

// ---- routing ----

bool RetailDatStore::companion_serves(DataId id) const {
  const auto& companion = companions_.modern_portal;
  if (!companion || portal_->world_contains(id) || !companion->entry(id)) {
    return false;
  }
  // A degrade record is not taken from the companion when the portal holds the model it
  // degrades.
  if (divine::divine_type(id) == DbType::DegradeInfo &&
      portal_->entry(DataId{(id.value & 0x00FFFFFF) | 0x01000000})) {
    return false;
  }
  return true;
}

const DatFile& RetailDatStore::portal_for(DataId id) const {
  if (const DatFile* high = highres_raw_.load(std::memory_order_acquire);
      high != nullptr && high->entry(id)) {
    return *high;
  }
  if (companion_serves(id)) {
    return *companions_.modern_portal;
  }
  return *portal_;
}

DatResult<std::vector<std::uint8_t>> RetailDatStore::read_portal(DataId id) const {
  return portal_for(id).read(id);
}

DatResult<std::vector<std::uint8_t>> RetailDatStore::read_cell(DataId id) const {
  return read_from(cell_, id);
}

DatResult<std::vector<std::uint8_t>> RetailDatStore::read_typed(DbType kind, DataId id) const {
  switch (family_of(kind)) {
    case KindFamily::Cell:
      return read_from(cell_, id);
    case KindFamily::Local:
      return read_from(local_, id);
    case KindFamily::Refused:
      return std::unexpected(DatError::not_found(id));
    case KindFamily::Portal:
      return read_portal(id);
  }
  return std::unexpected(DatError::not_found(id));
}

std::optional<DbType> RetailDatStore::resolve(DataId id) const {
  const DbType kind = divine::divine_type(id);
  const KindFamily family = family_of(kind);
  if (kind != DbType::None && family == KindFamily::Local) {
    if (local_->entry(id)) {
      return kind;
    }
  } else if (kind != DbType::None && family == KindFamily::Portal) {
    const DatFile* high = highres_raw_.load(std::memory_order_acquire);
    if (portal_->entry(id) || (high != nullptr && high->entry(id)) || companion_serves(id)) {
      return kind;
    }
  }
  if (cell_->entry(id)) {
    const DbType in_cell = cell_kind(id);
    if (in_cell != DbType::None) {
      return in_cell;
    }
  }
  return std::nullopt;
}

ContainerEra RetailDatStore::era_of(DataId id) const {
  // The portal rule reads from the high-resolution container first, so its records have
  // that container's era.
  if (const DatFile* high = highres_raw_.load(std::memory_order_acquire); high != nullptr) {
    const DbType kind = divine::divine_type(id);
    if (family_of(kind) == KindFamily::Portal && high->entry(id)) {
      return high->era();
    }
  }
  if (portal_->world_contains(id)) {
    return portal_->era();
  }
  if (cell_->entry(id)) {
    return cell_->era();
  }
  if (companion_serves(id)) {
    return ContainerEra::Modern;
  }
  if (local_ == portal_) {
    return portal_->era();
  }
  if (local_->entry(id)) {
    return ContainerEra::Modern;
  }
  return portal_->era();
}

std::vector<DataId> RetailDatStore::ids_of(DbType kind) const {
  std::vector<DataId> out;
  auto gather = [&](const DatFile& file, auto keep) {
    auto stream = file.iter_ids();
    while (auto next = stream.next()) {
      if (keep(next->first)) {
        out.push_back(next->first);
      }
    }
  };
  auto of_kind = [kind](DataId id) { return divine::divine_type(id) == kind; };
  switch (family_of(kind)) {
    case KindFamily::Cell:
      gather(*cell_, [kind](DataId id) { return cell_kind(id) == kind; });
      break;
    case KindFamily::Local:
      gather(*local_, of_kind);
      break;
    case KindFamily::Refused:
      return out;
    case KindFamily::Portal:
      if (kind == DbType::None) {
        return out;
      }
      gather(*portal_, of_kind);
      if (auto high = highres()) {
        gather(*high, of_kind);
      }
      if (companions_.modern_portal) {
        gather(*companions_.modern_portal,
               [&](DataId id) { return of_kind(id) && companion_serves(id); });
      }
      break;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<DataId> RetailDatStore::ids_of_asset_kind(primitives::AssetKind asset_kind) const {
  std::vector<DataId> out;
  for (DbType kind : store::db_types_for(asset_kind)) {
    auto ids = ids_of(kind);
    out.insert(out.end(), ids.begin(), ids.end());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// ---- derived stores ----

std::optional<RetailDatStore> RetailDatStore::modern_companion_files() const {
  if (!companions_.modern_portal) {
    return std::nullopt;
  }
  RetailDatStore store(companions_.modern_portal, cell_, local_);
  if (companions_.modern_highres) {
    store.fill_highres(companions_.modern_highres);
  }
  return store;
}

std::optional<RetailDatStore> RetailDatStore::object_files(ContainerEra era) const {
  if (era == portal_->era()) {
    return std::nullopt;
  }
  if (era == ContainerEra::Modern) {
    if (!companions_.modern_portal) {
      return std::nullopt;
    }
    RetailDatStore store(companions_.modern_portal, cell_, local_);
    if (auto high = highres()) {
      store.fill_highres(std::move(high));
    } else if (companions_.modern_highres) {
      store.fill_highres(companions_.modern_highres);
    }
    return store;
  }
  if (!companions_.classic_portal) {
    return std::nullopt;
  }
  return RetailDatStore(companions_.classic_portal, cell_, local_);
}

std::optional<RetailDatStore> RetailDatStore::interior_files(ContainerEra era) const {
  auto store = object_files(era);
  if (!store || !companions_.cell) {
    return std::nullopt;
  }
  store->cell_ = companions_.cell;
  return store;
}

std::optional<RetailDatStore> RetailDatStore::modern_files() const {
  if (portal_->era() == ContainerEra::Modern) {
    return *this;
  }
  return modern_companion_files();
}

// ---- AssetSource ----

std::expected<std::vector<std::uint8_t>, primitives::AssetSourceError> RetailDatStore::read(
    DataId id) const {
  const auto kind = resolve(id);
  if (!kind) {
    return std::unexpected(primitives::AssetSourceError::not_found(id));
  }
  auto bytes = read_typed(*kind, id);
  if (!bytes) {
    return std::unexpected(to_source_error(bytes.error()));
  }
  return std::move(*bytes);
}

bool RetailDatStore::exists(DataId id) const {
  return resolve(id).has_value();
}

std::vector<DataId> RetailDatStore::iter_type(primitives::RecordKind kind) const {
  return ids_of_asset_kind(static_cast<primitives::AssetKind>(kind));
}

ContainerEra RetailDatStore::container_era() const {
  return portal_->era();
}

ContainerEra RetailDatStore::container_era_of(DataId id) const {
  return era_of(id);
}

}  // namespace ostrel::dat
