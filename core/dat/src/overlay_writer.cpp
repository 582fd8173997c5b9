#include <ostrel/dat/overlay_writer.hpp>

#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/iteration.hpp>
#include <ostrel/dat/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/try.hpp>

#include <algorithm>

namespace ostrel::dat {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 16> kVersionMajor = {
    0xD2, 0xD7, 0xA7, 0x34, 0x2F, 0x72, 0x46, 0x4C, 0x8A, 0xB4, 0xEF, 0x51, 0x4F, 0x85, 0x6F, 0xFD};

// A mask that is a run of one bits from bit 31 down, then only zeros.
bool leading_run(std::uint32_t mask) {
  const std::uint32_t inverse = ~mask;
  return (inverse & (inverse + 1)) == 0;
}

}  // namespace

OverlayResult<OverlayWriter> OverlayWriter::open_or_create_in(
    SharedFolder folder, std::string_view name, const DatFile& base_with_layers,
    std::string_view base_name, std::string_view world_key, std::uint32_t date) {
  const fs::path path = folder->path() / fs::path(name);
  const DatFile base = base_with_layers.base();
  const Digest layout = overlay::fingerprint(base);
  if (world_key.size() > kManifestTextLimit || base_name.size() > kManifestTextLimit) {
    return std::unexpected(OverlayError::from(
        DatError::too_large(std::max(world_key.size(), base_name.size()), kManifestId)));
  }
  if (folder->is_file(name) && overlay::abandoned(*folder, name)) {
    if (auto removed = folder->remove(name); !removed) {
      return std::unexpected(OverlayError::from(DatError::io_error(removed.error())));
    }
  }
  if (folder->is_file(name)) {
    auto storage = folder->open_mut(name);
    if (!storage) {
      return std::unexpected(OverlayError::from(storage.error()));
    }
    auto dat = DatWriter::open_in_as(path, std::move(*storage), MODERN);
    if (!dat) {
      return std::unexpected(OverlayError::from(dat.error()));
    }
    auto found = dat->find(kManifestId);
    if (!found || !*found || (*found)->entry.compressed()) {
      return std::unexpected(OverlayError::not_overlay(path));
    }
    auto bytes = dat->read(kManifestId);
    if (!bytes) {
      return std::unexpected(OverlayError::not_overlay(path));
    }
    auto manifest = ContainerManifest::decode(*bytes);
    if (!manifest) {
      return std::unexpected(OverlayError::not_overlay(path));
    }
    if (manifest->world_key != world_key) {
      return std::unexpected(
          OverlayError::other_world(path, manifest->world_key, std::string(world_key)));
    }
    if (!overlay::matches_base(base, *manifest)) {
      auto [recorded, present] =
          overlay::mismatch_names(base, manifest->base_fingerprint, manifest->base_records);
      return std::unexpected(OverlayError::made_against(path, manifest->base_name,
                                                        std::move(recorded), std::move(present)));
    }
    bool dirty = false;
    if (manifest->base_fingerprint != layout) {
      manifest->base_fingerprint = layout;
      dirty = true;
    }
    if (!manifest->base_records) {
      if (auto records = overlay::records_digest(base)) {
        manifest->base_records = *records;
        dirty = true;
      }
    }
    std::vector<Tombstone> markers;
    auto marker_bytes = dat->read(kTombstonesId);
    if (marker_bytes) {
      auto decoded = decode_tombstones(*marker_bytes);
      if (!decoded) {
        return std::unexpected(OverlayError::from(decoded.error()));
      }
      markers = std::move(*decoded);
    } else if (marker_bytes.error().kind != DatError::Kind::NotFound) {
      return std::unexpected(OverlayError::from(marker_bytes.error()));
    }
    OverlayWriter writer(std::move(*dat), std::move(*manifest), base);
    for (const Tombstone& marker : markers) {
      // A marker with a mask is keyed by the bits it compares, whatever the stored id's
      // other bits say, so that lifting and re-adding it find the same key.
      const std::uint32_t key = marker.mask == 0 ? marker.id : marker.id & marker.mask;
      writer.tombstones_.emplace(std::make_pair(key, marker.mask), marker.iter);
      if (marker.mask != 0) {
        writer.masks_.insert(marker.mask);
      }
    }
    writer.dirty_ = dirty;
    writer.date_ = date;
    return writer;
  }

  auto storage = folder->create(name);
  if (!storage) {
    return std::unexpected(OverlayError::from(storage.error()));
  }
  DiskFileInfo header;
  header.magic = kMagic;
  header.block_size = std::max<std::uint32_t>(base.header().block_size, 256);
  header.file_size = 0x400 + 64 * header.block_size;
  header.data_set = base.header().data_set;
  header.data_subset = base.header().data_subset;
  header.eng_pack_vnum = 110;
  header.game_pack_vnum = 0;
  header.version_major = kVersionMajor;
  header.version_minor = 0x1A01;
  auto dat = DatWriter::create_in_as(path, std::move(*storage), MODERN, header);
  if (!dat) {
    return std::unexpected(OverlayError::from(dat.error()));
  }
  const std::uint8_t empty_list[4] = {0, 0, 0, 0};
  if (auto saved = dat->save(kIterationListId, empty_list, 1, 0, date); !saved) {
    return std::unexpected(OverlayError::from(saved.error()));
  }
  ContainerManifest manifest;
  manifest.world_key = std::string(world_key);
  manifest.base_name = std::string(base_name);
  manifest.base_fingerprint = layout;
  manifest.base_iterations = static_cast<std::uint32_t>(overlay::base_iterations(base).size());
  if (auto records = overlay::records_digest(base)) {
    manifest.base_records = *records;
  }
  OverlayWriter writer(std::move(*dat), std::move(manifest), base);
  writer.dirty_ = true;
  writer.date_ = date;
  if (auto flushed = writer.flush(date); !flushed) {
    return std::unexpected(OverlayError::from(flushed.error()));
  }
  return writer;
}

OverlayWriter::~OverlayWriter() {
  if (!dat_) {
    return;
  }
  if (auto flushed = flush(0); !flushed) {
    primitives::log::error(log_targets::kDat,
                           "the overlay {} lost its pending markers and manifest: {}",
                           dat_->path().string(), flushed.error().message());
  }
}

bool OverlayWriter::hidden(DataId id) const {
  if (tombstones_.contains({id.value, 0})) {
    return true;
  }
  return std::any_of(masks_.begin(), masks_.end(), [&](std::uint32_t mask) {
    return tombstones_.contains({id.value & mask, mask});
  });
}

bool OverlayWriter::base_serves(const DatFile& base, DataId id) const {
  return !hidden(id) && base.base().dir().contains(id);
}

DatResult<SaveOutcome> OverlayWriter::put(DataId id, std::span<const std::uint8_t> bytes,
                                          std::uint32_t version, std::uint32_t iteration,
                                          std::uint32_t date) {
  if (is_reserved(id)) {
    return std::unexpected(DatError::not_found(id));
  }
  date_ = date;
  // One replacing store: a failure leaves the old copy in place, never no copy at all.
  auto stored = dat_->save(id, bytes, version, iteration, date, SaveRule::Always);
  if (!stored) {
    return stored;
  }
  SaveOutcome outcome = *stored;
  if (outcome == SaveOutcome::Added && base_serves(base_, id)) {
    outcome = SaveOutcome::Replaced;
  }
  manifest_.hashes[id.value] = overlay::record_hash(bytes);
  dirty_ = true;
  return outcome;
}

DatResult<SaveOutcome> OverlayWriter::save(const DatFile& base, DataId id,
                                           std::span<const std::uint8_t> bytes,
                                           std::uint32_t version, std::uint32_t iteration,
                                           std::uint32_t date) {
  if (is_reserved(id)) {
    return std::unexpected(DatError::not_found(id));
  }
  date_ = date;
  const bool is_hidden = hidden(id);
  const DatFile bare = base.base();
  if (iteration != 0) {
    auto found = OSTREL_TRY(dat_->find(id));
    if (!is_hidden && !found) {
      const BtEntry* entry = bare.dir().find(id);
      if (entry != nullptr && entry->iteration > iteration) {
        return SaveOutcome::RefusedOlderIteration;
      }
    }
  }
  auto found = OSTREL_TRY(dat_->find(id));
  const bool in_overlay = found.has_value();
  auto stored = dat_->save(id, bytes, version, iteration, date);
  if (!stored) {
    return stored;
  }
  SaveOutcome outcome = *stored;
  if (!in_overlay && outcome == SaveOutcome::Added && !is_hidden && bare.dir().contains(id)) {
    outcome = SaveOutcome::Replaced;
  }
  if (outcome == SaveOutcome::RefusedOlderIteration) {
    return outcome;
  }
  manifest_.hashes[id.value] = overlay::record_hash(bytes);
  dirty_ = true;
  return outcome;
}

DatResult<void> OverlayWriter::write_markers(std::uint32_t date) {
  if (tombstones_.empty()) {
    OSTREL_TRY_VOID(dat_->delete_data(kTombstonesId, 0));
    return {};
  }
  std::vector<Tombstone> markers = tombstones();
  OSTREL_TRY_VOID(dat_->save(kTombstonesId, encode_tombstones(markers), 1, 0, date));
  return {};
}

DatResult<std::size_t> OverlayWriter::tombstone(DataId id, std::uint32_t mask, std::uint32_t iter) {
  const std::uint32_t key = mask == 0 ? id.value : id.value & mask;
  const bool added = tombstones_.emplace(std::make_pair(key, mask), iter).second;
  if (mask != 0) {
    masks_.insert(mask);
  }
  dirty_ = true;
  if (added) {
    // The marker first: a crash after it but before the deletions leaves the overlay's own
    // copies served (they come before markers), never the base record back.
    if (auto written = write_markers(date_); !written) {
      tombstones_.erase({key, mask});
      return std::unexpected(written.error());
    }
  }
  std::size_t deleted = 0;
  if (mask == 0) {
    if (!is_reserved(id)) {
      auto removed = OSTREL_TRY(dat_->delete_data(id, 0));
      deleted = removed ? 1 : 0;
      manifest_.hashes.erase(id.value);
    }
  } else {
    std::vector<DataId> ids;
    if (leading_run(mask)) {
      auto listed = OSTREL_TRY(dat_->ids_in_range(key, key | ~mask));
      ids = std::move(listed);
    } else {
      auto listed = OSTREL_TRY(dat_->ids_in_range(0, 0xFFFFFFFF));
      ids = std::move(listed);
    }
    for (DataId x : ids) {
      if ((x.value & mask) != key || is_reserved(x)) {
        continue;
      }
      auto removed = OSTREL_TRY(dat_->delete_data(x, 0));
      if (removed) {
        ++deleted;
      }
    }
    std::erase_if(manifest_.hashes, [&](const auto& item) { return (item.first & mask) == key; });
  }
  OSTREL_TRY_VOID(flush(date_));
  return deleted;
}

bool OverlayWriter::lift_tombstone(DataId id, std::uint32_t mask) {
  if (tombstones_.erase({id.value, mask}) == 0) {
    return false;
  }
  if (mask != 0 && std::none_of(tombstones_.begin(), tombstones_.end(),
                                [&](const auto& item) { return item.first.second == mask; })) {
    masks_.erase(mask);
  }
  dirty_ = true;
  return true;
}

DatResult<bool> OverlayWriter::revert(DataId id) {
  if (is_reserved(id)) {
    return std::unexpected(DatError::not_found(id));
  }
  auto removed = dat_->delete_data(id, 0);
  if (!removed) {
    return removed;
  }
  const bool had_hash = manifest_.hashes.erase(id.value) != 0;
  if (*removed || had_hash) {
    dirty_ = true;
    OSTREL_TRY_VOID(flush(date_));
  }
  return *removed;
}

std::optional<Digest> OverlayWriter::hash_of(DataId id) const {
  auto found = manifest_.hashes.find(id.value);
  if (found == manifest_.hashes.end()) {
    return std::nullopt;
  }
  return found->second;
}

DatResult<void> OverlayWriter::add_iteration(std::uint32_t iteration, std::uint32_t date) {
  date_ = date;
  return dat_->add_iteration(iteration, date);
}

DatResult<void> OverlayWriter::set_exact_iterations(std::vector<std::uint32_t> list,
                                                    std::uint32_t date) {
  date_ = date;
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  std::vector<std::int32_t> numbers(list.begin(), list.end());
  OSTREL_TRY_VOID(dat_->save(kIterationListId, iteration::encode(numbers), 1, 0, date));
  manifest_.exact_iterations = true;
  dirty_ = true;
  return {};
}

DatResult<std::vector<std::uint32_t>> OverlayWriter::iterations() {
  auto list = OSTREL_TRY(dat_->iteration_list());
  return std::vector<std::uint32_t>(list.begin(), list.end());
}

std::vector<Tombstone> OverlayWriter::tombstones() const {
  std::vector<Tombstone> out;
  out.reserve(tombstones_.size());
  for (const auto& [key, iter] : tombstones_) {
    out.push_back({key.first, key.second, iter});
  }
  return out;
}

DatResult<void> OverlayWriter::set_world_key(std::string key) {
  if (key.size() > kManifestTextLimit) {
    return std::unexpected(DatError::too_large(key.size(), kManifestId));
  }
  if (key != manifest_.world_key) {
    manifest_.world_key = std::move(key);
    dirty_ = true;
  }
  return {};
}

DatResult<void> OverlayWriter::flush(std::uint32_t date) {
  if (!dirty_) {
    return {};
  }
  auto encoded = OSTREL_TRY(manifest_.encode());
  if (auto written = write_markers(date); !written) {
    return written;
  }
  OSTREL_TRY_VOID(dat_->save(kManifestId, encoded, 1, 0, date));
  dirty_ = false;
  return {};
}

}  // namespace ostrel::dat
