#pragma once

// Decoding by record kind, for callers that hold only a kind and a payload. Callers that
// know what they asked for call the record type's own `decode_payload_in`.

#include <ostrel/assets/audio.hpp>
#include <ostrel/assets/char_gen.hpp>
#include <ostrel/assets/error.hpp>
#include <ostrel/assets/experience_table.hpp>
#include <ostrel/assets/geometry.hpp>
#include <ostrel/assets/interface_tables.hpp>
#include <ostrel/assets/mappings.hpp>
#include <ostrel/assets/material.hpp>
#include <ostrel/assets/motion.hpp>
#include <ostrel/assets/region.hpp>
#include <ostrel/assets/skill_table.hpp>
#include <ostrel/assets/spell_table.hpp>
#include <ostrel/assets/string_table.hpp>
#include <ostrel/assets/text_tables.hpp>
#include <ostrel/assets/world.hpp>
#include <ostrel/dat/divine.hpp>
#include <ostrel/primitives/boxed.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ostrel::assets {

// One decoded record of any decodable kind. The alternative's index is the variant's
// number; new kinds are appended after the last, so the numbers of existing variants hold.
// The few large tables are boxed, so that they do not swell every DecodedAsset.
struct DecodedAsset {
  using Value = std::variant<GfxObj,                            // 0
                             Setup,                             // 1
                             Animation,                         // 2
                             Palette,                           // 3
                             PaletteSet,                        // 4
                             Surface,                           // 5
                             SurfaceTexture,                    // 6
                             RenderSurface,                     // 7
                             RenderTexture,                     // 8
                             Environment,                       // 9
                             MotionTable,                       // 10
                             Wave,                              // 11
                             SoundTable,                        // 12
                             GfxObjDegradeInfo,                 // 13 DegradeInfo
                             ClothingTable,                     // 14
                             Scene,                             // 15
                             Region,                            // 16
                             ParticleEmitterInfo,               // 17
                             PhysicsScript,                     // 18
                             PhysicsScriptTable,                // 19
                             CellLandblock,                     // 20 Landblock
                             LandblockInfo,                     // 21
                             EnvCell,                           // 22
                             primitives::Boxed<SpellTable>,     // 23
                             SpellComponentTable,               // 24
                             SkillTable,                        // 25
                             XpTable,                           // 26
                             Attribute2ndTable,                 // 27
                             primitives::Boxed<CharGen>,        // 28
                             ChatPoseTable,                     // 29
                             CombatManeuverTable,               // 30
                             primitives::Boxed<ContractTable>,  // 31
                             ObjectHierarchy,                   // 32
                             TabooTable,                        // 33
                             NameFilterTable,                   // 34
                             BadData,                           // 35
                             QualityFilter,                     // 36
                             QuestTable,                        // 37
                             EnumMapper,                        // 38
                             DidMapper,                         // 39
                             DualDidMapper,                     // 40
                             primitives::Boxed<StringTable>,    // 41
                             LanguageString,                    // 42
                             primitives::Boxed<LanguageInfo>,   // 43
                             Font,                              // 44
                             ActionMap,                         // 45
                             MasterInputMap,                    // 46
                             primitives::Boxed<MasterProperty>  // 47
                             >;

  Value value;

  // The variant's name: "GfxObj", ... "DegradeInfo", ... "Landblock", ...
  std::string_view variant_name() const;

  friend bool operator==(const DecodedAsset&, const DecodedAsset&) = default;
};

// Picks the decoder from the kind and runs its `decode_payload_in`; a kind without a
// decoder is refused with NoDecoder and nothing is read.
AssetResult<DecodedAsset> decode_any_in(ContainerEra era, dat::DbType kind, DataId id,
                                        std::span<const std::uint8_t> payload);

// The variant name with the record's fields: GfxObj(GfxObj { id: ... }).
void write_form(std::string& out, const DecodedAsset& value);

}  // namespace ostrel::assets
