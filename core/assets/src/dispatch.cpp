#include <ostrel/assets/dispatch.hpp>

#include <ostrel/primitives/record_form.hpp>
#include <ostrel/primitives/try.hpp>

#include <array>

namespace ostrel::assets {

namespace {

template <class T>
AssetResult<DecodedAsset> wrap(ContainerEra era, DataId id, std::span<const std::uint8_t> payload) {
  // Moved straight out of the result: through OSTREL_TRY's temporary, g++ 12 at -O1 and above
  // takes the record's vectors for uninitialised when the variant is built from it.
  auto record = T::decode_payload_in(era, id, payload);
  if (!record) {
    return std::unexpected(std::move(record).error());
  }
  return DecodedAsset{DecodedAsset::Value{std::in_place_type<T>, std::move(*record)}};
}

template <class T>
AssetResult<DecodedAsset> wrap_boxed(ContainerEra era, DataId id,
                                     std::span<const std::uint8_t> payload) {
  auto record = OSTREL_TRY(T::decode_payload_in(era, id, payload));
  return DecodedAsset{DecodedAsset::Value{std::in_place_type<primitives::Boxed<T>>,
                                          primitives::Boxed<T>(std::move(record))}};
}

}  // namespace

std::string_view DecodedAsset::variant_name() const {
  static constexpr std::array<std::string_view, std::variant_size_v<Value>> kNames = {
      "GfxObj",
      "Setup",
      "Animation",
      "Palette",
      "PaletteSet",
      "Surface",
      "SurfaceTexture",
      "RenderSurface",
      "RenderTexture",
      "Environment",
      "MotionTable",
      "Wave",
      "SoundTable",
      "DegradeInfo",
      "ClothingTable",
      "Scene",
      "Region",
      "ParticleEmitterInfo",
      "PhysicsScript",
      "PhysicsScriptTable",
      "Landblock",
      "LandblockInfo",
      "EnvCell",
      "SpellTable",
      "SpellComponentTable",
      "SkillTable",
      "XpTable",
      "Attribute2ndTable",
      "CharGen",
      "ChatPoseTable",
      "CombatManeuverTable",
      "ContractTable",
      "ObjectHierarchy",
      "TabooTable",
      "NameFilterTable",
      "BadData",
      "QualityFilter",
      "QuestTable",
      "EnumMapper",
      "DidMapper",
      "DualDidMapper",
      "StringTable",
      "LanguageString",
      "LanguageInfo",
      "Font",
      "ActionMap",
      "MasterInputMap",
      "MasterProperty"};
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
    case DbType::ChatPoseTable:
      return wrap<ChatPoseTable>(era, id, payload);
    case DbType::ObjectHierarchy:
      return wrap<ObjectHierarchy>(era, id, payload);
    case DbType::BadData:
      return wrap<BadData>(era, id, payload);
    case DbType::TabooTable:
      return wrap<TabooTable>(era, id, payload);
    case DbType::NameFilterTable:
      return wrap<NameFilterTable>(era, id, payload);
    case DbType::Keymap:
      return wrap<MasterInputMap>(era, id, payload);
    case DbType::EnumMapper:
      return wrap<EnumMapper>(era, id, payload);
    case DbType::StringTable:
      return wrap_boxed<StringTable>(era, id, payload);
    case DbType::DidMapper:
      return wrap<DidMapper>(era, id, payload);
    case DbType::ActionMap:
      return wrap<ActionMap>(era, id, payload);
    case DbType::DualDidMapper:
      return wrap<DualDidMapper>(era, id, payload);
    case DbType::StringType:
      return wrap<LanguageString>(era, id, payload);
    case DbType::MasterProperty:
      return wrap_boxed<MasterProperty>(era, id, payload);
    case DbType::Font:
      return wrap<Font>(era, id, payload);
    case DbType::StringState:
      return wrap_boxed<LanguageInfo>(era, id, payload);
    case DbType::CharGen:
      return wrap_boxed<CharGen>(era, id, payload);
    case DbType::Attribute2ndTable:
      return wrap<Attribute2ndTable>(era, id, payload);
    case DbType::SkillTable:
      return wrap<SkillTable>(era, id, payload);
    case DbType::SpellTable:
      return wrap_boxed<SpellTable>(era, id, payload);
    case DbType::SpellComponentTable:
      return wrap<SpellComponentTable>(era, id, payload);
    case DbType::XpTable:
      return wrap<XpTable>(era, id, payload);
    case DbType::QuestDefDb:
      return wrap<QuestTable>(era, id, payload);
    case DbType::QualityFilter:
      return wrap<QualityFilter>(era, id, payload);
    case DbType::CombatTable:
      return wrap<CombatManeuverTable>(era, id, payload);
    case DbType::ContractTable:
      return wrap_boxed<ContractTable>(era, id, payload);
    default:
      return std::unexpected(AssetError::no_decoder(kind));
  }
}

void write_form(std::string& out, const DecodedAsset& value) {
  const std::string_view name = value.variant_name();
  std::visit([&](const auto& record) { primitives::write_wrapped(out, name, record); },
             value.value);
}

}  // namespace ostrel::assets
