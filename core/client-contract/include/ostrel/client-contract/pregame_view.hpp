#pragma once

// The pre-game view: what the launcher, the character list and character creation read of
// the runtime. The runtime holds one; the login handling, the ui phase and the shell start
// write it, and the end of a session rebuilds it from its defaults.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostrel/client-contract/character_set.hpp>
#include <ostrel/client-contract/feedback.hpp>
#include <ostrel/primitives/era.hpp>
#include <ostrel/primitives/world_rules.hpp>
#include <string>
#include <vector>

namespace ostrel::client_contract {

// What happened in the data-download exchange, in the order the pre-game screens number them.
enum class DddEventKind : std::uint64_t {
  InterrogationAnswered = 0,  // value 0
  PatchTimePending = 1,       // value 0
  PatchBegun = 2,             // value: the number of records the patch brings
  RecordApplied = 3,          // value: the record's data length
  ExchangeEnded = 4,
};

inline constexpr std::uint64_t kDddEventKindCount = 5;

// One patch event for the pre-game screens.
struct DddEvent {
  DddEventKind kind = DddEventKind::InterrogationAnswered;
  std::uint64_t value = 0;

  // The event of a numbered kind; none for a number past the last kind.
  static std::optional<DddEvent> of(std::uint64_t kind, std::uint64_t value);

  std::uint64_t kind_number() const { return static_cast<std::uint64_t>(kind); }

  friend bool operator==(const DddEvent&, const DddEvent&) = default;
};

// DddEvent { kind: PatchBegun, value: 12 }.
void write_form(std::string& out, DddEventKind kind);
void write_form(std::string& out, const DddEvent& event);

namespace disconnect {
// CharacterError(7), Booted(Some("...")), Banned { expiry: 60, reason: "..." }.
void write_form(std::string& out, const DisconnectNotice& notice);
}  // namespace disconnect

namespace game_phase {
// Connecting, Disconnected(ServerDied).
void write_form(std::string& out, const GamePhase& phase);
}  // namespace game_phase

// Two phases show the same when they are of one kind and, for Disconnected, carry equal
// notices (kind, code, texts and expiry).
bool same_phase(const GamePhase& a, const GamePhase& b);

// The phase the pre-game screens show, with a count of its changes.
struct ShownPhase {
  GamePhase phase = game_phase::Connecting{};
  std::uint32_t changes = 0;

  // A phase that does not show the same as the shown one replaces it and counts a change;
  // the answer is then the phase shown before. The same phase again answers none.
  std::optional<GamePhase> show(GamePhase next);

  friend bool operator==(const ShownPhase& a, const ShownPhase& b) {
    return a.changes == b.changes && same_phase(a.phase, b.phase);
  }
};

// The three words the shell start leaves in the view; a session's end keeps them.
struct ShellStartWords {
  std::uint32_t started = 0;  // 1 once the shell has started
  std::uint32_t audio_seed = 0;
  std::uint32_t audio_readback = 0;  // a value read back from the new audio system

  friend bool operator==(const ShellStartWords&, const ShellStartWords&) = default;
};

void write_form(std::string& out, const ShellStartWords& words);

// The world's era as the pre-game screens number it.
inline constexpr std::uint8_t kPregameEraLaunch = 0;
inline constexpr std::uint8_t kPregameEraInfiltration = 1;
inline constexpr std::uint8_t kPregameEraEndOfRetail = 2;

struct PregameView {
  // The configured world's rules; the launcher shows them before any session.
  primitives::WorldRules world_rules;
  // The connected world's features as the HUD model's era view gives them; all off without
  // a session.
  primitives::EraFeatures era_features;
  std::uint8_t world_era = kPregameEraEndOfRetail;

  // Written by the login handling.
  // The text the disconnected screen shows and why the connection ended; the first of a
  // session stays.
  std::optional<std::string> disconnect_text;
  std::optional<DisconnectNotice> disconnect_notice;
  std::optional<CharacterSet> character_set;
  bool character_set_received = false;
  std::uint32_t character_set_generation = 0;
  bool account_has_expansion = false;
  std::optional<std::uint32_t> chargen_response;
  std::uint32_t chargen_response_generation = 0;
  std::optional<std::string> world_name;
  std::optional<std::string> character_screen_message;
  std::optional<std::string> entering_character;

  // Written by the ui phase.
  ShownPhase shown;
  std::optional<std::string> failure_text;
  std::vector<DddEvent> patch_events;
  bool list_ready = false;
  bool offer_character_list = false;
  bool in_world = false;
  // Set whenever the character list was not offered; only a session's end clears it.
  bool offline_seen = false;

  // The places the world publishes for the map, shared with the UI rather than copied.
  std::shared_ptr<const std::string> published_places;

  ShellStartWords shell_start;

  // Keeps the text and notice when none is stored yet and answers whether it did.
  bool note_disconnect(std::string text, DisconnectNotice notice);

  // A stored notice that the world's data was refused.
  bool refused() const;

  // A new character list: it replaces the old one, is marked received, moves the list
  // generation on and gives the account's expansion flag.
  void receive_character_set(CharacterSet set);

  // An answer to a finished character: its code, with the answer generation moved on.
  void receive_chargen_response(std::uint32_t code);

  // The view after a session ends: the defaults, keeping the world rules and the words of
  // the shell start.
  PregameView after_session() const;

  friend bool operator==(const PregameView&, const PregameView&) = default;
};

}  // namespace ostrel::client_contract
