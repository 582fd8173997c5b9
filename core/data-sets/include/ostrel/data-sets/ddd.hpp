#pragma once

// The writer of a world's data patches into the world's overlay folder. The server asks
// which data the client has, sends the world's overlay manifest, announces a patch with its
// revisions, sends records one by one (or over the bulk stream), reports records it cannot
// supply and ends the patch. The patcher checks every record, writes it through one overlay
// writer per container, deletes what the revisions purge, records the iterations it
// completed, and says when every expected record is in, so that the client can end the
// patch and reopen its store over the patched overlay.
//
// A refusal of the world lasts for the patcher's life: nothing more is written, the writers
// are closed and the containers this patcher created are removed (those that existed before
// keep what was written to them). Notes are kept and logged at info level after "DDD ".
//
// Main thread only.

#include <ostrel/client-net/session.hpp>
#include <ostrel/dat/manifest.hpp>
#include <ostrel/dat/overlay_writer.hpp>
#include <ostrel/dat/store.hpp>
#include <ostrel/data-sets/ddd_outcome.hpp>
#include <ostrel/data-sets/missed_records.hpp>
#include <ostrel/data-sets/overlay_target.hpp>
#include <ostrel/data-sets/refusal.hpp>
#include <ostrel/data-sets/slots.hpp>
#include <ostrel/protocol/data_messages.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::data_sets {

// Seconds since 1970 as the clock reads them; the patcher's dates are these, 0 before 1970.
using UnixClock = std::function<std::int64_t()>;
std::int64_t system_unix_seconds();

enum class PatchPhase : std::uint8_t {
  Idle = 0,     // before any patch
  Early = 1,    // records arriving before the patch is announced
  Begun = 2,    // after the begin
  EndOwed = 3,  // the client owes or sent the end
  Ended = 4,    // after the server's end
};

// A record of one slot: (slot, record id), ordered by slot and then id.
using SlotRecord = std::pair<Slot, std::uint32_t>;

// A deletion: the id alone (mask 0) or every id sharing the mask's bits with it.
struct Deletion {
  std::uint32_t id = 0;
  std::uint32_t mask = 0;
  friend bool operator==(const Deletion&, const Deletion&) = default;
};

// One revision of a patch: how many of its downloads are still pending, and whether its
// iteration was recorded or its purge failed.
struct IterationEntry {
  std::uint32_t pending = 0;
  std::uint32_t iteration = 0;
  Slot slot = Slot::Portal;
  bool recorded = false;
  bool purge_failed = false;
  friend bool operator==(const IterationEntry&, const IterationEntry&) = default;
};

struct BeginOutcome {
  std::uint32_t bytes_expected = 0;
  bool end_due = false;
};

struct DataResult {
  DataOutcome outcome;
  bool end_due = false;
};

struct EndSummary {
  std::set<Slot> written;
  std::uint32_t applied = 0;
  std::uint32_t older = 0;
  std::uint32_t refused = 0;
  std::size_t pending = 0;
};

// The refusal of the world and the text that explains it in the notes.
struct KeptRefusal {
  Refusal refusal;
  std::string text;
};

class DddPatcher {
 public:
  explicit DddPatcher(std::optional<OverlayTarget> target, UnixClock clock = system_unix_seconds);

  DddPatcher(DddPatcher&&) = default;
  DddPatcher(const DddPatcher&) = delete;
  DddPatcher& operator=(const DddPatcher&) = delete;

  BeginOutcome on_begin(const protocol::DddBeginDdd& begin);
  DataResult on_data(const protocol::DddData& data);
  void on_error(const protocol::DddError& error);
  EndSummary on_end();
  void on_manifest(const protocol::DddOverlayManifest& manifest);

  void refuse_for(const Refusal& refusal);
  // The world key the interrogation answer named.
  void answered_for(std::optional<std::string> world_key);
  // The downloads still pending, in (slot, id) order, as the bulk stream's decline names
  // them.
  std::vector<protocol::PendingRecord> pending_wire() const;
  void set_bases(const dat::RetailDatStore& store);
  void set_blocklist(std::set<std::string> blocklist);
  // True the first time a pair is asked for.
  bool request_once(std::uint32_t first, std::uint32_t second);
  // For a caller that lets records arrive before the patch is announced.
  void expect_early_records();

  // The ids the server answered with a record since the last call.
  std::vector<std::uint32_t> take_answered();
  // The ids the server answered with an error since the last call: the land source stops
  // waiting for them.
  std::vector<std::uint32_t> take_failed();

  const std::optional<OverlayTarget>& target() const { return target_; }
  const std::optional<KeptRefusal>& refusal() const { return refusal_; }
  const std::vector<std::string>& notes() const { return notes_; }
  PatchPhase phase() const { return progress_.phase; }
  const std::vector<IterationEntry>& entries() const { return progress_.entries; }
  bool manifest_seen() const { return facts_.seen; }
  // The manifest named another world than the interrogation answer: the next begin is
  // refused so that the player connects again.
  bool world_changed() const { return facts_.world_changed; }
  // The layout the world's overlay was made over, when it differs from the store's.
  std::optional<primitives::ContainerEra> manifest_layout() const { return facts_.layout; }
  const std::set<Slot>& written() const { return writers_.written; }
  const std::set<Slot>& created() const { return writers_.created; }

 private:
  struct Progress {
    PatchPhase phase = PatchPhase::Idle;
    std::vector<IterationEntry> entries;
    // The downloads still pending and the entries waiting for each.
    std::map<SlotRecord, std::vector<std::size_t>> pending;
    std::vector<SlotRecord> early;
    std::uint64_t early_bytes = 0;
  };

  struct ManifestFacts {
    bool seen = false;
    bool world_changed = false;
    std::optional<primitives::ContainerEra> layout;
    std::map<SlotRecord, dat::Digest> expected;
    std::map<std::pair<Slot, std::uint32_t>, std::vector<Deletion>> deferred;
    std::set<Slot> exact;
    // Records applied before any manifest, which the manifest then checks.
    std::vector<SlotRecord> applied;
  };

  struct Requests {
    std::set<std::pair<std::uint32_t, std::uint32_t>> asked;
    std::vector<std::uint32_t> answered;
    std::vector<std::uint32_t> failed;
  };

  struct Counters {
    std::uint32_t applied = 0;
    std::uint32_t older = 0;
    std::uint32_t refused = 0;
  };

  struct Writers {
    std::map<Slot, dat::OverlayWriter> open;
    std::set<Slot> created;
    std::set<Slot> written;
  };

  // Why a slot's writer did not open: the container's error, or (when the overlay itself
  // was refused) the overlay's sentence.
  struct OpenFailure {
    std::optional<dat::DatError> error;
    std::string text;
  };

  std::uint32_t now() const;
  void note(std::string text);
  void refuse(Refusal refusal, std::string text);
  bool refused() const { return refusal_.has_value(); }
  bool modern(Slot slot) const;

  std::expected<dat::OverlayWriter*, OpenFailure> writer(Slot slot);
  // The checks and the write of one record, in their order.
  DataOutcome apply_record(const protocol::DddData& data);
  bool retire(SlotRecord record);
  void record_iteration(std::size_t entry);
  std::expected<void, std::string> tombstone_all(Slot slot, std::uint32_t iteration,
                                                 const std::vector<Deletion>& deletions);

  // The manifest's steps; each false ends its handling.
  bool follow_world(const std::string& key);
  // Opens the slot's writer and gives its container the world key; false after refusing.
  bool relabel(Slot slot, const std::string& key, std::string_view failure);
  bool manifest_layout_changed(const protocol::DddOverlayManifest& manifest,
                               const std::string& key);
  bool check_folder_world(const std::string& key);
  bool take_files(const protocol::DddOverlayManifest& manifest);
  bool check_applied();
  void forget_dropped(const protocol::DddOverlayManifest& manifest);
  bool all_created_here() const;

  std::optional<OverlayTarget> target_;
  UnixClock clock_;
  std::set<std::string> blocklist_;
  std::optional<KeptRefusal> refusal_;
  std::vector<std::string> notes_;
  std::optional<std::string> answered_world_;
  Progress progress_;
  ManifestFacts facts_;
  Requests requests_;
  Counters counters_;
  Writers writers_;
};

namespace ddd {

// Asks the world's server once for each record the land source missed; how many were new.
std::size_t drain_cache_misses(MissedRecords& missed, DddPatcher& patcher,
                               client_net::SessionCore& session);

}  // namespace ddd

}  // namespace ostrel::data_sets
