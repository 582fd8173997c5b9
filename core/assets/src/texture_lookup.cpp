#include <ostrel/assets/texture_lookup.hpp>

#include <ostrel/dat/store.hpp>
#include <ostrel/primitives/try.hpp>

namespace ostrel::assets {

using dat::DbType;

dat::DatResult<std::vector<std::uint8_t>> StoreTextureSource::read_typed(DbType kind,
                                                                         DataId id) const {
  return store_.read_typed(kind, id);
}

ContainerEra StoreTextureSource::era_of(DataId id) const {
  return store_.era_of(id);
}

bool StoreTextureSource::highres_granted() const {
  return store_.highres_granted();
}

TextureLookup::TextureLookup(const TextureSource& store, HighRes policy)
    : store_(&store), highres_(policy == HighRes::Allowed && store.highres_granted()) {}

ContainerEra TextureLookup::era_of(DataId id) const {
  return store_->era_of(id);
}

template <class T>
std::expected<std::pair<T, std::vector<std::uint8_t>>, AssetError> TextureLookup::read_decoded(
    DbType kind, DataId id) const {
  auto bytes = store_->read_typed(kind, id);
  if (!bytes) {
    return std::unexpected(AssetError::read_failed(id, bytes.error()));
  }
  auto record = T::decode_payload_in(store_->era_of(id), id, *bytes);
  if (!record) {
    return std::unexpected(AssetError::decode_failed(id, record.error()));
  }
  return std::pair{std::move(*record), std::move(*bytes)};
}

std::expected<Surface, AssetError> TextureLookup::decode_surface(DataId surface_id) const {
  auto decoded = OSTREL_TRY(read_decoded<Surface>(DbType::Surface, surface_id));
  return std::move(decoded.first);
}

std::expected<Palette, AssetError> TextureLookup::palette(DataId palette_id) const {
  auto decoded = OSTREL_TRY(read_decoded<Palette>(DbType::Palette, palette_id));
  return std::move(decoded.first);
}

std::expected<ResolvedPicture, AssetError> TextureLookup::resolve(DataId id) const {
  return resolve_within(id, kLookupDepth);
}

std::expected<ResolvedPicture, AssetError> TextureLookup::resolve_levels(
    DataId id, const std::vector<DataId>& levels, std::uint32_t depth) const {
  if (levels.size() == 1) {
    return resolve_within(levels[0], depth - 1);
  }
  if (levels.size() != 2) {
    return std::unexpected(AssetError::no_picture(id));
  }
  // Entry 1 is the regular picture, entry 0 the high-resolution one.
  if (!highres_) {
    return resolve_within(levels[1], depth - 1);
  }
  auto regular = resolve_within(levels[1], depth - 1);
  auto high = resolve_within(levels[0], depth - 1);
  if (!high) {
    return regular;
  }
  if (!regular) {
    return high;
  }
  // A high-resolution picture of another format than the regular one is not a drop-in
  // replacement for it.
  return high->picture.format == regular->picture.format ? std::move(high) : std::move(regular);
}

std::expected<ResolvedPicture, AssetError> TextureLookup::resolve_within(
    DataId id, std::uint32_t depth) const {
  const DbType kind = dat::divine::divine_type(id);
  if (kind == DbType::None || depth == 0) {
    return std::unexpected(AssetError::no_picture(id));
  }
  switch (kind) {
    case DbType::Surface: {
      auto surface = OSTREL_TRY(decode_surface(id));
      if (!surface.orig_texture_id) {
        return std::unexpected(AssetError::no_picture(id));
      }
      return resolve_within(*surface.orig_texture_id, depth - 1);
    }
    case DbType::SurfaceTexture: {
      if (store_->era_of(id) == ContainerEra::Classic) {
        auto bytes = store_->read_typed(kind, id);
        if (!bytes) {
          return std::unexpected(AssetError::read_failed(id, bytes.error()));
        }
        auto picture = RenderSurface::from_classic_texture(id, *bytes);
        if (!picture) {
          return std::unexpected(AssetError::decode_failed(id, picture.error()));
        }
        return ResolvedPicture{id, *picture, std::move(*bytes)};
      }
      auto texture = OSTREL_TRY(read_decoded<SurfaceTexture>(kind, id));
      return resolve_levels(id, texture.first.source_levels, depth);
    }
    case DbType::RenderSurface: {
      auto picture = OSTREL_TRY(read_decoded<RenderSurface>(kind, id));
      return ResolvedPicture{id, picture.first, std::move(picture.second)};
    }
    case DbType::RenderTexture: {
      auto texture = OSTREL_TRY(read_decoded<RenderTexture>(kind, id));
      if (texture.first.source_levels.empty()) {
        return std::unexpected(AssetError::no_picture(id));
      }
      return resolve_within(texture.first.source_levels[0], depth - 1);
    }
    default:
      return std::unexpected(AssetError::no_picture(id));
  }
}

std::optional<DataId> TextureLookup::surface_palette(DataId surface_id) const {
  auto surface = decode_surface(surface_id);
  if (!surface || !surface->is_textured()) {
    return std::nullopt;
  }
  std::optional<DataId> fallback;
  if (surface->orig_palette_id && surface->orig_palette_id->value != 0) {
    fallback = surface->orig_palette_id;
  }
  if (!surface->orig_texture_id ||
      dat::divine::divine_type(*surface->orig_texture_id) != DbType::SurfaceTexture) {
    return fallback;
  }
  auto resolved = resolve_within(*surface->orig_texture_id, kLookupDepth);
  if (!resolved || !resolved->picture.default_palette_id ||
      resolved->picture.default_palette_id->value == 0) {
    return fallback;
  }
  const DataId own = *resolved->picture.default_palette_id;
  return palette(own) ? std::optional<DataId>{own} : fallback;
}

}  // namespace ostrel::assets
