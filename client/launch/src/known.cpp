#include <ostrel/launch/known.hpp>

#include <ostrel/client-contract/ascii.hpp>

#include <array>

namespace ostrel::launch {
namespace {

using client_contract::equals_ignoring_ascii_case;
using client_contract::trim_white;
using primitives::EraFeatures;
using primitives::EraId;

// The features both known server families run without: everything after the 2005 content,
// the late chat and allegiance commands, and the later heritages.
EraFeatures without_later_content() {
  EraFeatures f;
  for (std::size_t i = 0; i < primitives::kEraFeatureCount; ++i) {
    f.set_at(i, true);
  }
  f.ratings = false;
  f.consolidated_weapon_skills = false;
  f.item_spell_auras = false;
  f.assessed_armor_and_ratings = false;
  f.swear_to_lower_level = false;
  f.pre_order_items_and_rares = false;
  f.dual_wield = false;
  f.weapon_masteries = false;
  f.innate_augmentations = false;
  f.aetheria = false;
  f.luminance = false;
  f.contracts = false;
  f.titles = false;
  f.journal = false;
  f.spell_research = false;
  f.augmentations = false;
  f.pk_arena_recalls = false;
  f.allegiance_name = false;
  f.creation_skill_bonus_as_experience = false;
  f.global_chat_rooms = false;
  f.spell_charge = false;
  f.spell_economy = false;
  f.allegiance_titles_and_lock = false;
  f.allegiance_house_commands = false;
  f.heritage_viamontian = false;
  f.heritage_umbraen = false;
  f.heritage_gear_knight = false;
  f.heritage_tumerok = false;
  f.heritage_lugian = false;
  f.heritage_empyrean = false;
  f.heritage_penumbraen = false;
  f.heritage_undead = false;
  f.heritage_zurado = false;
  f.heritage_zurado_spitter = false;
  return f;
}

// The ClassicKCE worlds: cloaks and trinkets on.
EraFeatures set_a() {
  EraFeatures f = without_later_content();
  f.cloaks = true;
  f.trinkets = true;
  return f;
}

// The GDLE worlds: cloaks and trinkets off.
EraFeatures set_b() {
  EraFeatures f = without_later_content();
  f.cloaks = false;
  f.trinkets = false;
  return f;
}

constexpr std::string_view kKc1999Description =
    "The KC1999 project's world, which plays the game as it was in November 1999 and speaks "
    "that client's protocol.";

constexpr ExpectedIterations kCustomGhIterations{20044, 20011, 20011, 497};
constexpr ExpectedIterations kZivivovIdivurIterations{2072, 4, std::nullopt, std::nullopt};

const std::array<KnownWorld, 4>& table() {
  static const std::array<KnownWorld, 4> rows{{
      {kCustomGhIterations, set_a(), "4db379b0-587a-4775-9b7f-879e0f15ba4b", "Rimbeltide", "c118",
       "modern", "classickce-customgh", 0,
       "Rimbeltide plays with its own data files, the ClassicKCE CustomGH set. Get them from "
       "Rimbeltide's own download page, unpack them into a folder of their own, and choose "
       "that folder here.",
       EraId::Infiltration, Emulator::ClassicKce},
      {kCustomGhIterations, set_a(), "3f1f41ec-c7fd-4ed9-b47d-25b0d94219c1", "Unfamiliar Shores",
       "c118", "modern", "classickce-customgh", 1,
       "Unfamiliar Shores plays with the ClassicKCE CustomGH data files. Get them from the "
       "CustomGH download the ClassicKCE project's page links, unpack them into a folder of "
       "their own, and choose that folder here.",
       EraId::Infiltration, Emulator::ClassicKce},
      {kZivivovIdivurIterations, set_b(), "394c58d0-885d-466b-b17f-d7e0b96fe3e2", "Seedsow", "1802",
       "modern", "zivivovidivur", 2,
       "Seedsow plays with the ZivivovIdivur portal and cell files. Get them from the download "
       "the ZivivovIdivur project's page links (or Seedsow's own setup post), put them beside "
       "a copy of the end-of-retail files in a folder of their own, and choose that folder "
       "here.",
       EraId::Infiltration, Emulator::Gdle},
      {kZivivovIdivurIterations, set_b(), "eea962c0-cf9f-481e-9736-0eb058acc1d8", "Snowreap",
       "1802", "modern", "zivivovidivur", 3,
       "Snowreap plays with the ZivivovIdivur portal and cell files. Get them from the "
       "download the ZivivovIdivur project's page links (or Seedsow's own setup post), put "
       "them beside a copy of the end-of-retail files in a folder of their own, and choose "
       "that folder here.",
       EraId::Infiltration, Emulator::Gdle},
  }};
  return rows;
}

}  // namespace

BuiltInWorld BuiltInWorld::kc1999(const ProductSettings& settings) {
  return BuiltInWorld{"kc1999", "KC1999", settings.kc1999_host, kKc1999Description, kKc1999Port};
}

World BuiltInWorld::world(const ProductSettings& settings) const {
  World made = World::make(std::string(id), std::string(name));
  made.description = std::string(description);
  made.endpoint = Endpoint{host, port};
  apply(made, settings);
  return made;
}

std::span<const KnownWorld> known_worlds() {
  return table();
}

const KnownWorld* known(std::string_view id) {
  const std::string_view trimmed = trim_white(id);
  if (trimmed.size() != 36) {
    return nullptr;
  }
  for (const KnownWorld& row : table()) {
    if (equals_ignoring_ascii_case(trimmed, row.id)) {
      return &row;
    }
  }
  return nullptr;
}

void apply(World& world, const ProductSettings& settings) {
  if (world.endpoint && world.endpoint->port == kKc1999Port &&
      equals_ignoring_ascii_case(trim_white(world.endpoint->host), settings.kc1999_host)) {
    world.emulator = Emulator::Gdle;
    world.wire = "1999";
    world.era = std::string(EraId(EraId::Launch).name());
  }
  if (world.wire && *world.wire == "1999" && !world.era) {
    world.era = std::string(EraId(EraId::Launch).name());
  }
  if (!world.external_id) {
    return;
  }
  const KnownWorld* row = known(*world.external_id);
  if (row == nullptr) {
    return;
  }
  world.emulator = row->emulator;
  world.era = std::string(row->era.name());
  world.era_features = primitives::EraFeatureOverrides::all_of(row->era_features).text();
  world.logon_version = std::string(row->logon_version);
  world.world_base = std::string(row->world_base);
  world.world_profile = std::string(row->world_profile);
  world.expected_iterations = row->iterations;
  world.dats =
      WorldDats{settings.dat_pages[row->page_index], std::string(row->note), row->iterations};
}

}  // namespace ostrel::launch
