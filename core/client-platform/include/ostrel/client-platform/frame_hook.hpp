#pragma once

// The frame hook: one outside component (the plugin host) that takes part in every frame.
// The runtime steps it once per frame with a `HookFrame`, which carries read-only views of the
// game for that frame and collects what the hook asks of the runtime; the runtime carries out
// the requests right after the step. Beside it sit the runtime-side operations the hook needs:
// how a typed line becomes a claimed command, the raw bytes of received messages, the answer to
// the server's plugin audit and the outcomes of game actions read from session events.
//
// Everything here runs on the main thread.

#include <ostrel/client-contract/chat_message.hpp>
#include <ostrel/client-contract/game_view.hpp>
#include <ostrel/client-contract/ui_request_table.hpp>
#include <ostrel/client-model/commands/command_interpreter.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/client-net/events.hpp>
#include <ostrel/client-platform/shell.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/position.hpp>
#include <ostrel/primitives/text.hpp>
#include <ostrel/protocol/admin_messages.hpp>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ostrel::client_platform {

// A typed line claimed for the hook: the verb in lower case without its "@" or "/", what
// followed it, and that split into words by the command interpreter's rules.
struct ExtensionCommand {
  std::string verb;
  std::string rest;
  std::vector<std::string> words;
  friend bool operator==(const ExtensionCommand&, const ExtensionCommand&) = default;
};

void write_form(std::string& out, const ExtensionCommand& command);

// Where the session stands, as the hook sees it.
enum class SessionPhase : std::uint8_t {
  Offline = 0,
  Connecting = 1,
  CharacterSelect = 2,
  Entering = 3,
  InWorld = 4,
  Disconnected = 5,
};

std::string_view name(SessionPhase phase);
void write_form(std::string& out, SessionPhase phase);

// The phase of a session in that state; none without a session.
SessionPhase phase_of(const std::optional<client_net::SessionState>& state);

// What the hook knows of the session.
struct SessionFacts {
  // The account's character list.
  std::vector<std::pair<primitives::ObjectId, std::string>> characters;
  // A teleport that the server began is under way.
  bool in_portal_space = false;
  // The player is making a new character: the client's own flag, false at start and cleared
  // in the world. The hook only watches it for changes.
  bool creating_character = false;
  SessionPhase phase = SessionPhase::Offline;

  // The empty facts, made once and shared by every frame without a session.
  static const std::shared_ptr<const SessionFacts>& shared_default();

  friend bool operator==(const SessionFacts&, const SessionFacts&) = default;
};

// The movement keys a hook may press.
enum class NavKey : std::uint8_t {
  Forward = 0,
  Backward = 1,
  StrafeLeft = 2,
  StrafeRight = 3,
  TurnLeft = 4,
  TurnRight = 5,
  Walk = 6,
  Jump = 7,
};

std::string_view name(NavKey key);

// A steering request of the hook.
struct NavRequest {
  // Kind 0: turn to the heading in degrees.
  struct Heading {
    float degrees = 0.0F;
    friend bool operator==(const Heading&, const Heading&) = default;
  };
  // Kind 1: autorun on or off.
  struct Autorun {
    bool on = false;
    friend bool operator==(const Autorun&, const Autorun&) = default;
  };
  // Kind 2: a movement key pressed or let go.
  struct Key {
    NavKey key = NavKey::Forward;
    bool down = false;
    friend bool operator==(const Key&, const Key&) = default;
  };
  // Kind 3: what letting go of the jump key sends.
  struct JumpRelease {
    friend bool operator==(const JumpRelease&, const JumpRelease&) = default;
  };

  std::variant<Heading, Autorun, Key, JumpRelease> form;

  std::uint8_t kind() const { return static_cast<std::uint8_t>(form.index()); }
  friend bool operator==(const NavRequest&, const NavRequest&) = default;
};

void write_form(std::string& out, const NavRequest& request);

// A session request of the hook.
struct SessionRequest {
  enum class Kind : std::uint8_t { LogOn = 0, LogOff = 1, Quit = 2 };
  Kind kind = Kind::LogOff;
  // The character to log on, for `LogOn`.
  std::uint32_t character = 0;
  friend bool operator==(const SessionRequest&, const SessionRequest&) = default;
};

void write_form(std::string& out, const SessionRequest& request);

// The hook's answer about one plugin.
struct PluginQueryAnswer {
  std::string name;
  std::string author;
  std::string email;
  std::string webpage;
  bool success = false;

  // The answer for a plugin the hook does not answer for: "Unknown" texts, no success.
  static PluginQueryAnswer not_in_use(std::string_view name);

  friend bool operator==(const PluginQueryAnswer&, const PluginQueryAnswer&) = default;
};

void write_form(std::string& out, const PluginQueryAnswer& answer);

// One message as it travels on the wire, opcode first (for a game event, its type first).
struct WireMessage {
  protocol::Bytes bytes;
  // From the server; false for a message the client sent.
  bool received = false;

  // The bytes of a received message rebuilt from its session event: the login messages, the
  // chat-room stream and the messages the session passes on raw. None for every other event
  // and when an encoder fails.
  static std::optional<WireMessage> from_received(const client_net::SessionEvent& event);

  friend bool operator==(const WireMessage&, const WireMessage&) = default;
};

namespace frame_hook {

// How a game action ended.
struct Outcome {
  struct UseDone {
    std::uint32_t failure = 0;
    friend bool operator==(const UseDone&, const UseDone&) = default;
  };
  struct WeenieError {
    std::uint32_t code = 0;
    friend bool operator==(const WeenieError&, const WeenieError&) = default;
  };
  struct AttemptFailed {
    primitives::ObjectId object;
    std::uint32_t reason = 0;
    friend bool operator==(const AttemptFailed&, const AttemptFailed&) = default;
  };
  struct TradeFailed {
    primitives::ObjectId object;
    std::uint32_t reason = 0;
    friend bool operator==(const TradeFailed&, const TradeFailed&) = default;
  };
  struct LoginFailed {
    std::uint32_t code = 0;
    friend bool operator==(const LoginFailed&, const LoginFailed&) = default;
  };
  struct AttackDone {
    std::uint32_t error = 0;
    friend bool operator==(const AttackDone&, const AttackDone&) = default;
  };
  struct AttackCommenced {
    friend bool operator==(const AttackCommenced&, const AttackCommenced&) = default;
  };

  std::variant<UseDone, WeenieError, AttemptFailed, TradeFailed, LoginFailed, AttackDone,
               AttackCommenced>
      form;

  // 0 to 6, in the order above.
  std::uint8_t kind() const { return static_cast<std::uint8_t>(form.index()); }
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void write_form(std::string& out, const Outcome& outcome);

}  // namespace frame_hook

// The client's answer to the server's plugin audit.
struct AuditReply {
  // The list of plugins in use.
  struct PluginList {
    std::uint32_t context = 0;
    std::string text;
    friend bool operator==(const PluginList&, const PluginList&) = default;
  };
  // The answer about one plugin.
  struct Plugin {
    PluginQueryAnswer answer;
    std::uint32_t context = 0;
    friend bool operator==(const Plugin&, const Plugin&) = default;
  };

  std::variant<PluginList, Plugin> form;

  // The message the client answers with.
  std::variant<protocol::AdminQueryPluginListResponse, protocol::AdminQueryPluginResponseSend>
  response() const;

  friend bool operator==(const AuditReply&, const AuditReply&) = default;
};

void write_form(std::string& out, const AuditReply& reply);

// What a line-of-sight question can answer.
enum class SightAnswer : std::uint8_t { Blocked = 0, Clear = 1, CannotTell = 2 };

// Where the player and the objects are.
class Places {
 public:
  virtual ~Places() = default;

  virtual std::optional<primitives::Position> player() const = 0;
  virtual std::optional<primitives::Position> object(primitives::ObjectId id) const = 0;
  virtual bool autorun() const = 0;
  virtual SightAnswer sight(const primitives::Position& from,
                            const primitives::Position& to) const = 0;
};

// Nowhere: no positions, no autorun, sight cannot tell.
class NoPlaces final : public Places {
 public:
  std::optional<primitives::Position> player() const override { return std::nullopt; }
  std::optional<primitives::Position> object(primitives::ObjectId) const override {
    return std::nullopt;
  }
  bool autorun() const override { return false; }
  SightAnswer sight(const primitives::Position&, const primitives::Position&) const override {
    return SightAnswer::CannotTell;
  }

  // The one shared by every frame without places.
  static const NoPlaces& shared();
};

// One frame of the hook: what the runtime shows it and what it asks of the runtime.
class HookFrame {
 public:
  // Every member not given is empty, absent or false; the facts are the shared empty ones,
  // the places none and travel's status empty.
  HookFrame(const client_contract::GameView& view, const client_model::World& world,
            const client_model::CommandInterp& interp,
            std::vector<client_contract::ChatMessage> chat, std::vector<ExtensionCommand> claimed,
            double now, double clock);

  // The hook's requests.
  void print_chat(client_contract::ChatMessage message) { printed_.push_back(std::move(message)); }
  // Replaces an earlier claim of the same frame.
  void claim_verbs(std::vector<std::string> verbs) { claimed_verbs_ = std::move(verbs); }
  void session_request(SessionRequest request) { session_.push_back(request); }
  // Kind 0 logs on the character `value` names, 1 logs off, 2 quits; any other kind is
  // ignored.
  void session_request(std::uint8_t kind, std::uint32_t value);
  // The command interpreter knows the verb.
  bool is_client_command(std::string_view verb) const { return interp.lookup(verb) != nullptr; }
  void nav(NavRequest request) { nav_.push_back(request); }
  void travel(TravelRequest request) { travel_.push_back(std::move(request)); }
  void request(client_contract::UiRequest request) { requests_.push_back(std::move(request)); }
  // Hides chat line `index` of this frame; an index out of range or hidden already does
  // nothing.
  void hide_chat(std::uint64_t index);

  // What the hook asked, for the runtime after the step.
  const std::vector<std::uint64_t>& hidden() const { return hidden_; }
  const std::vector<client_contract::ChatMessage>& printed() const { return printed_; }
  const std::vector<client_contract::UiRequest>& requests() const { return requests_; }
  const std::vector<NavRequest>& nav_requests() const { return nav_; }
  const std::vector<SessionRequest>& session_requests() const { return session_; }
  const std::vector<TravelRequest>& travel_requests() const { return travel_; }
  // Absent leaves the claimed verbs as they were.
  const std::optional<std::vector<std::string>>& claimed_verbs() const { return claimed_verbs_; }

  // What the runtime shows the hook.
  const client_contract::GameView& view;
  const client_model::World& world;
  const client_model::CommandInterp& interp;
  // The lines added to the chat scroll since the previous hook frame.
  std::vector<client_contract::ChatMessage> chat;
  // The typed lines claimed for the hook since the previous frame.
  std::vector<ExtensionCommand> claimed;
  // How game actions ended, from the events delivered since the previous hook frame.
  std::vector<frame_hook::Outcome> outcomes;
  std::shared_ptr<const SessionFacts> facts;
  std::reference_wrapper<const Places> places;
  // Empty unless the hook wants messages: the received ones first, then the sent ones.
  std::vector<WireMessage> messages;
  std::reference_wrapper<const TravelStatusView> travel_status;
  // The game timer's time and its clock's last reading, in seconds.
  double now = 0.0;
  double clock = 0.0;
  std::optional<std::string> world_name;
  std::optional<std::string> account;
  // The key under which travel keeps its portal store.
  std::optional<std::string> travel_world;
  // A movement key went down or up since the previous hook frame, or the action queue holds
  // a movement of the player.
  bool moving = false;
  // Control passed to the player anew since the previous hook frame.
  bool movement_changed = false;

 private:
  std::vector<std::uint64_t> hidden_;
  std::vector<client_contract::ChatMessage> printed_;
  std::vector<client_contract::UiRequest> requests_;
  std::vector<NavRequest> nav_;
  std::vector<SessionRequest> session_;
  std::vector<TravelRequest> travel_;
  std::optional<std::vector<std::string>> claimed_verbs_;
};

// The outside component that takes part in every frame.
class FrameHook {
 public:
  virtual ~FrameHook() = default;

  // The diagnostic form.
  virtual std::string form() const = 0;
  virtual void step(HookFrame& frame) = 0;
  // The list of plugins in use, for the plugin audit.
  virtual std::optional<std::string> plugin_list() = 0;
  virtual std::optional<PluginQueryAnswer> plugin_query(std::string_view name) = 0;
  // Whether the hook wants the wire messages of each frame.
  virtual bool wants_messages() const = 0;
  // The implementation itself, as a pointer to its own type, for the product that made it.
  virtual std::any as_any() const = 0;
  virtual std::any as_any_mut() = 0;
};

void write_form(std::string& out, const FrameHook& hook);

// The verb of a command line ("@" or "/" first) in lower case and what follows it; none for
// any other line and for an empty verb.
std::optional<std::pair<std::string, std::string>> command_verb(std::string_view line);

// The line as a command claimed for the hook: a verb the interpreter does not know that
// equals a claimed verb, ignoring ASCII case.
std::optional<ExtensionCommand> claim_line(std::string_view line,
                                           std::span<const std::string> claimed,
                                           const client_model::CommandInterp& interp);

// The line as the game would send it: through the host encoding and back from
// Windows-1252; none when the host encoding cannot take it.
std::optional<std::string> submitted_line(const primitives::HostEncoding& encoding,
                                          std::string_view line);

// The answer to a plugin audit among the session's game events; none for any other event
// and for an audit whose body does not read.
std::optional<AuditReply> audit_reply(const client_net::SessionEvent& event, FrameHook* hook);

// The outcomes of game actions among the events, in event order.
std::vector<frame_hook::Outcome> outcomes_of(std::span<const client_net::SessionEvent> events);

}  // namespace ostrel::client_platform
