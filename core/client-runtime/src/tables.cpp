// The game tables read from the data files, and the store made afresh when the world's data
// changed under the running client.

#include <ostrel/assets/mappings.hpp>
#include <ostrel/client-runtime/app.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/dat/divine.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/log.hpp>

namespace ostrel::client_runtime {

namespace log = primitives::log;
using primitives::DataId;

namespace {

// The enumeration mapping that names the sound table.
constexpr std::uint32_t kSoundTableEnum = 7;
constexpr std::uint32_t kSoundTableKey = 0x10000003;
constexpr DataId kTabooTable{0x0E00001E};
constexpr std::string_view kNoChatPoses = "client_portal.dat carries no ChatPoseTable";
// The spell flag a spell's beneficial mark is read from.
constexpr std::uint32_t kBeneficialBit = 0x4;

// The record read and decoded whole, with its own id checked against the one asked for.
template <class Table>
std::expected<Table, std::string> read_table(const dat::RetailDatStore& store, DataId id) {
  auto bytes = store.read(id);
  if (!bytes) {
    return std::unexpected(bytes.error().message());
  }
  auto table = Table::decode_payload_in(store.container_era_of(id), id, *bytes);
  if (!table) {
    return std::unexpected(table.error().message());
  }
  return std::move(*table);
}

}  // namespace

void App::load_store_tables() {
  load_tables(WavesFrom::KeptTable);
}

void App::load_tables(WavesFrom waves) {
  const dat::RetailDatStore& data = *store;
  client_model::World& model = world.object_stream->world();

  // 1. The sound table, whose waves are made once per table and store.
  if (world.audio) {
    const auto id = assets::did_by_enum(data, kSoundTableEnum, kSoundTableKey);
    if (id && world.audio->load_sound_table(data, *id) &&
        (waves == WavesFrom::NewStore || world.sound_table != id)) {
      if (world.sound_table) {
        world.audio->release_table_waves(*world.sound_table);
      }
      world.audio->create_table_waves(data, *id);
      world.sound_table = *id;
    }
  }

  // 2 to 5. The HUD's tables, and the model's copies of three of them.
  world.hud->load_tables(data, model);
  if (const auto* table = world.hud->attribute_2nd_table()) {
    model.install_vital_formulas(*table);
  }
  if (const auto* filter = world.hud->quality_filter()) {
    model.install_quality_filter(*filter);
  }
  std::map<std::uint32_t, std::string> names;
  if (auto entries = world.hud->material_entries()) {
    for (auto& [material, name] : *entries) {
      if (name) {
        names.emplace(material, std::move(*name));
      }
    }
  }
  model.install_material_names(std::move(names));

  // 6. The taboo table.
  if (auto taboo = read_table<assets::TabooTable>(data, kTabooTable)) {
    world.taboo_table = std::make_shared<const assets::TabooTable>(std::move(*taboo));
  } else {
    log::warn(log_targets::kApp, "TabooTable: {}", taboo.error());
    world.taboo_table.reset();
  }

  // 7. The chat pose table, once per interaction layer.
  InteractionTables& interaction = world.interaction->tables();
  if (!interaction.chat_pose_table) {
    const auto ids = data.ids_of(dat::DbType::ChatPoseTable);
    auto poses = ids.empty() ? std::expected<assets::ChatPoseTable, std::string>(
                                   std::unexpect, std::string(kNoChatPoses))
                             : read_table<assets::ChatPoseTable>(data, ids.front());
    if (poses) {
      interaction.chat_pose_table =
          std::make_shared<const assets::ChatPoseTable>(std::move(*poses));
    } else {
      log::warn(log_targets::kApp, "ChatPoseTable: {}", poses.error());
    }
  }
}

void App::reload_store_tables() {
  client_model::World& model = world.object_stream->world();

  // 1 and 2. Nothing read from the old store outlives it.
  world.hud->forget_tables();
  model.magic.spell_table.reset();
  world.interaction->tables().chat_pose_table.reset();
  player.spell_table.reset();

  // 3. The table waves are made again from the new store even when its sound table keeps the
  // old id: a patched data set may hold other sounds under the same id.
  load_tables(WavesFrom::NewStore);

  // 4. The spell table, and the beneficial marks when the model keeps them.
  if (auto spells = world.hud->spell_table()) {
    if (!model.magic.spell_beneficial.empty()) {
      model.magic.spell_beneficial.clear();
      for (const auto& [spell_id, spell] : spells->spells) {
        model.magic.spell_beneficial.emplace(spell_id, (spell.bitfield & kBeneficialBit) != 0);
      }
    }
    model.magic.spell_table = std::make_shared<const assets::SpellTable>(std::move(*spells));
  }

  // 5. The school packs.
  if (!model.magic.school_pack_wcid.empty()) {
    model.magic.school_pack_wcid = world.hud->spell_pairs();
  }

  // 6. The component catalogue.
  auto& catalogue = model.magic.catalogue;
  if (!catalogue.bases.empty() || !catalogue.wcid_to_scid.empty() ||
      !catalogue.scid_to_wcid.empty()) {
    catalogue = {};
    model.install_component_catalogue(world.hud->component_catalogue());
  }
}

std::expected<dat::RetailDatStore, data_sets::Refusal> App::reopen_store_noting() const {
  namespace overlay = data_sets::world_overlay;
  // 1. The base files alone.
  dat::RetailDatStore base = session.adopted_store ? *session.adopted_store
                                                   : dat::RetailDatStore(*store).without_overlay();
  // 2. The overlay folder: the command line's, else the one the data patcher writes into.
  std::optional<dat::OverlayDir> folder;
  if (config.overlay_dat_dir) {
    folder = overlay::folder(config);
  } else if (session.ddd_patcher && session.ddd_patcher->target()) {
    folder = session.ddd_patcher->target()->folder;
  }
  // 3 and 4.
  auto laid = overlay::lay_folder(std::move(base), folder, overlay::blocklist(config),
                                  overlay::keeper_of(config));
  if (laid.refusal) {
    return std::unexpected(std::move(*laid.refusal));
  }
  return std::move(laid.store);
}

std::expected<void, StartupError> App::load_static_scene(client_config::SceneConfig scene) {
  world.static_scene = scene;
  auto loaded = world.world_presentation->load_world(*store, scene, *world.world_state);
  if (!loaded) {
    return std::unexpected(StartupError::start_failed(loaded.error().display()));
  }
  if (SceneMutPort* drawn = world.world_presentation->scene_mut(*world.world_state)) {
    drawn->set_environment_override_state(world.environment_override);
  }
  return {};
}

}  // namespace ostrel::client_runtime
