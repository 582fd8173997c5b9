#include "app_fixture.hpp"
#include "dat_builder.hpp"
#include "data_folder.hpp"
#include "table_bytes.hpp"
#include "temp_folder.hpp"

#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <map>

namespace ostrel::client_runtime {
namespace {

using assets::test::Bytes;
using dattest::Era;
using dattest::RawDat;
using primitives::DataId;
using testing::count_of;
using testing::DataFolder;
using testing::RecordingShell;
using testing::Seams;
using testing::test_config;

constexpr std::uint32_t kSoundTable = 0x20000001;
constexpr std::uint32_t kTaboo = 0x0E00001E;
constexpr std::uint32_t kChatPoses = 0x0E000007;

Bytes did_mapper(std::uint32_t id,
                 const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ids) {
  Bytes b;
  b.u32(id).u8(0).compressed(static_cast<std::uint32_t>(ids.size()));
  for (const auto& [key, value] : ids) {
    b.u32(key).u32(value);
  }
  b.u8(0).compressed(0).u8(0).compressed(0).u8(0).compressed(0);
  return b;
}

Bytes taboo_table(std::uint32_t id = kTaboo) {
  Bytes b;
  b.u32(id).u8(0).compressed(1);
  b.u32(1).u8(0).compressed(1).u32(10).u32(1).archive_string("darn");
  return b;
}

Bytes chat_poses(std::uint32_t id = kChatPoses) {
  Bytes b;
  b.u32(id).u16(1).u16(1).packobj_string("wave").packobj_string("Wave");
  b.u16(0).u16(1);
  return b;
}

Bytes with_spare_byte(Bytes b) {
  b.u8(0);
  return b;
}

std::map<std::uint32_t, Bytes> sound_records(std::string_view waves) {
  Bytes sound;
  sound.raw(waves);
  return {{0x25000000, did_mapper(0x25000000, {{7, 0x25000010}})},
          {0x25000010, did_mapper(0x25000010, {{0x10000003, kSoundTable}})},
          {kSoundTable, sound}};
}

// An audio that loads a sound table it can read and writes down the waves it makes from it.
class WaveAudio final : public AudioPort {
 public:
  explicit WaveAudio(std::vector<std::string>* made) : made_(made) {}
  void set_focus(bool) override {}
  std::uint32_t own_seed() const override { return 1; }
  bool load_sound_table(const dat::RetailDatStore& store, DataId id) override {
    return store.read(id).has_value();
  }
  void release_table_waves(DataId id) override {
    made_->push_back(fmt::format("release {:08X}", id.value));
  }
  void create_table_waves(const dat::RetailDatStore& store, DataId id) override {
    const auto bytes = store.read(id);
    made_->push_back(
        fmt::format("create {:08X} {}", id.value, std::string(bytes->begin(), bytes->end())));
  }

 private:
  std::vector<std::string>* made_;
};

// A HUD that answers the tables the test gives it and writes down what it is told.
class TableHud final : public HudPort {
 public:
  void load_tables(const dat::RetailDatStore&, client_model::World&) override { ++loads; }
  void forget_tables() override { ++forgets; }
  std::optional<std::vector<std::pair<std::uint32_t, std::optional<std::string>>>>
  material_entries() const override {
    return materials;
  }
  std::optional<assets::SpellTable> spell_table() const override { return spells; }
  void show_era(const HudEra& era) override { shown = era; }
  void set_world_rules(const primitives::WorldRules& rules) override { world_rules = rules; }

  int loads = 0;
  int forgets = 0;
  std::optional<std::vector<std::pair<std::uint32_t, std::optional<std::string>>>> materials;
  std::optional<assets::SpellTable> spells;
  std::optional<HudEra> shown;
  std::optional<primitives::WorldRules> world_rules;
};

struct TablesRun {
  Seams seams;
  std::vector<std::string> waves;
  TableHud* hud = nullptr;

  std::unique_ptr<App> bring_up(SharedStore store, client_config::Config config = test_config()) {
    PortMakers makers = recording_port_makers(seams.journal);
    makers.audio = [this](const AudioStart&) { return std::make_unique<WaveAudio>(&waves); };
    makers.hud = [this] {
      auto made = std::make_unique<TableHud>();
      hud = made.get();
      return made;
    };
    auto app = App::bring_up_with_store(std::move(config), std::move(store), seams.host(),
                                        std::move(seams.presentation_owned), makers);
    if (!app) {
      ADD_FAILURE() << app.error().display();
      return nullptr;
    }
    (*app)->world.audio = (*app)->port_makers.make_audio({});
    return std::move(*app);
  }
};

TEST(StaticScene, TheSceneSharesTheAppsEnvironmentOverride) {
  DataFolder folder(Era::Modern, {});
  TablesRun run;
  auto app = run.bring_up(folder.open());
  ASSERT_TRUE(app);
  client_config::SceneConfig scene;
  scene.landblock = primitives::LandblockId{0x7D64};
  ASSERT_TRUE(app->load_static_scene(scene).has_value());
  EXPECT_EQ(app->world.static_scene->landblock, scene.landblock);
  EXPECT_EQ(count_of(run.seams.journal, "world_presentation.load_world 0x7D64"), 1U);
  EXPECT_EQ(count_of(run.seams.journal, "scene.set_environment_override_state"), 1U);
  auto& presentation = static_cast<RecordingWorldPresentation&>(*app->world.world_presentation);
  // One shared state: what the App's options set, the scene sees.
  EXPECT_EQ(presentation.scene().environment_override, app->world.environment_override);
  EXPECT_EQ(app->world.environment_override->apply_option(6), 1);
  EXPECT_EQ(presentation.scene().environment_override->option, 6U);
}

TEST(StaticScene, AWorldThatCannotBeBuiltFailsTheStartWithItsText) {
  DataFolder folder(Era::Modern, {});
  TablesRun run;
  auto app = run.bring_up(folder.open());
  ASSERT_TRUE(app);
  auto& presentation = static_cast<RecordingWorldPresentation&>(*app->world.world_presentation);
  presentation.load_failure = world_data::WorldError::landblock_missing(0xA9B4);
  client_config::SceneConfig scene;
  const auto loaded = app->load_static_scene(scene);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error(), StartupError::start_failed(
                                world_data::WorldError::landblock_missing(0xA9B4).display()));
  // The scene is kept for the view to restore, but nothing was handed to a scene.
  EXPECT_TRUE(app->world.static_scene.has_value());
  EXPECT_EQ(count_of(run.seams.journal, "scene.set_environment_override_state"), 0U);
}

TEST(EnvironmentOverride, OnlyEnvironmentOptionsSetIt) {
  struct Case {
    std::uint32_t option;
    std::uint8_t answer;
    bool sets;
  };
  for (const Case c : {Case{0, 0, true}, Case{5, 0, true}, Case{6, 1, true}, Case{9999, 0, true},
                       Case{7, 2, false}, Case{9998, 2, false}, Case{10000, 2, false}}) {
    EnvironmentOverride state;
    state.option = 3;
    EXPECT_EQ(state.apply_option(c.option), c.answer) << c.option;
    EXPECT_EQ(state.option, c.sets ? c.option : 3U) << c.option;
  }
}

TEST(StoreTables, TheSoundWavesAreMadeOncePerStore) {
  DataFolder first(Era::Modern, sound_records("first"));
  TablesRun run;
  auto app = run.bring_up(first.open());
  ASSERT_TRUE(app);
  app->load_store_tables();
  EXPECT_EQ(app->world.sound_table, DataId{kSoundTable});
  EXPECT_EQ(run.waves, std::vector<std::string>{"create 20000001 first"});
  // The same store again: the waves stay.
  app->load_store_tables();
  EXPECT_EQ(run.waves.size(), 1U);

  // A patched store with the same sound table id: the reload makes the waves from it.
  DataFolder patched(Era::Modern, sound_records("patched"));
  app->store = patched.open();
  app->reload_store_tables();
  EXPECT_EQ(run.waves, (std::vector<std::string>{"create 20000001 first", "release 20000001",
                                                 "create 20000001 patched"}));
  EXPECT_EQ(app->world.sound_table, DataId{kSoundTable});
}

TEST(StoreTables, WithoutTheMappingTheWavesMadeBeforeStay) {
  DataFolder sounds(Era::Modern, sound_records("first"));
  DataFolder silent(Era::Modern, {});
  TablesRun run;
  auto app = run.bring_up(sounds.open());
  ASSERT_TRUE(app);
  app->load_store_tables();
  app->store = silent.open();
  app->reload_store_tables();
  EXPECT_EQ(run.waves, std::vector<std::string>{"create 20000001 first"});
  EXPECT_EQ(app->world.sound_table, DataId{kSoundTable});
}

TEST(StoreTables, TheTabooTableMustUseItsWholeRecord) {
  struct Case {
    std::optional<Bytes> record;
    std::optional<std::string> warning;
  };
  const std::vector<Case> cases = {
      {taboo_table(), std::nullopt},
      {with_spare_byte(taboo_table()),
       "TabooTable: decoder stopped 1 bytes before the end of the payload"},
      {taboo_table(0x0E00001D), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::map<std::uint32_t, Bytes> records{{kChatPoses, chat_poses()}};
    if (cases[i].record) {
      records.emplace(kTaboo, *cases[i].record);
    }
    DataFolder folder(Era::Modern, records);
    TablesRun run;
    auto app = run.bring_up(folder.open());
    ASSERT_TRUE(app);
    primitives::log::Capture capture;
    app->load_store_tables();
    const auto lines = capture.texts(log_targets::kApp);
    const bool whole = i == 0;
    EXPECT_EQ(app->world.taboo_table != nullptr, whole) << i;
    if (whole) {
      ASSERT_EQ(app->world.taboo_table->audiences.size(), 1U);
      EXPECT_TRUE(lines.empty()) << lines.front();
    } else {
      ASSERT_EQ(lines.size(), 1U) << i;
      EXPECT_TRUE(lines[0].starts_with("TabooTable: ")) << lines[0];
    }
    if (cases[i].warning) {
      EXPECT_EQ(lines[0], *cases[i].warning);
    }
  }
}

TEST(StoreTables, TheChatPoseTableIsCheckedAndReadOnce) {
  struct Case {
    std::optional<Bytes> record;
    std::optional<std::string> warning;
  };
  const std::vector<Case> cases = {
      {chat_poses(), std::nullopt},
      {std::nullopt, "ChatPoseTable: client_portal.dat carries no ChatPoseTable"},
      {with_spare_byte(chat_poses()),
       "ChatPoseTable: decoder stopped 1 bytes before the end of the payload"},
      {chat_poses(0x0E000008), std::nullopt},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::map<std::uint32_t, Bytes> records{{kTaboo, taboo_table()}};
    if (cases[i].record) {
      records.emplace(kChatPoses, *cases[i].record);
    }
    DataFolder folder(Era::Modern, records);
    TablesRun run;
    auto app = run.bring_up(folder.open());
    ASSERT_TRUE(app);
    primitives::log::Capture capture;
    app->load_store_tables();
    const auto& held = app->world.interaction->tables().chat_pose_table;
    const auto lines = capture.texts(log_targets::kApp);
    if (i == 0) {
      ASSERT_TRUE(held);
      EXPECT_EQ(held->poses.at(0).first, "wave");
      EXPECT_TRUE(lines.empty());
      // Held: a second load does not read it again, so its table stays the same object.
      const auto* before = held.get();
      app->load_store_tables();
      EXPECT_EQ(app->world.interaction->tables().chat_pose_table.get(), before);
      continue;
    }
    EXPECT_FALSE(held) << i;
    ASSERT_EQ(lines.size(), 1U) << i;
    EXPECT_TRUE(lines[0].starts_with("ChatPoseTable: ")) << lines[0];
    if (cases[i].warning) {
      EXPECT_EQ(lines[0], *cases[i].warning);
    } else {
      // Another id inside the record: the decoder's own text names both.
      EXPECT_NE(lines[0].find("0E000007"), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find("0E000008"), std::string::npos) << lines[0];
    }
  }
}

TEST(StoreTables, MaterialNamesKeepOnlyThoseTheHudCanName) {
  DataFolder folder(Era::Modern, {});
  TablesRun run;
  auto app = run.bring_up(folder.open());
  ASSERT_TRUE(app);
  run.hud->materials = {{{1, "Ceramic"}, {2, std::nullopt}, {3, "Porcelain"}}};
  app->load_store_tables();
  const auto& model = app->world.object_stream->world();
  EXPECT_EQ(model.material_name(1), "Ceramic");
  EXPECT_EQ(model.material_name(2), std::nullopt);
  EXPECT_EQ(model.material_name(3), "Porcelain");
  EXPECT_EQ(run.hud->loads, 1);
}

TEST(StoreTables, AReloadReleasesWhatTheOldStoreGave) {
  DataFolder folder(Era::Modern, {{kChatPoses, chat_poses()}, {kTaboo, taboo_table()}});
  TablesRun run;
  auto app = run.bring_up(folder.open());
  ASSERT_TRUE(app);
  auto& model = app->world.object_stream->world();
  app->load_store_tables();
  const auto* poses = app->world.interaction->tables().chat_pose_table.get();
  ASSERT_NE(poses, nullptr);
  model.magic.spell_table = std::make_shared<const assets::SpellTable>();
  app->player.spell_table = model.magic.spell_table;

  // The HUD holds no spells: the model is left without a spell table.
  app->reload_store_tables();
  EXPECT_EQ(run.hud->forgets, 1);
  EXPECT_FALSE(model.magic.spell_table);
  EXPECT_FALSE(app->player.spell_table);
  ASSERT_TRUE(app->world.interaction->tables().chat_pose_table);
  EXPECT_NE(app->world.interaction->tables().chat_pose_table.get(), poses);

  // With spells, the model's table is rebuilt and its beneficial marks follow bit 4.
  assets::SpellTable spells;
  spells.spells[10].bitfield = 0x4;
  spells.spells[11].bitfield = 0x8;
  run.hud->spells = spells;
  model.magic.spell_beneficial = {{99, true}};
  app->reload_store_tables();
  ASSERT_TRUE(model.magic.spell_table);
  EXPECT_EQ(model.magic.spell_table->spells.size(), 2U);
  EXPECT_EQ(model.magic.spell_beneficial, (std::map<std::uint32_t, bool>{{10, true}, {11, false}}));
}

TEST(WorldFacts, TheEraFollowsTheCommandLineOrTheDataFiles) {
  struct Case {
    Era era;
    std::optional<primitives::EraId> forced;
    primitives::EraId shown;
  };
  const Case cases[] = {
      {Era::Classic, std::nullopt, primitives::EraId::Infiltration},
      {Era::Modern, std::nullopt, primitives::EraId::Eor},
      {Era::Classic, primitives::EraId::Eor, primitives::EraId::Eor},
      {Era::Modern, primitives::EraId::Launch, primitives::EraId::Launch},
  };
  for (const Case& c : cases) {
    DataFolder folder(c.era, {});
    TablesRun run;
    client_config::Config config = test_config();
    config.era = c.forced;
    config.wire_1999 = true;
    config.era_features.values[3] = true;
    config.world_rules.burden_strength_bonus = 7;
    auto app = run.bring_up(folder.open(), config);
    ASSERT_TRUE(app);
    app->apply_world_facts();
    ASSERT_TRUE(run.hud->shown);
    EXPECT_EQ(run.hud->shown->forced, c.forced.has_value());
    EXPECT_EQ(run.hud->shown->shown, c.shown);
    EXPECT_TRUE(run.hud->shown->wire_1999);
    EXPECT_EQ(run.hud->shown->features.values[3], std::optional<bool>(true));
    ASSERT_TRUE(run.hud->world_rules);
    EXPECT_EQ(run.hud->world_rules->burden_strength_bonus, 7);
    EXPECT_EQ(app->world.object_stream->world().world_rules.burden_strength_bonus, 7);
    EXPECT_EQ(app->session.pregame.world_rules.burden_strength_bonus, 7);
  }
}

TEST(StoreReopen, TheBaseIsTheAdoptedStoreOrTheStoreWithoutItsOverlay) {
  DataFolder adopted(Era::Modern, {{kTaboo, taboo_table()}});
  DataFolder other(Era::Modern, {{kChatPoses, chat_poses()}});
  {
    TablesRun run;
    auto app = run.bring_up(adopted.open());
    ASSERT_TRUE(app);
    // The App's store replaced since bring-up: the adopted one is still the base.
    app->store = other.open();
    auto reopened = app->reopen_store_noting();
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->exists(DataId{kTaboo}));
    EXPECT_FALSE(reopened->exists(DataId{kChatPoses}));
    EXPECT_FALSE(reopened->has_overlay());
  }
  {
    TablesRun run;
    auto app = run.bring_up(adopted.open());
    ASSERT_TRUE(app);
    app->session.adopted_store.reset();
    app->store = other.open();
    auto reopened = app->reopen_store_noting();
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->exists(DataId{kChatPoses}));
    EXPECT_FALSE(reopened->has_overlay());
  }
}

TEST(StoreReopen, TheCommandLinesOverlayFolderIsLaidAgain) {
  DataFolder base(Era::Modern, {{kTaboo, taboo_table()}});
  dattest::TempFolder overlay;
  TablesRun run;
  client_config::Config config = test_config();
  config.overlay_dat_dir = overlay.path();
  auto app = run.bring_up(base.open(), config);
  ASSERT_TRUE(app);
  auto reopened = app->reopen_store_noting();
  ASSERT_TRUE(reopened) << reopened.error().message();
  EXPECT_TRUE(reopened->exists(DataId{kTaboo}));
}

}  // namespace
}  // namespace ostrel::client_runtime
