#pragma once

// A client signing in to the test world's login script over real UDP on 127.0.0.1: the
// session and the link as the runtime frame drives them, with the test in the App's place
// (it answers the interrogation, takes the patch either way, enters, logs off).

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <ostrel/client-link/bulk_patch.hpp>
#include <ostrel/client-link/net.hpp>
#include <ostrel/client-link/testing/login_script.hpp>
#include <ostrel/client-link/testing/test_world.hpp>
#include <ostrel/client-net/phases.hpp>
#include <ostrel/client-net/runtime.hpp>
#include <ostrel/dat/digest.hpp>
#include <ostrel/transport/socket.hpp>

namespace ostrel::client_link::script_client {

using client_net::SessionEvent;
using testing::LoginScript;
using testing::ScriptOptions;
using testing::TestWorld;

inline constexpr char kPassword[] = "a password of the test's own";
// Turns before a run gives up: far more than a sign-in takes.
inline constexpr int kTurns = 4000;
inline constexpr int kTurnMs = 5;

// The App's side of the exchange, as small as the script needs.
struct AppSide {
  bool take_stream = false;
  // Whether the client ends the patch once every record is in.
  bool ends_patch = true;
  std::optional<std::vector<std::uint32_t>> expected_ids;
  std::vector<protocol::DddData> records;
  std::optional<BulkDownload> download;
  bool stream_used = false;
  bool patch_ended_sent = false;
  bool server_ended = false;
  bool interrogated = false;
  std::optional<protocol::LoginCharacterSet> characters;
  std::optional<protocol::LoginWorldInfo> world_info;
  std::vector<std::uint32_t> character_errors;
  std::optional<ObjectId> created;
  bool described = false;
  bool entered = false;
  bool log_off_asked = false;
  bool logged_off = false;
  bool goodbye_sent = false;
};

// The client alone: a link to a world at a port, driven one frame at a time.
class ScriptClient {
 public:
  ScriptClient(std::uint16_t port, const std::string& account, const std::string& password,
               bool take_stream) {
    auto made = NetLink::connect("127.0.0.1", port, 0, account, password, 1);
    EXPECT_TRUE(made) << (made ? "" : made.error().message());
    link_.emplace(std::move(*made));
    link_->client.set_logon_version("1802");
    app.take_stream = take_stream;
  }

  NetLink& link() { return *link_; }
  // The client said goodbye, or its link ended.
  bool done() const { return app.goodbye_sent || link_->client.status().is_final(); }
  // Waits up to `wait_ms` for a datagram to arrive for the client.
  void wait_for_arrival(int wait_ms) const {
    const auto* socket = dynamic_cast<const transport::NetSocket*>(link_->socket.get());
    pollfd fd{socket->native_handle(), POLLIN, 0};
    ::poll(&fd, 1, wait_ms);
  }

  AppSide app;

  // One frame of the client at `now`.
  void frame(double now) {
    now_ = now;
    link_->receive_use_time(LocalTime{now_}, ServerTime{now_}, [this] { return LocalTime{now_}; });
    LinkSession& session = link_->client.session();
    client_net::settle_objects(session, runtime_);
    client_net::run_ui_phase(session, runtime_, ServerTime{now_});
    client_net::run_login_events_phase(session, runtime_);
    client_net::run_asset_cache_phase(session, runtime_);
    client_net::run_world_phase(session, runtime_, ServerTime{now_});
    for (const SessionEvent& event : std::exchange(runtime_.applied, {})) {
      on_event(event);
    }
    take_stream_records();
    act();
    link_->packet_controller_use_time(LocalTime{now_});
  }

 private:
  void on_event(const SessionEvent& event) {
    if (const auto* ddd = std::get_if<client_net::event::Ddd>(&event)) {
      on_ddd(ddd->event);
    } else if (const auto* set = std::get_if<client_net::event::CharacterSet>(&event)) {
      app.characters = *set->set;
    } else if (const auto* info = std::get_if<client_net::event::WorldInfo>(&event)) {
      app.world_info = info->info;
    } else if (const auto* error = std::get_if<client_net::event::CharacterError>(&event)) {
      app.character_errors.push_back(error->code);
    } else if (const auto* created = std::get_if<client_net::event::PlayerCreated>(&event)) {
      app.created = created->player;
    } else if (std::holds_alternative<client_net::event::PlayerDescription>(event)) {
      app.described = true;
    } else if (std::holds_alternative<client_net::event::LoggedOff>(event)) {
      app.logged_off = true;
    }
  }

  void on_ddd(const client_net::DddEvent& event) {
    LinkSession& session = link_->client.session();
    if (std::holds_alternative<client_net::ddd::Interrogation>(event)) {
      app.interrogated = true;
      protocol::DddInterrogationResponse answer;
      answer.flags = app.take_stream ? 0x8 : 0;
      EXPECT_TRUE(session.send_bare(answer));
    } else if (const auto* begin = std::get_if<client_net::ddd::Begin>(&event)) {
      std::vector<std::uint32_t> ids;
      for (const auto& revision : begin->message.revisions) {
        ids.insert(ids.end(), revision.ids_to_download.begin(), revision.ids_to_download.end());
      }
      app.expected_ids = ids;
    } else if (const auto* data = std::get_if<client_net::ddd::Data>(&event)) {
      app.records.push_back(*data->message);
    } else if (const auto* offer = std::get_if<client_net::ddd::BulkOffer>(&event)) {
      auto started =
          BulkDownload::start(SocketAddress::v4(link_->client.server().v4_value(),
                                                static_cast<std::uint16_t>(offer->message.port)),
                              offer->message.token);
      ASSERT_TRUE(started) << started.error().message();
      app.download.emplace(std::move(*started));
      app.stream_used = true;
    } else if (std::holds_alternative<client_net::ddd::End>(event)) {
      app.server_ended = true;
    }
  }

  void take_stream_records() {
    if (!app.download) {
      return;
    }
    while (auto record = app.download->next_record()) {
      app.records.push_back(std::move(*record));
    }
    if (app.download->state() != BulkDownload::State::Running) {
      EXPECT_EQ(app.download->state(), BulkDownload::State::Finished) << app.download->failure();
      app.download.reset();
    }
  }

  void act() {
    LinkSession& session = link_->client.session();
    if (app.ends_patch && app.expected_ids && !app.patch_ended_sent &&
        app.records.size() >= app.expected_ids->size()) {
      app.patch_ended_sent = true;
      EXPECT_TRUE(session.send_bare(protocol::DddEndDdd{}));
    }
    if (!app.entered && app.server_ended && app.characters && !app.characters->characters.empty()) {
      app.entered = true;
      link_->client.enter_world(app.characters->characters.front().gid, app.characters->account);
    }
    const bool playable = app.created && app.described;
    if (playable && !app.log_off_asked) {
      app.log_off_asked = true;
      session.log_off();
    }
    const bool nothing_to_enter =
        app.server_ended && app.characters && app.characters->characters.empty();
    if (!app.goodbye_sent &&
        (app.logged_off || !app.character_errors.empty() || nothing_to_enter)) {
      app.goodbye_sent = true;
      link_->log_off_server();
    }
  }

  std::optional<NetLink> link_;
  client_net::RecordingRuntime runtime_;
  double now_ = 0.0;
};

// A world playing the script and a client signing in to it, in turns on one thread.
class ScriptRun {
 public:
  ScriptRun(ScriptOptions options, const std::string& account, const std::string& password,
            bool take_stream)
      : world_(open_world(options.password)),
        script_(world_, std::move(options),
                [this](std::string_view line) { log.emplace_back(line); }),
        client_(world_.address().port, account, password, take_stream),
        app(client_.app) {}

  // Turns until the script is done and the client has gone, or the turns run out.
  void play() {
    for (int i = 0; i < kTurns && !(script_.stage() == LoginScript::Stage::Done && client_.done());
         ++i) {
      turn();
    }
  }

  // One frame of the client, then one turn of the world.
  void turn() {
    now_ += 0.02;
    client_.frame(now_);
    auto stepped = script_.step(LocalTime{now_}, kTurnMs);
    EXPECT_TRUE(stepped) << (stepped ? "" : stepped.error());
  }

  LoginScript& script() { return script_; }
  NetLink& link() { return client_.link(); }
  // The time both sides were last given.
  double now() const { return now_; }

  std::vector<std::string> log;

 private:
  // A world that cannot open ends the test binary: nothing after it could run.
  static TestWorld open_world(const std::string& password) {
    testing::WorldSetup setup;
    setup.password = password;
    auto opened = TestWorld::open(setup);
    if (!opened) {
      ADD_FAILURE() << opened.error();
      std::abort();
    }
    return std::move(*opened);
  }

  TestWorld world_;
  LoginScript script_;
  ScriptClient client_;

 public:
  AppSide& app;

 private:
  double now_ = 0.0;
};

inline ScriptOptions options_with(void (*change)(ScriptOptions&) = nullptr) {
  ScriptOptions options;
  options.password = kPassword;
  if (change != nullptr) {
    change(options);
  }
  return options;
}

inline std::vector<dat::Digest> digests_of(const std::vector<protocol::DddData>& records) {
  std::vector<dat::Digest> out;
  for (const auto& record : records) {
    dat::overlay::Sha256 sha;
    sha.update_u32(record.dat_file_type);
    sha.update_u32(record.dat_file_id);
    sha.update_u32(record.resource_id);
    sha.update_u32(record.iteration);
    sha.update(record.data);
    out.push_back(sha.finish());
  }
  std::ranges::sort(out);
  return out;
}

inline bool has(const std::vector<std::uint32_t>& opcodes, std::uint32_t opcode) {
  return std::ranges::find(opcodes, opcode) != opcodes.end();
}

}  // namespace ostrel::client_link::script_client
