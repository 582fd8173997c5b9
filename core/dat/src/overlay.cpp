#include <ostrel/dat/overlay.hpp>

#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/iteration.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ostrel::dat {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBaseNames[] = {
    "client_portal.dat",  "client_cell_1.dat", "client_local_English.dat",
    "client_highres.dat", "portal.dat",        "cell.dat"};

bool same_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

std::shared_ptr<const DatStorage> shared_storage(std::unique_ptr<DatStorage> storage) {
  return std::shared_ptr<const DatStorage>(std::move(storage));
}

}  // namespace

// ---- errors ----

OverlayError OverlayError::from(DatError error) {
  OverlayError e;
  e.kind = Kind::Dat;
  e.dat = std::move(error);
  return e;
}

OverlayError OverlayError::made_against(fs::path path, std::string base_name, std::string recorded,
                                        std::string present) {
  OverlayError e;
  e.kind = Kind::MadeAgainst;
  e.text = fmt::format("{0} was made against {1} {2}, and this {1} is {3}", path.string(),
                       base_name, recorded, present);
  return e;
}

OverlayError OverlayError::other_world(fs::path path, std::string manifest_key,
                                       std::string wanted_key) {
  OverlayError e;
  e.kind = Kind::OtherWorld;
  e.text = fmt::format("{} holds the overlay of the world {}, not of {}", path.string(),
                       primitives::to_form(manifest_key), primitives::to_form(wanted_key));
  e.container = std::move(path);
  e.held_key = std::move(manifest_key);
  return e;
}

OverlayError OverlayError::base_folder(fs::path path) {
  OverlayError e;
  e.kind = Kind::BaseFolder;
  e.text = fmt::format("{} holds base data files and is not an overlay folder", path.string());
  return e;
}

OverlayError OverlayError::not_overlay(fs::path path) {
  OverlayError e;
  e.kind = Kind::NotOverlay;
  e.text = fmt::format("{} is not an overlay container", path.string());
  return e;
}

std::string OverlayError::message() const {
  return kind == Kind::Dat ? dat.message() : text;
}

void write_form(std::string& out, const OverlayError& error) {
  switch (error.kind) {
    case OverlayError::Kind::Dat:
      out += "Dat(";
      write_form(out, error.dat);
      out += ')';
      return;
    case OverlayError::Kind::MadeAgainst:
      primitives::write_wrapped(out, "MadeAgainst", error.text);
      return;
    case OverlayError::Kind::OtherWorld:
      primitives::write_wrapped(out, "OtherWorld", error.text);
      return;
    case OverlayError::Kind::BaseFolder:
      primitives::write_wrapped(out, "BaseFolder", error.text);
      return;
    case OverlayError::Kind::NotOverlay:
      primitives::write_wrapped(out, "NotOverlay", error.text);
      return;
  }
}

std::string_view overlay_file_name(ModernDat kind) {
  switch (kind) {
    case ModernDat::Portal:
      return "overlay_portal.dat";
    case ModernDat::Cell:
      return "overlay_cell.dat";
    case ModernDat::Local:
      return "overlay_local.dat";
    case ModernDat::HighRes:
      return "overlay_highres.dat";
  }
  return "overlay_unknown.dat";
}

// ---- layers ----

namespace overlay {

bool matches_base(const DatFile& base, const ContainerManifest& manifest) {
  return is_named_base(base.base(), manifest.base_fingerprint, manifest.base_records);
}

bool abandoned(const DatFolder& folder, std::string_view name) {
  auto storage = folder.open(name);
  if (!storage) {
    return false;
  }
  auto file =
      DatFile::header_only(folder.path() / fs::path(name), shared_storage(std::move(*storage)));
  if (!file || !file->load_directory()) {
    return false;
  }
  auto manifest = file->read(kManifestId);
  if (manifest || manifest.error().kind != DatError::Kind::NotFound) {
    return false;
  }
  for (const BtEntry& entry : file->dir().entries) {
    if (entry.id != kIterationListId) {
      return false;
    }
  }
  auto list = file->read(kIterationListId);
  if (!list) {
    return false;
  }
  auto numbers = iteration::decode(*list);
  return numbers && numbers->empty();
}

}  // namespace overlay

std::expected<std::shared_ptr<Layer>, OverlayError> Layer::over(
    const DatFile& base, DatFile overlay_file, const std::optional<std::string>& world_key) {
  const fs::path path = overlay_file.path();
  const DatFile own = overlay_file.base();
  auto manifest_bytes = own.read(kManifestId);
  if (!manifest_bytes) {
    return std::unexpected(OverlayError::not_overlay(path));
  }
  auto manifest = ContainerManifest::decode(*manifest_bytes);
  if (!manifest) {
    return std::unexpected(OverlayError::not_overlay(path));
  }
  if (world_key && *world_key != manifest->world_key) {
    return std::unexpected(OverlayError::other_world(path, manifest->world_key, *world_key));
  }
  const DatFile bare = base.base();
  if (!overlay::matches_base(bare, *manifest)) {
    auto [recorded, present] =
        overlay::mismatch_names(bare, manifest->base_fingerprint, manifest->base_records);
    return std::unexpected(OverlayError::made_against(path, manifest->base_name,
                                                      std::move(recorded), std::move(present)));
  }
  std::vector<Tombstone> markers;
  if (auto bytes = own.read(kTombstonesId)) {
    auto decoded = decode_tombstones(*bytes);
    if (!decoded) {
      return std::unexpected(OverlayError::from(decoded.error()));
    }
    markers = std::move(*decoded);
  } else if (bytes.error().kind != DatError::Kind::NotFound) {
    return std::unexpected(OverlayError::from(bytes.error()));
  }
  std::vector<std::uint32_t> own_iterations;
  if (auto bytes = own.read(kIterationListId)) {
    if (auto numbers = iteration::decode(*bytes)) {
      for (std::int32_t n : *numbers) {
        own_iterations.push_back(static_cast<std::uint32_t>(n));
      }
    }
  }
  std::vector<std::uint32_t> merged;
  if (!manifest->exact_iterations) {
    merged = overlay::base_iterations(bare);
  }
  merged.insert(merged.end(), own_iterations.begin(), own_iterations.end());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());

  auto layer = std::make_shared<Layer>(std::move(overlay_file));
  layer->path = path;
  for (const Tombstone& marker : markers) {
    if (marker.mask == 0) {
      layer->tombstones.push_back(DataId{marker.id});
    } else {
      layer->families[marker.mask].insert(marker.id & marker.mask);
    }
  }
  std::sort(layer->tombstones.begin(), layer->tombstones.end());
  layer->tombstones.erase(std::unique(layer->tombstones.begin(), layer->tombstones.end()),
                          layer->tombstones.end());
  layer->markers = std::move(markers);
  layer->manifest = std::move(*manifest);
  for (std::uint32_t n : merged) {
    layer->iterations.push_back(static_cast<std::int32_t>(n));
  }
  layer->own_iterations = std::move(own_iterations);
  layer->base = bare;
  return layer;
}

std::shared_ptr<Layer> Layer::client(DatFile file, ContainerManifest manifest) {
  auto layer = std::make_shared<Layer>(std::move(file));
  layer->manifest = std::move(manifest);
  std::size_t count = 0;
  for (const BtEntry& entry : layer->file.dir().entries) {
    if (!is_reserved(entry.id)) {
      ++count;
    }
  }
  layer->len = count;
  return layer;
}

// ---- folders ----

OverlayResult<OverlayDir> OverlayDir::at(const fs::path& path) {
  return in_folder(std::make_shared<DiskFolder>(path));
}

OverlayResult<OverlayDir> OverlayDir::in_folder(SharedFolder folder) {
  for (std::string_view name : kBaseNames) {
    if (folder->is_file(name)) {
      return std::unexpected(OverlayError::base_folder(folder->path()));
    }
  }
  fs::path dir = folder->path();
  return OverlayDir(std::move(dir), std::move(folder));
}

fs::path OverlayDir::container(ModernDat kind) const {
  return dir_ / overlay_file_name(kind);
}

bool OverlayDir::holds(ModernDat kind) const {
  return folder_->is_file(overlay_file_name(kind));
}

IoResult<void> OverlayDir::remove(ModernDat kind) const {
  return folder_->remove(overlay_file_name(kind));
}

std::vector<fs::path> OverlayDir::containers() const {
  std::vector<fs::path> out;
  for (ModernDat kind : kModernDats) {
    if (holds(kind)) {
      out.push_back(container(kind));
    }
  }
  return out;
}

DatResult<DatFile> OverlayDir::open(ModernDat kind) const {
  auto storage = folder_->open(overlay_file_name(kind));
  if (!storage) {
    return std::unexpected(DatError::io_error(storage.error()));
  }
  return DatFile::from_storage(container(kind), shared_storage(std::move(*storage)));
}

std::optional<ContainerManifest> OverlayDir::manifest_of(ModernDat kind) const {
  auto file = open(kind);
  if (!file) {
    return std::nullopt;
  }
  auto bytes = file->read(kManifestId);
  if (!bytes) {
    return std::nullopt;
  }
  auto manifest = ContainerManifest::decode(*bytes);
  if (!manifest) {
    return std::nullopt;
  }
  return std::move(*manifest);
}

std::optional<std::string> OverlayDir::world_key() const {
  for (ModernDat kind : kModernDats) {
    if (auto manifest = manifest_of(kind)) {
      return manifest->world_key;
    }
  }
  return std::nullopt;
}

std::optional<ContainerEra> OverlayDir::base_era() const {
  for (ModernDat kind : kModernDats) {
    if (auto manifest = manifest_of(kind)) {
      const bool classic = same_ascii_case(manifest->base_name, "cell.dat") ||
                           same_ascii_case(manifest->base_name, "portal.dat");
      return classic ? ContainerEra::Classic : ContainerEra::Modern;
    }
  }
  return std::nullopt;
}

std::optional<bool> OverlayDir::made_against(ModernDat kind, const DatFile& base) const {
  auto manifest = manifest_of(kind);
  if (!manifest) {
    return std::nullopt;
  }
  return overlay::matches_base(base, *manifest);
}

OverlayResult<std::optional<std::shared_ptr<Layer>>> OverlayDir::layer_over(
    ModernDat kind, const DatFile& base, const std::optional<std::string>& world_key) const {
  using Out = std::optional<std::shared_ptr<Layer>>;
  const std::string_view name = overlay_file_name(kind);
  if (!folder_->is_file(name)) {
    return Out();
  }
  if (overlay::abandoned(*folder_, name)) {
    if (auto removed = folder_->remove(name); !removed) {
      return std::unexpected(OverlayError::from(DatError::io_error(removed.error())));
    }
    return Out();
  }
  auto file = open(kind);
  if (!file) {
    return std::unexpected(OverlayError::from(file.error()));
  }
  auto layer = OSTREL_TRY(Layer::over(base.base(), std::move(*file), world_key));
  layer->source = std::make_pair(folder_, std::string(name));
  return Out(std::move(layer));
}

OverlayResult<OverlayWriter> OverlayDir::writer(ModernDat kind, const DatFile& base,
                                                std::string_view base_name,
                                                std::string_view world_key,
                                                std::uint32_t date) const {
  return OverlayWriter::open_or_create_in(folder_, overlay_file_name(kind), base, base_name,
                                          world_key, date);
}

}  // namespace ostrel::dat
