#pragma once

// Finds the picture behind a surface, texture or picture id: walks Surface, then
// SurfaceTexture or RenderTexture, then RenderSurface through the data store, each record in
// the reading of the container that holds it, chooses between the regular and the
// high-resolution picture, and bounds the walk so that a cyclic chain ends with an error.
// No pixels are decoded: the picture's header comes back with its record's payload.

#include <ostrel/assets/error.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/dat/divine.hpp>
#include <ostrel/dat/error.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::dat {
class RetailDatStore;
}

namespace ostrel::assets {

// What the lookup needs of the data store; `StoreTextureSource` serves it from a
// `RetailDatStore`, tests from records in memory.
class TextureSource {
 public:
  virtual ~TextureSource() = default;
  virtual dat::DatResult<std::vector<std::uint8_t>> read_typed(dat::DbType kind,
                                                               DataId id) const = 0;
  virtual ContainerEra era_of(DataId id) const = 0;
  virtual bool highres_granted() const = 0;
};

class StoreTextureSource final : public TextureSource {
 public:
  explicit StoreTextureSource(const dat::RetailDatStore& store) : store_(store) {}

  dat::DatResult<std::vector<std::uint8_t>> read_typed(dat::DbType kind, DataId id) const override;
  ContainerEra era_of(DataId id) const override;
  bool highres_granted() const override;

 private:
  const dat::RetailDatStore& store_;
};

// The picture record that was decoded, its header and its whole payload (the pixels are
// bytes `data_offset` to `data_offset + image_size`).
struct ResolvedPicture {
  DataId id;
  RenderSurface picture;
  std::vector<std::uint8_t> payload;
};

enum class HighRes : std::uint8_t { Allowed, Forbidden };

// The number of records one `resolve` may visit.
inline constexpr std::uint32_t kLookupDepth = 4;

class TextureLookup {
 public:
  // High resolution is used when allowed and the store has been granted its container.
  TextureLookup(const TextureSource& store, HighRes policy);

  bool highres() const { return highres_; }

  std::expected<ResolvedPicture, AssetError> resolve(DataId id) const;
  std::expected<ResolvedPicture, AssetError> resolve_within(DataId id, std::uint32_t depth) const;
  std::expected<Palette, AssetError> palette(DataId palette_id) const;
  ContainerEra era_of(DataId id) const;
  // The palette a surface's picture uses: the picture's own when it decodes, else the
  // surface's non-zero one; none for a solid surface or one that does not decode.
  std::optional<DataId> surface_palette(DataId surface_id) const;
  std::expected<Surface, AssetError> decode_surface(DataId surface_id) const;

 private:
  template <class T>
  std::expected<std::pair<T, std::vector<std::uint8_t>>, AssetError> read_decoded(dat::DbType kind,
                                                                                  DataId id) const;
  std::expected<ResolvedPicture, AssetError> resolve_levels(DataId id,
                                                            const std::vector<DataId>& levels,
                                                            std::uint32_t depth) const;

  const TextureSource* store_;
  bool highres_ = false;
};

}  // namespace ostrel::assets
