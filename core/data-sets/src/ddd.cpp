#include <ostrel/data-sets/ddd.hpp>

#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/inflate.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <limits>

namespace ostrel::data_sets {

namespace log = primitives::log;
using log_targets::kDdd;
using primitives::DataId;

namespace {

// The refusal of the whole world that a refused record brings while a patch runs.
std::optional<Refusal> world_refusal_for(const DddRefusal& refusal) {
  switch (refusal.kind) {
    case DddRefusal::Kind::WrongDatFile:
      return Refusal::of(Refusal::Kind::OtherFiles);
    case DddRefusal::Kind::HashMismatch:
      return Refusal::of(Refusal::Kind::BadRecord);
    case DddRefusal::Kind::Write:
      return Refusal::not_saved(false);
    case DddRefusal::Kind::DiskFull:
      return Refusal::not_saved(true);
    case DddRefusal::Kind::TooLarge:
      return Refusal::of(Refusal::Kind::RecordTooLarge);
    case DddRefusal::Kind::NoFolder:
      return Refusal::of(Refusal::Kind::NoFolder);
    case DddRefusal::Kind::BadLength:
    case DddRefusal::Kind::BadCompressedFlag:
    case DddRefusal::Kind::ZeroVersion:
    case DddRefusal::Kind::VersionTooLarge:
    case DddRefusal::Kind::Decompress:
    case DddRefusal::Kind::ReservedId:
      return Refusal::of(Refusal::Kind::UnreadableRecord);
    case DddRefusal::Kind::UnknownDatFile:
    case DddRefusal::Kind::OverlayRefused:
      return std::nullopt;
  }
  return std::nullopt;
}

constexpr std::uint32_t kLargestVersion = 0xFFFF;
constexpr std::uint32_t kCellPurgeMask = 0xFFFF0000;

}  // namespace

std::int64_t system_unix_seconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

DddPatcher::DddPatcher(std::optional<OverlayTarget> target, UnixClock clock)
    : target_(std::move(target)), clock_(std::move(clock)) {}

std::uint32_t DddPatcher::now() const {
  const std::int64_t seconds = clock_ ? clock_() : 0;
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(seconds, 0, std::numeric_limits<std::uint32_t>::max()));
}

void DddPatcher::note(std::string text) {
  log::info(kDdd, "DDD {}", text);
  notes_.push_back(std::move(text));
}

void DddPatcher::refuse(Refusal refusal, std::string text) {
  if (refused()) {
    return;
  }
  log::warn(kDdd, "DDD the world's overlay is refused and nothing of it is written: {}", text);
  note(fmt::format("the world's overlay is refused: {}", text));
  refusal_ = KeptRefusal{std::move(refusal), std::move(text)};
  // Closing a writer flushes what it holds; only then are this patcher's containers removed.
  writers_.open.clear();
  if (target_) {
    for (Slot slot : writers_.created) {
      if (auto removed = target_->folder.remove(slot); !removed) {
        log::warn(kDdd, "DDD {} could not be removed: {}", target_->folder.container(slot).string(),
                  removed.error().message());
      }
    }
  }
  writers_.created.clear();
}

bool DddPatcher::modern(Slot slot) const {
  if (!target_) {
    return true;
  }
  const auto& base = base_for(target_->bases, slot);
  return !base || base->file.era() == primitives::ContainerEra::Modern;
}

std::expected<dat::OverlayWriter*, DddPatcher::OpenFailure> DddPatcher::writer(Slot slot) {
  if (auto found = writers_.open.find(slot); found != writers_.open.end()) {
    return &found->second;
  }
  if (refused()) {
    return std::unexpected(OpenFailure{
        std::nullopt, fmt::format("the world's overlay is refused: {}", refusal_->text)});
  }
  const std::optional<BaseFile>* base = target_ ? &base_for(target_->bases, slot) : nullptr;
  if (base == nullptr || !*base) {
    const dat::DatError missing = dat::DatError::not_found(dat::kManifestId);
    return std::unexpected(OpenFailure{missing, missing.message()});
  }
  const bool held_before = target_->folder.holds(slot);
  auto opened =
      target_->folder.writer(slot, (*base)->file, (*base)->name, target_->world_key, now());
  if (!opened) {
    const dat::OverlayError& error = opened.error();
    if (error.kind == dat::OverlayError::Kind::Dat) {
      return std::unexpected(OpenFailure{error.dat, error.dat.message()});
    }
    std::string text = error.message();
    refuse(Refusal::from_error(error), text);
    return std::unexpected(OpenFailure{std::nullopt, std::move(text)});
  }
  if (!held_before) {
    writers_.created.insert(slot);
  }
  if (facts_.exact.contains(slot) && !opened->manifest().exact_iterations) {
    // The world lists every iteration its overlay holds: the base's, then the overlay's own.
    std::vector<std::uint32_t> list = dat::overlay::base_iterations((*base)->file);
    auto own = opened->iterations();
    if (!own) {
      return std::unexpected(OpenFailure{own.error(), own.error().message()});
    }
    list.insert(list.end(), own->begin(), own->end());
    const std::uint32_t date = now();
    if (auto set = opened->set_exact_iterations(std::move(list), date); !set) {
      return std::unexpected(OpenFailure{set.error(), set.error().message()});
    }
    if (auto flushed = opened->flush(date); !flushed) {
      return std::unexpected(OpenFailure{flushed.error(), flushed.error().message()});
    }
  }
  auto [placed, inserted] = writers_.open.try_emplace(slot, std::move(*opened));
  return &placed->second;
}

DataOutcome DddPatcher::apply_record(const protocol::DddData& data) {
  using Kind = DddRefusal::Kind;
  const auto refused_with = [](DddRefusal refusal) -> DataOutcome {
    return outcome::Refused{std::move(refusal)};
  };
  const auto slot = slot_of(data.dat_file_type, data.dat_file_id);
  if (!slot) {
    return refused_with(DddRefusal::unknown_dat_file(data.dat_file_type, data.dat_file_id));
  }
  if (data.compressed > 1) {
    return refused_with(DddRefusal::bad_compressed_flag(data.compressed));
  }
  const std::uint64_t carried = data.data.size();
  if (std::uint64_t{data.data_size} != carried + 4) {
    return refused_with(DddRefusal::bad_length(data.data_size, carried));
  }
  if (data.version == 0) {
    return refused_with(DddRefusal::of(Kind::ZeroVersion));
  }
  if (data.version > kLargestVersion) {
    return refused_with(DddRefusal::version_too_large(data.version));
  }
  const DataId id{data.resource_id};
  if (id == dat::kTombstonesId || id == dat::kManifestId ||
      (id == dat::kIterationListId && *slot == Slot::Cell)) {
    return refused_with(DddRefusal::reserved_id(id));
  }
  if (id == dat::kIterationListId) {
    return outcome::IterationListKept{*slot};
  }
  if (refused()) {
    return refused_with(DddRefusal::with_text(Kind::OverlayRefused, refusal_->text));
  }
  if (*slot == Slot::Cell) {
    if ((id.value & 0xFFFF) < 0x100) {
      return refused_with(DddRefusal::wrong_dat_file(id, *slot, std::nullopt));
    }
  } else {
    const Slot expected = *slot == Slot::Local ? Slot::Local : Slot::Portal;
    const std::optional<Slot> home = ddd::id_home(modern(*slot), id);
    if (home != expected) {
      return refused_with(DddRefusal::wrong_dat_file(id, *slot, home));
    }
  }
  std::vector<std::uint8_t> inflated;
  std::span<const std::uint8_t> contents = data.data;
  if (data.compressed == 1) {
    auto out = dat::inflate::decompress_ddd_record(data.data);
    if (!out) {
      if (out.error().kind == dat::DatError::Kind::CompressedTooLarge) {
        return refused_with(DddRefusal::too_large(out.error().size));
      }
      return refused_with(DddRefusal::with_text(Kind::Decompress, out.error().message()));
    }
    inflated = std::move(*out);
    contents = inflated;
  }
  if (auto digest = facts_.expected.find({*slot, id.value}); digest != facts_.expected.end()) {
    if (dat::overlay::record_hash(contents) != digest->second) {
      return refused_with(DddRefusal::hash_mismatch(id));
    }
  }
  if (!target_) {
    return refused_with(DddRefusal::of(Kind::NoFolder));
  }
  const auto& base = base_for(target_->bases, *slot);
  if (!base) {
    return refused_with(DddRefusal::unknown_dat_file(data.dat_file_type, data.dat_file_id));
  }
  auto opened = writer(*slot);
  if (!opened) {
    const OpenFailure& failure = opened.error();
    return refused_with(failure.error ? DddRefusal::from_write(*failure.error)
                                      : DddRefusal::with_text(Kind::Write, failure.text));
  }
  dat::OverlayWriter& out = **opened;
  const std::uint32_t date = now();
  auto saved = facts_.exact.contains(*slot)
                   ? out.put(id, contents, data.version, data.iteration, date)
                   : out.save(base->file, id, contents, data.version, data.iteration, date);
  if (!saved) {
    return refused_with(DddRefusal::from_write(saved.error()));
  }
  if (progress_.phase == PatchPhase::Ended) {
    if (auto flushed = out.flush(date); !flushed) {
      return refused_with(DddRefusal::from_write(flushed.error()));
    }
  }
  if (*saved == dat::SaveOutcome::RefusedOlderIteration) {
    return outcome::RefusedOlderIteration{id, *slot};
  }
  return outcome::Applied{id, *slot, static_cast<std::uint32_t>(carried), *saved};
}

DataResult DddPatcher::on_data(const protocol::DddData& data) {
  DataResult result{apply_record(data), false};
  const PatchPhase phase = progress_.phase;
  if (const auto* refused_record = std::get_if<outcome::Refused>(&result.outcome)) {
    ++counters_.refused;
    note(fmt::format("0xF7E2 refused: {}", refused_record->refusal.message()));
    if (phase == PatchPhase::Early || phase == PatchPhase::Begun) {
      if (auto world = world_refusal_for(refused_record->refusal)) {
        refuse(std::move(*world), refused_record->refusal.message());
        if (phase == PatchPhase::Begun) {
          progress_.phase = PatchPhase::EndOwed;
          result.end_due = true;
        }
      }
    }
    return result;
  }
  Slot slot = Slot::Portal;
  std::uint32_t id = data.resource_id;
  if (const auto* applied = std::get_if<outcome::Applied>(&result.outcome)) {
    slot = applied->slot;
    ++counters_.applied;
    writers_.written.insert(slot);
    if (!facts_.seen) {
      facts_.applied.emplace_back(slot, id);
    }
    const auto dropped =
        std::erase_if(requests_.asked, [&](const auto& pair) { return pair.second == id; });
    if (dropped > 0) {
      requests_.answered.push_back(id);
    }
  } else if (const auto* older = std::get_if<outcome::RefusedOlderIteration>(&result.outcome)) {
    slot = older->slot;
    ++counters_.older;
  } else {
    slot = std::get<outcome::IterationListKept>(result.outcome).slot;
  }
  if (phase == PatchPhase::Early) {
    progress_.early.emplace_back(slot, id);
    progress_.early_bytes += data.data_size;
  }
  if (retire({slot, id}) && progress_.pending.empty() && progress_.phase == PatchPhase::Begun) {
    progress_.phase = PatchPhase::EndOwed;
    result.end_due = true;
  }
  return result;
}

bool DddPatcher::retire(SlotRecord record) {
  auto found = progress_.pending.find(record);
  if (found == progress_.pending.end()) {
    return false;
  }
  const std::vector<std::size_t> waiting = std::move(found->second);
  progress_.pending.erase(found);
  for (std::size_t index : waiting) {
    IterationEntry& entry = progress_.entries[index];
    if (entry.pending > 0 && --entry.pending == 0) {
      record_iteration(index);
    }
  }
  return true;
}

void DddPatcher::record_iteration(std::size_t index) {
  const IterationEntry entry = progress_.entries[index];
  if (entry.recorded || entry.purge_failed) {
    return;
  }
  const auto failed = [&](const std::string& why) {
    note(fmt::format("iteration {} could not be recorded in {}: {}", entry.iteration,
                     base_name_of(entry.slot), why));
  };
  auto opened = writer(entry.slot);
  if (!opened) {
    failed(opened.error().text);
    return;
  }
  if (auto added = (*opened)->add_iteration(entry.iteration, now()); !added) {
    failed(added.error().message());
    return;
  }
  progress_.entries[index].recorded = true;
  writers_.written.insert(entry.slot);
}

std::expected<void, std::string> DddPatcher::tombstone_all(Slot slot, std::uint32_t iteration,
                                                           const std::vector<Deletion>& deletions) {
  if (deletions.empty()) {
    return {};
  }
  if (refused()) {
    return std::unexpected(refusal_->text);
  }
  std::optional<std::string> first_error;
  std::size_t went = 0;
  if (auto opened = writer(slot); !opened) {
    first_error = opened.error().text;
  } else {
    dat::OverlayWriter& out = **opened;
    for (const Deletion& deletion : deletions) {
      auto removed = out.tombstone(DataId{deletion.id}, deletion.mask, iteration);
      if (removed) {
        went += *removed;
      } else if (!first_error) {
        first_error = removed.error().message();
      }
    }
    if (auto flushed = out.flush(now()); !flushed && !first_error) {
      first_error = flushed.error().message();
    }
  }
  if (!first_error) {
    writers_.written.insert(slot);
    note(fmt::format(
        "0xF7E7 iteration {}: {} deletion(s) of {} written to the overlay ({} of its own "
        "record(s) went)",
        iteration, deletions.size(), base_name_of(slot), went));
    return {};
  }
  note(fmt::format(
      "0xF7E7 iteration {}: the purge of {} id(s) from {} failed ({}); {} record(s) went, and "
      "the iteration is not recorded",
      iteration, deletions.size(), base_name_of(slot), *first_error, went));
  return std::unexpected(std::move(*first_error));
}

BeginOutcome DddPatcher::on_begin(const protocol::DddBeginDdd& begin) {
  if (facts_.world_changed) {
    refuse(Refusal::of(Refusal::Kind::WorldChanged),
           "the server named another world than the answer's and patched it as that one");
  }
  progress_.phase = PatchPhase::Begun;
  progress_.entries.clear();
  progress_.pending.clear();
  const bool changes = std::any_of(
      begin.revisions.begin(), begin.revisions.end(), [](const protocol::PatchRevision& revision) {
        return !revision.ids_to_download.empty() || !revision.ids_to_purge.empty();
      });
  if (changes && !target_) {
    refuse(Refusal::of(Refusal::Kind::NoFolder), "there is no overlay folder for this world");
  }
  const std::uint32_t expected =
      begin.data_expected > progress_.early_bytes
          ? static_cast<std::uint32_t>(begin.data_expected - progress_.early_bytes)
          : 0;
  if (refused()) {
    progress_.phase = PatchPhase::EndOwed;
    progress_.early.clear();
    progress_.early_bytes = 0;
    return {expected, true};
  }
  for (const protocol::PatchRevision& revision : begin.revisions) {
    const auto slot = slot_of(revision.dat_file_type, revision.dat_file_id);
    if (!slot) {
      note(fmt::format("0xF7E7 names (0x{:X}, {}), which is no dat file this client has open",
                       revision.dat_file_type, revision.dat_file_id));
      continue;
    }
    IterationEntry entry;
    entry.iteration = revision.iteration;
    entry.slot = *slot;
    // A cell purge takes the whole landblock.
    const std::uint32_t mask = *slot == Slot::Cell ? kCellPurgeMask : 0;
    std::vector<Deletion> purges;
    for (std::uint32_t id : revision.ids_to_purge) {
      purges.push_back({id, mask});
    }
    if (!tombstone_all(*slot, revision.iteration, purges)) {
      entry.purge_failed = true;
    }
    if (auto deferred = facts_.deferred.find({*slot, revision.iteration});
        deferred != facts_.deferred.end()) {
      std::vector<Deletion> rest;
      for (const Deletion& deletion : deferred->second) {
        const bool purged = deletion.mask == mask &&
                            std::any_of(purges.begin(), purges.end(), [&](const Deletion& purge) {
                              return mask == 0 ? purge.id == deletion.id
                                               : (purge.id & mask) == (deletion.id & mask);
                            });
        if (!purged) {
          rest.push_back(deletion);
        }
      }
      facts_.deferred.erase(deferred);
      if (!tombstone_all(*slot, revision.iteration, rest)) {
        entry.purge_failed = true;
      }
    }
    const std::size_t index = progress_.entries.size();
    for (std::uint32_t id : revision.ids_to_download) {
      std::vector<std::size_t>& waiting = progress_.pending[{*slot, id}];
      if (std::find(waiting.begin(), waiting.end(), index) == waiting.end()) {
        waiting.push_back(index);
        ++entry.pending;
      }
    }
    progress_.entries.push_back(entry);
  }
  const std::vector<SlotRecord> early = std::move(progress_.early);
  progress_.early.clear();
  progress_.early_bytes = 0;
  for (const SlotRecord& record : early) {
    retire(record);
  }
  for (std::size_t index = 0; index < progress_.entries.size(); ++index) {
    if (progress_.entries[index].pending == 0) {
      record_iteration(index);
    }
  }
  note(fmt::format("0xF7E7 {} revision(s), {} download(s) pending, {} byte(s) expected",
                   begin.revisions.size(), progress_.pending.size(), expected));
  const bool end_due = progress_.pending.empty();
  if (end_due) {
    progress_.phase = PatchPhase::EndOwed;
  }
  return {expected, end_due};
}

void DddPatcher::on_error(const protocol::DddError& error) {
  if (requests_.asked.erase({error.resource_type, error.resource_id}) > 0) {
    requests_.failed.push_back(error.resource_id);
  }
  note(
      fmt::format("0xF7E4 for type 0x{:X} id 0x{:08X}: error {} -- the get fails and nothing is "
                  "written",
                  error.resource_type, error.resource_id, error.error));
}

EndSummary DddPatcher::on_end() {
  const std::uint32_t date = now();
  for (auto& [slot, out] : writers_.open) {
    if (auto flushed = out.flush(date); !flushed) {
      note(fmt::format("the overlay could not be written: {}",
                       fmt::format("{}: {}", target_->folder.container(slot).string(),
                                   flushed.error().message())));
    }
  }
  EndSummary summary{writers_.written, counters_.applied, counters_.older, counters_.refused,
                     progress_.pending.size()};
  progress_.entries.clear();
  progress_.pending.clear();
  progress_.early.clear();
  progress_.early_bytes = 0;
  writers_.open.clear();
  facts_.expected.clear();
  facts_.deferred.clear();
  progress_.phase = PatchPhase::Ended;
  return summary;
}

void DddPatcher::refuse_for(const Refusal& refusal) {
  refuse(refusal, refusal.message());
}

void DddPatcher::answered_for(std::optional<std::string> world_key) {
  answered_world_ = std::move(world_key);
}

std::vector<protocol::PendingRecord> DddPatcher::pending_wire() const {
  std::vector<protocol::PendingRecord> out;
  out.reserve(progress_.pending.size());
  for (const auto& [record, waiting] : progress_.pending) {
    const WireSlot wire = wire_of(record.first);
    out.push_back({wire.dat_file_type, wire.dat_file_id, record.second});
  }
  return out;
}

void DddPatcher::set_bases(const dat::RetailDatStore& store) {
  if (target_) {
    target_->set_bases(store);
  }
}

void DddPatcher::set_blocklist(std::set<std::string> blocklist) {
  blocklist_ = std::move(blocklist);
  if (target_ && blocklist_.contains(target_->world_key)) {
    refuse(Refusal::blocked(target_->world_key),
           fmt::format("the world {} is on the overlay blocklist",
                       primitives::to_form(target_->world_key)));
  }
}

bool DddPatcher::request_once(std::uint32_t first, std::uint32_t second) {
  return requests_.asked.emplace(first, second).second;
}

void DddPatcher::expect_early_records() {
  progress_.phase = PatchPhase::Early;
}

std::vector<std::uint32_t> DddPatcher::take_answered() {
  return std::exchange(requests_.answered, {});
}

std::vector<std::uint32_t> DddPatcher::take_failed() {
  return std::exchange(requests_.failed, {});
}

namespace ddd {

std::size_t drain_cache_misses(MissedRecords& missed, DddPatcher& patcher,
                               client_net::SessionCore& session) {
  std::size_t asked = 0;
  for (const auto& [kind, id] : missed.take_missing()) {
    if (!patcher.request_once(kind, id)) {
      continue;
    }
    ++asked;
    (void)session.send_bare(protocol::DddRequestData{kind, id});
  }
  return asked;
}

}  // namespace ddd

}  // namespace ostrel::data_sets
