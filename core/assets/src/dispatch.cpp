#include <ostrel/assets/dispatch.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <array>

namespace ostrel::assets {

namespace {

template <class T>
AssetResult<DecodedAsset> wrap(ContainerEra era, DataId id, std::span<const std::uint8_t> payload) {
  auto record = T::decode_payload_in(era, id, payload);
  if (!record) {
    return std::unexpected(record.error());
  }
  return DecodedAsset{DecodedAsset::Value{std::in_place_type<T>, std::move(*record)}};
}

}  // namespace

std::string_view DecodedAsset::variant_name() const {
  static constexpr std::array<std::string_view, std::variant_size_v<Value>> kNames = {
      "GfxObj",         "Setup",
      "Animation",      "Palette",
      "PaletteSet",     "Surface",
      "SurfaceTexture", "RenderSurface",
      "RenderTexture",  "Environment",
      "MotionTable",    "Wave",
      "SoundTable",     "DegradeInfo",
      "ClothingTable",  "Scene",
      "Region",         "ParticleEmitterInfo",
      "PhysicsScript",  "PhysicsScriptTable",
      "Landblock",      "LandblockInfo",
      "EnvCell"};
  return kNames[value.index()];
}

AssetResult<DecodedAsset> decode_any_in(ContainerEra era, dat::DbType kind, DataId id,
                                        std::span<const std::uint8_t> payload) {
  using dat::DbType;
  switch (kind) {
    case DbType::LandBlock:
      return wrap<CellLandblock>(era, id, payload);
    case DbType::Lbi:
      return wrap<LandblockInfo>(era, id, payload);
    case DbType::Cell:
      return wrap<EnvCell>(era, id, payload);
    case DbType::GfxObj:
      return wrap<GfxObj>(era, id, payload);
    case DbType::Setup:
      return wrap<Setup>(era, id, payload);
    case DbType::Anim:
      return wrap<Animation>(era, id, payload);
    case DbType::Palette:
      return wrap<Palette>(era, id, payload);
    case DbType::SurfaceTexture:
      return wrap<SurfaceTexture>(era, id, payload);
    case DbType::RenderSurface:
      return wrap<RenderSurface>(era, id, payload);
    case DbType::Surface:
      return wrap<Surface>(era, id, payload);
    case DbType::MTable:
      return wrap<MotionTable>(era, id, payload);
    case DbType::Wave:
      return wrap<Wave>(era, id, payload);
    case DbType::Environment:
      return wrap<Environment>(era, id, payload);
    case DbType::PalSet:
      return wrap<PaletteSet>(era, id, payload);
    case DbType::Clothing:
      return wrap<ClothingTable>(era, id, payload);
    case DbType::DegradeInfo:
      return wrap<GfxObjDegradeInfo>(era, id, payload);
    case DbType::Scene:
      return wrap<Scene>(era, id, payload);
    case DbType::Region:
      return wrap<Region>(era, id, payload);
    case DbType::RenderTexture:
      return wrap<RenderTexture>(era, id, payload);
    case DbType::STable:
      return wrap<SoundTable>(era, id, payload);
    case DbType::ParticleEmitter:
      return wrap<ParticleEmitterInfo>(era, id, payload);
    case DbType::PhysicsScript:
      return wrap<PhysicsScript>(era, id, payload);
    case DbType::PhysicsScriptTable:
      return wrap<PhysicsScriptTable>(era, id, payload);
    default:
      // The table, rule and interface kinds are decoded elsewhere; until their decoders
      // join this switch they are refused like the kinds that have none.
      return std::unexpected(AssetError::no_decoder(kind));
  }
}

void write_form(std::string& out, const DecodedAsset& value) {
  const std::string_view name = value.variant_name();
  std::visit([&](const auto& record) { primitives::write_wrapped(out, name, record); },
             value.value);
}

}  // namespace ostrel::assets
