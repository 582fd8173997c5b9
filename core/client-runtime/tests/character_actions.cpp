#include "app_fixture.hpp"
#include "exchange_run.hpp"

#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/primitives/le.hpp>
#include <ostrel/primitives/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The account's actions: entering the world with a listed or a new character, deleting and
// restoring, the new character's record, and the log-off with its deadline and its stop.

namespace ostrel::client_runtime {
namespace {

using testing::count_of;
using testing::ExchangeRun;
using testing::Seams;

namespace ca = client_contract::character_action;
namespace cga = client_contract::chargen_action;

constexpr std::uint32_t kCharacterDelete = 0xF655;
constexpr std::uint32_t kCharacterRestore = 0xF7D9;
constexpr std::uint32_t kCharacterCreate = 0xF656;

std::size_t app_lines(const primitives::log::Capture& capture, std::string_view text) {
  const auto texts = capture.texts(log_targets::kApp);
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// Gives the model a player whose description's bitfield is `bitfield`.
void place_player(client_model::World& world, std::uint32_t bitfield) {
  const primitives::ObjectId player{0x50000001};
  world.set_player(player);
  client_model::Weenie weenie;
  weenie.id = player;
  weenie.pwd.bitfield = bitfield;
  weenie.valid = true;
  world.objects.tables.weenies.insert(player, std::move(weenie));
}

TEST(LogOff, TheDeadlineIsThreeSecondsOrTwentyThreeForThePlayerKillerBits) {
  struct Case {
    std::optional<std::uint32_t> bitfield;
    double after;
  };
  const std::vector<Case> cases{
      {std::nullopt, 3.0}, {0x0, 3.0},        {0x8, 3.0},
      {0x20, 23.0},        {0x2000000, 23.0}, {0x2000028, 23.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bitfield.value_or(0xFFFFFFFF));
    Seams seams;
    auto app = seams.bring_up();
    ASSERT_TRUE(app);
    if (c.bitfield) {
      place_player(app->world.object_stream->world(), *c.bitfield);
    }
    // The frame clock on a fake time.
    app->frame.timer.time = primitives::ServerTime{100.0};
    app->log_off_character();
    const auto& teleport = static_cast<const RecordingTeleport&>(*app->player.teleport);
    ASSERT_TRUE(teleport.log_off_deadline.has_value());
    EXPECT_DOUBLE_EQ(*teleport.log_off_deadline, 100.0 + c.after);
    EXPECT_TRUE(app->session.logging_off);
  }
}

TEST(LogOff, WithoutALinkTheMovementStillStops) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  auto& movement = static_cast<RecordingMovement&>(*app->player.movement);
  auto& state = static_cast<RecordingWorldState&>(*app->world.world_state);
  movement.disable_changes = true;
  state.world = true;
  state.character = true;
  primitives::log::Capture capture;
  app->log_off_character();
  EXPECT_EQ(count_of(seams.journal, "movement.disable"), 1U);
  EXPECT_EQ(std::count_if(seams.journal->begin(), seams.journal->end(),
                          [](const std::string& line) {
                            return line.starts_with("world_state.flush_command_input");
                          }),
            1);
  EXPECT_EQ(app_lines(capture, "the epilogue UI requested character logoff"), 0U);

  // When stopping changed nothing, the character's input is left alone.
  Seams still;
  auto other = still.bring_up();
  ASSERT_TRUE(other);
  auto& other_state = static_cast<RecordingWorldState&>(*other->world.world_state);
  other_state.world = true;
  other_state.character = true;
  other->log_off_character();
  EXPECT_EQ(std::count_if(still.journal->begin(), still.journal->end(),
                          [](const std::string& line) {
                            return line.starts_with("world_state.flush_command_input");
                          }),
            0);
}

TEST(CharacterActions, WithoutALinkEachActionIsLoggedAndDropped) {
  Seams seams;
  auto app = seams.bring_up();
  ASSERT_TRUE(app);
  primitives::log::Capture capture;
  app->run_character_actions(
      {ca::LogOn{primitives::ObjectId{0x50000001}}, ca::Delete{primitives::ObjectId{0x50000002}}});
  app->run_chargen_actions({cga::LogOn{primitives::ObjectId{0x50000003}}});
  EXPECT_EQ(app_lines(capture, "LogOn(0x50000001) with no server to ask"), 1U);
  EXPECT_EQ(app_lines(capture, "Delete(0x50000002) with no server to ask"), 1U);
  EXPECT_EQ(app_lines(capture, "LogOn(0x50000003) with no server to ask"), 1U);
  EXPECT_EQ(app->session.login_progress, 0);
  EXPECT_FALSE(app->session.pregame.entering_character.has_value());
}

TEST(CharacterActions, AnUnlistedIdIsRestoredByIdAndItsDeleteIsReported) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  primitives::log::Capture capture;
  run.app->run_character_actions({ca::Restore{primitives::ObjectId{0x5000ABCD}}});
  const auto restores = run.sent(kCharacterRestore);
  ASSERT_EQ(restores.size(), 1U);
  const protocol::ByteView body = testing::body_of(restores[0]);
  ASSERT_GE(body.size(), 4U);
  EXPECT_EQ(primitives::le::u32(body, 0), 0x5000ABCDU);
  EXPECT_EQ(app_lines(capture, "restoring 0x5000ABCD"), 1U);

  // The delete request names a place in the list, which an unlisted id has not: it is asked
  // for, and the refusal is said rather than lost.
  run.app->run_character_actions({ca::Delete{primitives::ObjectId{0x5000ABCD}}});
  EXPECT_EQ(app_lines(capture, "deleting 0x5000ABCD"), 1U);
  EXPECT_TRUE(run.sent(kCharacterDelete).empty());
  EXPECT_EQ(app_lines(capture, "deleting 0x5000ABCD: the character list holds no such character"),
            1U);
}

TEST(CharacterActions, ALogOnNamesTheListedCharacterOrNone) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  primitives::log::Capture capture;
  run.app->run_character_actions({ca::LogOn{primitives::ObjectId{0x50000009}}});
  // Not listed: the name is empty, and the request still goes out.
  EXPECT_EQ(run.app->session.pregame.entering_character, std::optional<std::string>{""});
  EXPECT_EQ(run.app->session.login_progress, 1);
  EXPECT_EQ(app_lines(capture, "entering the world as \"\" (0x50000009)"), 1U);
}

TEST(CharacterActions, ANewCharactersLogOnBeforeTheNewListLeavesTheNameUnset) {
  ExchangeRun run;
  ASSERT_TRUE(run.app && run.app->session.link);
  primitives::log::Capture capture;
  auto data = std::make_shared<client_contract::CharGenResultData>();
  data->name = "Ulla";
  data->heritage_group = 2;
  data->gender = 1;
  data->start_area = 3;
  data->slot = 1;
  data->strength = 60;
  data->skill_advancement_classes = {1, 2, 3};
  run.app->run_chargen_actions(
      {cga::SendCharGenResult{data}, cga::LogOn{primitives::ObjectId{0x50000077}}});
  const auto created = run.sent(kCharacterCreate);
  ASSERT_EQ(created.size(), 1U);
  // The record ends with its checksum: heritage, gender, strength and slot are all it counts
  // here, the rest being zero.
  ASSERT_GE(created[0].size(), 4U);
  EXPECT_EQ(primitives::le::u32(created[0], created[0].size() - 4), 2U + 1U + 60U + 1U);
  EXPECT_EQ(app_lines(capture,
                      "0xF656 creating \"Ulla\" -- heritage 2, gender 1, town 3, 3 skill entries, "
                      "slot 1"),
            1U);
  EXPECT_EQ(app_lines(capture, "entering the world as the new 0x50000077"), 1U);
  EXPECT_FALSE(run.app->session.pregame.entering_character.has_value());
  EXPECT_EQ(run.app->session.login_progress, 1);
}

}  // namespace
}  // namespace ostrel::client_runtime
