#pragma once

// The player's journal in the game model: numbered pages with a label, title, notes, an
// optional map location and an optional count-down timer, plus the quest timers learned from
// the server. It serves the journal panel, decides when to save and queues file requests
// (JournalIo) that the journal file service carries out; the store itself does no file I/O.
//
// A journal whose file could not be read is kept read-only: nothing is saved over the
// player's file until another identity is set, so a damaged or unreadable file is never
// replaced by an empty journal.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ostrel/client-contract/journal.hpp>
#include <ostrel/primitives/time.hpp>
#include <ostrel/protocol/extension_messages.hpp>

namespace ostrel::client_model {

using client_contract::JournalAction;
using client_contract::JournalIdentity;
using client_contract::JournalIo;
using client_contract::JournalPage;
using client_contract::JournalView;

// Why a journal file could not be read or written.
struct JournalFileError {
  enum class Kind : std::uint8_t { Read, Parse, Write };
  Kind kind = Kind::Read;
  std::string reason;
  std::string message() const;
  bool operator==(const JournalFileError&) const = default;
};

void write_form(std::string& out, const JournalFileError& error);

using JournalLoadResult = std::expected<std::vector<JournalPage>, JournalFileError>;

// Shown when a journal could not be read; the second line says the file is kept as it is.
inline constexpr std::string_view kJournalLoadProblemLine =
    "Problem loading journal: Your journal file does not create a new page!";
inline constexpr std::string_view kJournalReadOnlyLine =
    "Your journal file could not be read, so it is left as it is and changes made now will not "
    "be saved.";

inline constexpr double kJournalSaveDelay = 2.0;
inline constexpr std::size_t kHeardTimerLimit = 20;
inline constexpr double kQuestListGap = 5.0;

struct JournalStore {
  JournalView state;
  std::optional<JournalIdentity> identity;
  std::vector<JournalIo> io;
  bool dirty = false;
  bool load_pending = false;
  std::vector<JournalPage> waiting;
  std::optional<double> save_due;
  std::optional<double> last_tick;
  std::uint64_t wall = 0;
  std::optional<double> my_quests_at;
  // The file of this identity could not be read: never save over it.
  bool read_only = false;

  void initialize();
  void set_identity(std::optional<JournalIdentity> next);
  // True when the result was an error and the journal was opened empty (and read-only).
  bool complete_load(const JournalIdentity& loaded, std::uint64_t generation,
                     std::uint64_t revision, JournalLoadResult result);
  void apply(const JournalAction& action, std::optional<std::pair<float, float>> location,
             primitives::ServerTime now);
  void add_page(JournalPage page);
  void push_page(JournalPage page, primitives::ServerTime now);
  void capture();
  void go_to(std::uint32_t page);
  void save();
  std::vector<std::string> tick(std::uint64_t wall_seconds, primitives::ServerTime now);
  void hear(std::string_view text, std::optional<std::string_view> speaker,
            primitives::ServerTime now);
  bool read_my_quests(std::string_view text, primitives::ServerTime now);
  void set_quest_timers(const protocol::QuestTimers& message, primitives::ServerTime now);
  JournalView view() const { return state; }

 private:
  void mark_changed(primitives::ServerTime now);
  void push_waiting();
};

}  // namespace ostrel::client_model
