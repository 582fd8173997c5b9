#include "app_fixture.hpp"
#include "session_fixture.hpp"

#include <ostrel/client-net/session.hpp>
#include <ostrel/protocol/admin_messages.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The session's events delivered to the App's parts, one at a time: what waited for an
// object released within the event that created it, the holds after the player appears, the
// per-frame budgets, and the environment messages.

namespace ostrel::client_runtime {
namespace {

using client_net::SessionEvent;
using client_net::testing::creation_body;
using client_net::testing::feed;
using client_net::testing::TestSession;
using primitives::NetQueue;
using primitives::ObjectId;
using testing::RecordingShell;
using testing::Seams;

namespace ev = client_net::event;

constexpr std::uint32_t kCreate = 0xF745;
constexpr std::uint32_t kSound = 0xF750;
constexpr std::uint32_t kUiType = 0x02BB;
const ObjectId kThing{0x80000010};
const ObjectId kPlayer{0x50000001};

// The line of a delivered event: "F745 80000010" for an object message, "UI 02BB" for a UI
// message, the kind otherwise.
std::string line_of(const SessionEvent& event) {
  if (const auto* m = std::get_if<ev::WorldObjectMessage>(&event)) {
    return fmt::format("{:04X} {:08X}", m->opcode, client_net::testing::u32_at(m->body, 0));
  }
  if (const auto* u = std::get_if<ev::UiMessage>(&event)) {
    return fmt::format("UI {:04X}", u->opcode);
  }
  return client_net::testing::kinds({event}).front();
}

// An object stream that creates the objects of the creations it is given (weenie and
// physics, with the creation's stamp) and writes down every event in delivery order.
class CreatingStream final : public ObjectStreamPort {
 public:
  client_model::World& world() override { return model_.world(); }
  const client_model::World& world() const override { return model_.world(); }
  std::uint64_t pending_player_dispatches() const override { return 0; }

  std::vector<client_net::CreatedObject> apply_event_with_dispatch(const SessionEvent& event,
                                                                   DispatchContext&) override {
    lines.push_back(line_of(event));
    const auto* m = std::get_if<ev::WorldObjectMessage>(&event);
    if (m == nullptr || m->opcode != kCreate) {
      return {};
    }
    const ObjectId id{client_net::testing::u32_at(m->body, 0)};
    created.push_back(id);
    return {{id, 1, true, true}};
  }
  client_net::CreatedObject presence(ObjectId object, std::uint16_t instance) const override {
    return {object, instance, true, true};
  }

  std::vector<std::string> lines;
  std::vector<ObjectId> created;

 private:
  NullObjectStream model_;
};

// A teleport state that learns the player's id from the player's creation.
class LearningTeleport final : public TeleportPort {
 public:
  void apply_events(std::span<const SessionEvent> events) override {
    for (const SessionEvent& event : events) {
      const auto* m = std::get_if<ev::WorldObjectMessage>(&event);
      if (m != nullptr && m->opcode == kCreate &&
          client_net::testing::u32_at(m->body, 0) == kPlayer.value) {
        player = kPlayer;
      }
    }
  }
  std::optional<ObjectId> player_id() const override { return player; }
  const client_contract::TeleportAnim& anim() const override { return animation; }

  std::optional<ObjectId> player;
  client_contract::TeleportAnim animation;
};

// A HUD that keeps the size of each event list it is handed.
class ListHud final : public HudPort {
 public:
  std::vector<std::string> apply_events(std::span<const SessionEvent> events, double) override {
    for (const SessionEvent& event : events) {
      lines.push_back(line_of(event));
    }
    lists.push_back(events.size());
    return {};
  }
  std::vector<std::size_t> lists;
  std::vector<std::string> lines;
};

class ToneAudio final : public AudioPort {
 public:
  void set_focus(bool) override {}
  std::uint32_t own_seed() const override { return 1; }
  void play_ui_sound(primitives::DataId table, std::uint32_t sound) override {
    played.emplace_back(table.value, sound);
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> played;
};

struct Delivery {
  Seams seams;
  std::unique_ptr<App> app;
  RecordingShell shell{seams.journal};
  CreatingStream* stream = nullptr;
  LearningTeleport* teleport = nullptr;
  ListHud* hud = nullptr;
  TestSession session{client_net::testing::FakeTransport{}};

  explicit Delivery(client_net::SessionLimits limits = {})
      : app(seams.bring_up()), session(client_net::testing::FakeTransport{}, limits) {
    auto made_stream = std::make_unique<CreatingStream>();
    stream = made_stream.get();
    app->world.object_stream = std::move(made_stream);
    auto made_teleport = std::make_unique<LearningTeleport>();
    teleport = made_teleport.get();
    // The world is not shown while the teleport animation runs, unless a test says so.
    teleport->animation.world_drawn = false;
    app->player.teleport = std::move(made_teleport);
    auto made_hud = std::make_unique<ListHud>();
    hud = made_hud.get();
    app->world.hud = std::move(made_hud);
  }

  void deliver(double now) { app->deliver_session_events_over(shell, now, &session); }

  void queue(SessionEvent event) {
    app->session.pending_session_events.push_back(std::move(event));
  }

  std::vector<std::string> pending_lines() const {
    std::vector<std::string> lines;
    for (const SessionEvent& event : app->session.pending_session_events) {
      lines.push_back(line_of(event));
    }
    return lines;
  }
};

SessionEvent creation(ObjectId object, std::optional<ObjectId> parent = std::nullopt) {
  return ev::WorldObjectMessage{
      kCreate, creation_body(object.value, 1,
                             parent ? std::optional<std::uint32_t>{parent->value} : std::nullopt)};
}

primitives::IncomingMessage world_message(std::uint32_t opcode, protocol::Bytes body) {
  return client_net::testing::incoming(opcode, std::move(body), NetQueue::WorldObjects);
}

primitives::IncomingMessage sound(ObjectId object, std::uint32_t id) {
  return world_message(kSound, client_net::testing::words({object.value, id}));
}

SessionEvent sound_event(ObjectId object, std::uint32_t id) {
  return ev::WorldObjectMessage{kSound, client_net::testing::words({object.value, id})};
}

std::string line(std::uint32_t opcode, ObjectId object) {
  return fmt::format("{:04X} {:08X}", opcode, object.value);
}

// Parks the world-object messages in the session: each waits for an object not yet known.
void park(TestSession& session, std::vector<primitives::IncomingMessage> messages) {
  for (auto& message : messages) {
    feed(session, std::move(message));
  }
  while (session.process_next_world_object(primitives::ServerTime{0})) {
  }
  ASSERT_TRUE(session.take_events().empty());
}

TEST(Delivery, AUiMessageWaitingForAnObjectComesWithinTheCreatingEventBeforeTheNextEvent) {
  Delivery d;
  feed(d.session, client_net::testing::from_blob(
                      client_net::testing::game_event(kThing.value, 1, kUiType,
                                                      client_net::testing::words({1})),
                      NetQueue::UiQueue));
  ASSERT_TRUE(d.session.process_next_ui(primitives::ServerTime{0}));
  ASSERT_TRUE(d.session.take_events().empty());
  ASSERT_EQ(d.session.ui_ordering().held_total(), 1U);

  d.queue(creation(kThing));
  d.queue(sound_event(kPlayer, 5));
  d.deliver(1.0);

  EXPECT_EQ(d.stream->lines,
            (std::vector<std::string>{line(kCreate, kThing), fmt::format("UI {:04X}", kUiType),
                                      line(kSound, kPlayer)}));
  EXPECT_EQ(d.session.ui_ordering().held_total(), 0U);
  EXPECT_EQ(d.app->session.session_events_delivered, 3U);
  EXPECT_TRUE(d.app->session.pending_session_events.empty());
}

TEST(Delivery, EventsKeptBackInsideAReleaseStayAheadOfTheRestOfTheOuterBatch) {
  Delivery d;
  d.app->frame.fixed_step_event_limit = 100;
  // The player's creation and a sound wait for the thing the player sits in.
  park(d.session,
       {world_message(kCreate, creation_body(kPlayer.value, 1, kThing.value)), sound(kThing, 7)});
  d.queue(creation(kThing));
  d.queue(sound_event(kPlayer, 8));
  d.deliver(1.0);

  // The player's creation starts the hold: the thing's own sound, released with it, and the
  // outer batch's sound wait, in that order.
  EXPECT_EQ(d.stream->lines,
            (std::vector<std::string>{line(kCreate, kThing), line(kCreate, kPlayer)}));
  EXPECT_EQ(d.pending_lines(),
            (std::vector<std::string>{line(kSound, kThing), line(kSound, kPlayer)}));
  ASSERT_TRUE(d.app->session.delivery_hold.has_value());

  d.app->frame.frame_number += 3;
  d.deliver(1.0);
  EXPECT_EQ(d.stream->lines,
            (std::vector<std::string>{line(kCreate, kThing), line(kCreate, kPlayer),
                                      line(kSound, kThing), line(kSound, kPlayer)}));
  EXPECT_TRUE(d.app->session.pending_session_events.empty());
  EXPECT_FALSE(d.app->session.delivery_hold.has_value());
}

TEST(Delivery, AChainOfAHundredThousandObjectsParkedInReverseIsDeliveredWhole) {
  constexpr std::uint32_t kChain = 100'000;
  constexpr std::uint32_t kFirst = 0x80100000;
  client_net::SessionLimits limits;
  limits.parked.per_object = kChain;
  limits.parked.total = kChain;
  Delivery d(limits);
  // Each object sits inside the one before it, and each creation comes before its parent's.
  for (std::uint32_t i = kChain - 1; i >= 1; --i) {
    feed(d.session, world_message(kCreate, creation_body(kFirst + i, 1, kFirst + i - 1)));
  }
  while (d.session.process_next_world_object(primitives::ServerTime{0})) {
  }
  ASSERT_TRUE(d.session.take_events().empty());
  ASSERT_EQ(d.session.parked().parked_total(), kChain - 1);

  d.queue(creation(ObjectId{kFirst}));
  d.deliver(1.0);

  ASSERT_EQ(d.stream->created.size(), kChain);
  for (std::uint32_t i = 0; i < kChain; ++i) {
    if (d.stream->created[i] != ObjectId{kFirst + i}) {
      FAIL() << "object " << i << " came out of order";
    }
  }
  EXPECT_EQ(d.session.instances().size(), kChain);
  EXPECT_TRUE(d.session.parked().objects().empty());
  EXPECT_EQ(d.app->session.session_events_delivered, kChain);
}

// The hold after the player's creation on the test's own times: whether the next event waits.
struct HoldCase {
  const char* name;
  bool fixed_step;
  client_contract::TeleportAnimState state;
  std::uint64_t frames_later;
  double seconds_later;
  bool held;
};

TEST(Delivery, ThePlayersCreationHoldsTheNextEventsForTheirTimeOrFrames) {
  using State = client_contract::TeleportAnimState;
  const std::vector<HoldCase> cases{
      {"1.9 s later, same frame", false, State::Off, 0, 1.9, true},
      {"2.0 s later, same frame", false, State::Off, 0, 2.0, false},
      {"0.3 s later in the tunnel, two frames on", false, State::Tunnel, 2, 0.3, true},
      {"0.3 s later in the tunnel, three frames on", false, State::Tunnel, 3, 0.3, false},
      {"0.29 s later in the tunnel, three frames on", false, State::TunnelFadeIn, 3, 0.29, true},
      {"0.3 s later, fading the world in, three frames on", false, State::WorldFadeIn, 3, 0.3,
       true},
      {"fixed step, two frames on", true, State::Off, 2, 100.0, true},
      {"fixed step, three frames on", true, State::Off, 3, 0.0, false},
  };
  for (const HoldCase& c : cases) {
    SCOPED_TRACE(c.name);
    Delivery d;
    d.seams.presentation->paces = !c.fixed_step;
    if (c.fixed_step) {
      d.app->frame.fixed_step_event_limit = 1000;
    }
    d.queue(creation(kPlayer));
    d.queue(sound_event(kThing, 1));
    d.deliver(10.0);
    ASSERT_EQ(d.stream->lines, (std::vector<std::string>{line(kCreate, kPlayer)}));
    ASSERT_EQ(d.pending_lines(), (std::vector<std::string>{line(kSound, kThing)}));

    d.teleport->animation.state = c.state;
    d.app->frame.frame_number += c.frames_later;
    d.deliver(10.0 + c.seconds_later);
    EXPECT_EQ(d.app->session.pending_session_events.size(), c.held ? 1U : 0U);
    EXPECT_EQ(d.app->session.delivery_hold.has_value(), c.held);
  }
}

TEST(Delivery, WithoutPacingOrAFixedStepThePlayersCreationHoldsNothing) {
  Delivery d;
  d.queue(creation(kPlayer));
  d.queue(sound_event(kThing, 1));
  d.deliver(10.0);
  EXPECT_EQ(d.stream->lines.size(), 2U);
  EXPECT_FALSE(d.app->session.delivery_hold.has_value());
}

TEST(Delivery, AFixedStepRunDeliversItsEventCountAFrameAndTheRestNextFrame) {
  Delivery d;
  d.teleport->animation.world_drawn = true;
  d.app->frame.fixed_step_event_limit = 2;
  for (std::uint32_t i = 1; i <= 5; ++i) {
    d.queue(sound_event(kThing, i));
  }
  d.deliver(1.0);
  EXPECT_EQ(d.stream->lines.size(), 2U);
  EXPECT_EQ(d.app->session.pending_session_events.size(), 3U);
  // A second call in the same frame has no count left.
  d.deliver(1.1);
  EXPECT_EQ(d.stream->lines.size(), 2U);

  d.app->frame.fixed_step_events = 0;
  d.deliver(1.2);
  EXPECT_EQ(d.stream->lines.size(), 4U);
  d.app->frame.fixed_step_events = 0;
  d.deliver(1.3);
  std::vector<std::string> expected;
  for (std::uint32_t i = 1; i <= 5; ++i) {
    expected.push_back(line(kSound, kThing));
  }
  EXPECT_EQ(d.stream->lines, expected);
  EXPECT_TRUE(d.app->session.pending_session_events.empty());
}

TEST(Delivery, WhileATeleportIsPacedDeliveryStopsSixMillisecondsAfterItsFirstCall) {
  Delivery d;
  d.teleport->animation.world_drawn = true;
  d.seams.presentation->paces = true;
  d.queue(sound_event(kThing, 1));
  d.deliver(1.0);
  ASSERT_EQ(d.app->frame.teleport_delivery_start, std::optional<double>{1.0});
  EXPECT_EQ(d.stream->lines.size(), 1U);

  // 3.9 ms later: still within the budget.
  d.queue(sound_event(kThing, 2));
  d.deliver(1.0 + 0.00390625);
  EXPECT_EQ(d.stream->lines.size(), 2U);

  // 7.8 ms later: the budget is spent; the event waits.
  d.queue(sound_event(kThing, 3));
  d.deliver(1.0 + 0.0078125);
  EXPECT_EQ(d.stream->lines.size(), 2U);
  EXPECT_EQ(d.app->session.pending_session_events.size(), 1U);

  // The next frame starts the budget again.
  d.app->frame.teleport_delivery_start.reset();
  d.deliver(2.0);
  EXPECT_EQ(d.stream->lines.size(), 3U);
}

SessionEvent environs(std::int32_t option, protocol::Bytes extra = {}) {
  protocol::Bytes body = client_net::testing::words({static_cast<std::uint32_t>(option)});
  body.insert(body.end(), extra.begin(), extra.end());
  return ev::UiMessage{protocol::AdminEnvirons::OPCODE, std::move(body)};
}

struct EnvironsCase {
  const char* name;
  SessionEvent event;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> played;
  std::size_t hud_list;
  std::optional<std::uint32_t> option;
};

TEST(Delivery, EnvironmentMessagesSetTheOverridePlayCuesOrGoOnAsMessages) {
  constexpr std::uint32_t kTable = 0x20000001;
  const std::vector<EnvironsCase> cases{
      {"a roar", environs(101), {{kTable, 118}}, 0, std::nullopt},
      {"the last cue of the first run", environs(114), {{kTable, 131}}, 0, std::nullopt},
      {"a cue of the second run", environs(117), {{kTable, 132}}, 0, std::nullopt},
      {"the last cue of the second run", environs(123), {{kTable, 138}}, 0, std::nullopt},
      {"a silent cue", environs(115), {}, 0, std::nullopt},
      {"another silent cue", environs(124), {}, 0, std::nullopt},
      {"an environment option", environs(9999), {}, 0, 9999U},
      {"black fog", environs(6), {}, 0, 6U},
      {"three zero bytes after the option",
       environs(101, {0, 0, 0}),
       {{kTable, 118}},
       0,
       std::nullopt},
      {"one non-zero byte after the option", environs(101, {1}), {}, 1, std::nullopt},
      {"four zero bytes after the option", environs(9999, {0, 0, 0, 0}), {}, 1, std::nullopt},
      {"an option that is neither", environs(50), {}, 1, std::nullopt},
  };
  for (const EnvironsCase& c : cases) {
    SCOPED_TRACE(c.name);
    Delivery d;
    auto audio = std::make_unique<ToneAudio>();
    ToneAudio* tones = audio.get();
    d.app->world.audio = std::move(audio);
    d.app->world.sound_table = primitives::DataId{kTable};
    d.app->session.ui_started = true;
    client_model::World& model = d.app->world.object_stream->world();
    ASSERT_TRUE(model.set_player(kPlayer));
    model.objects.tables.physics.insert(kPlayer, client_model::PhysicsPresence{});

    d.queue(c.event);
    d.deliver(1.0);
    EXPECT_EQ(tones->played, c.played);
    EXPECT_EQ(d.hud->lists, (std::vector<std::size_t>{c.hud_list}));
    EXPECT_EQ(d.app->world.environment_override->option, c.option);
  }
}

TEST(Delivery, ACueIsSilentWithoutThePlayersBodyOrBeforeTheGameUiRuns) {
  for (const bool ui_started : {false, true}) {
    SCOPED_TRACE(ui_started ? "the UI runs, no player" : "no UI, a player");
    Delivery d;
    auto audio = std::make_unique<ToneAudio>();
    ToneAudio* tones = audio.get();
    d.app->world.audio = std::move(audio);
    d.app->world.sound_table = primitives::DataId{0x20000001};
    d.app->session.ui_started = ui_started;
    client_model::World& model = d.app->world.object_stream->world();
    if (!ui_started) {
      ASSERT_TRUE(model.set_player(kPlayer));
      model.objects.tables.physics.insert(kPlayer, client_model::PhysicsPresence{});
    }
    d.queue(environs(101));
    d.deliver(1.0);
    EXPECT_TRUE(tones->played.empty());
    EXPECT_EQ(d.hud->lists, (std::vector<std::size_t>{0}));
  }
}

TEST(Delivery, WithoutASessionTheWaitingEventsAreStillDelivered) {
  Delivery d;
  d.queue(creation(kThing));
  d.queue(sound_event(kThing, 1));
  d.app->deliver_session_events_over(d.shell, 1.0, nullptr);
  EXPECT_EQ(d.stream->lines,
            (std::vector<std::string>{line(kCreate, kThing), line(kSound, kThing)}));
  EXPECT_TRUE(d.session.known_objects().empty());
}

}  // namespace
}  // namespace ostrel::client_runtime
