// The world's overlay manifest: which folder the world lives in, whether its overlay was
// made against the client's base files, the digest of every record it should hold, the
// deletions it carries, and what of the local overlay it no longer holds.

#include <ostrel/data-sets/ddd.hpp>

#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/shared.hpp>
#include <ostrel/data-sets/log_targets.hpp>
#include <ostrel/data-sets/world_overlay.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace ostrel::data_sets {

namespace fs = std::filesystem;
namespace log = primitives::log;
using log_targets::kDdd;
using primitives::ContainerEra;
using primitives::DataId;
using primitives::to_form;

namespace {

bool empty_manifest(const protocol::DddOverlayManifest& manifest) {
  return manifest.world_key.empty() && manifest.files.empty();
}

// Zero (the exact id) or a run of one bits from the top down, then only zeros.
bool valid_mask(std::uint32_t mask) {
  const std::uint32_t inverse = ~mask;
  return (inverse & (inverse + 1)) == 0;
}

bool classic_name(std::string_view name) {
  auto same = [&](std::string_view other) {
    return name.size() == other.size() &&
           std::equal(name.begin(), name.end(), other.begin(), [](char a, char b) {
             const char lower = a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a;
             return lower == b;
           });
  };
  return same("portal.dat") || same("cell.dat");
}

// A manifest file of a known slot for which the client has a base file.
struct BasedFile {
  const protocol::OverlayFileManifest& file;
  Slot slot;
  const BaseFile& base;
};

// Those files of the manifest, in manifest order.
std::vector<BasedFile> based_files(const protocol::DddOverlayManifest& manifest,
                                   const BaseFiles& bases) {
  std::vector<BasedFile> out;
  for (const protocol::OverlayFileManifest& file : manifest.files) {
    const auto slot = slot_of(file.dat_file_type, file.dat_file_id);
    if (!slot) {
      continue;
    }
    if (const auto& base = base_for(bases, *slot)) {
      out.push_back({file, *slot, *base});
    }
  }
  return out;
}

std::uint32_t deletion_key(std::uint32_t id, std::uint32_t mask) {
  return mask == 0 ? id : id & mask;
}

}  // namespace

bool DddPatcher::all_created_here() const {
  for (Slot slot : kSlots) {
    if (target_->folder.holds(slot) && !writers_.created.contains(slot)) {
      return false;
    }
  }
  return true;
}

void DddPatcher::on_manifest(const protocol::DddOverlayManifest& manifest) {
  const bool empty = empty_manifest(manifest);
  if (target_ && target_->root) {
    const std::string& named = empty ? target_->root->address_key : manifest.world_key;
    if (auto noted = world_overlay::remember_world(target_->root->path, named); !noted) {
      log::warn(kDdd, "DDD {} could not note the world {}: {}", target_->root->path.string(),
                to_form(named), noted.error().display());
    }
  }
  if (empty) {
    facts_.seen = true;
    if (!target_) {
      return;
    }
  } else {
    if (blocklist_.contains(manifest.world_key)) {
      refuse(Refusal::blocked(manifest.world_key),
             fmt::format("the world {} is on the overlay blocklist", to_form(manifest.world_key)));
      return;
    }
    facts_.seen = true;
    if (!target_) {
      refuse(Refusal::of(Refusal::Kind::NoFolder), "there is no overlay folder for this world");
      return;
    }
  }
  // Nothing of a refused world is written, moved or relabelled.
  if (refused()) {
    return;
  }
  if (target_->root) {
    const std::string key = empty ? target_->root->address_key : manifest.world_key;
    if (key != target_->world_key && !follow_world(key)) {
      return;
    }
  }
  if (facts_.world_changed && manifest_layout_changed(manifest, manifest.world_key)) {
    return;
  }
  if (empty) {
    if (target_->root) {
      return;
    }
    if (auto held = target_->folder.world_key()) {
      refuse(Refusal::other_world(target_->folder.dir(), *held),
             fmt::format("{} holds the overlay of the world {}, and this world keeps none",
                         target_->folder.dir().string(), to_form(*held)));
      return;
    }
  }
  if (!check_folder_world(manifest.world_key) || !take_files(manifest) || !check_applied()) {
    return;
  }
  forget_dropped(manifest);
  std::size_t deletions = 0;
  for (const auto& [where, list] : facts_.deferred) {
    deletions += list.size();
  }
  note(fmt::format("0xF7EC the world {} names {} file(s), {} record(s) and {} deletion(s)",
                   to_form(manifest.world_key), manifest.files.size(), facts_.expected.size(),
                   deletions));
}

bool DddPatcher::follow_world(const std::string& key) {
  const fs::path path = target_->root->path / world_overlay::world_folder_name(key);
  auto opened = dat::OverlayDir::at(path);
  if (!opened) {
    refuse(Refusal::from_error(opened.error()),
           fmt::format("{} cannot hold the world's overlay: {}", path.string(),
                       opened.error().message()));
    return false;
  }
  const dat::OverlayDir next = std::move(*opened);
  if (auto held = next.world_key(); held && *held != key) {
    refuse(Refusal::other_world(path, *held),
           fmt::format("{} holds the overlay of the world {}, and this world is {}", path.string(),
                       to_form(*held), to_form(key)));
    return false;
  }
  // Under the per-server root every folder is the client's to empty.
  world_overlay::discard_other_bases(next, target_->bases, Keeper::Client);

  const dat::OverlayDir current = target_->folder;
  const bool holds_any = !current.containers().empty();
  bool moved = false;
  if (!holds_any || !all_created_here()) {
    if (!writers_.open.empty()) {
      refuse(Refusal::of(Refusal::Kind::WorldChanged),
             fmt::format("records of the world {} were written into {}, another world's folder",
                         to_form(key), current.dir().string()));
      return false;
    }
    // The containers left behind are not this patcher's in the new folder.
    writers_.created.clear();
  } else {
    if (!next.containers().empty()) {
      refuse(Refusal::of(Refusal::Kind::WorldChanged),
             fmt::format("this session wrote the world {} into {} and {} holds it already",
                         to_form(target_->world_key), current.dir().string(), path.string()));
      return false;
    }
    const auto unmoved = [&](const std::string& why) {
      refuse(Refusal::of(Refusal::Kind::Unreadable),
             fmt::format("the world's overlay could not be moved to {}: {}", path.string(), why));
      return false;
    };
    // Closed first: a writer flushes what it holds before its file moves.
    writers_.open.clear();
    if (auto made = client_config::make_dirs(path); !made) {
      return unmoved(made.error().display());
    }
    for (Slot slot : kSlots) {
      if (!current.holds(slot)) {
        continue;
      }
      dat::store::shared::forget(current.container(slot));
      std::error_code error;
      fs::rename(current.container(slot), next.container(slot), error);
      if (error) {
        return unmoved(error.message());
      }
    }
    moved = true;
  }
  note(fmt::format("the world {} is kept in {} from now on", to_form(key), path.string()));
  target_->folder = next;
  if (moved) {
    // The moved containers still name the world they were made for, so their writers open
    // under that name and are then relabelled for the world they now belong to.
    for (Slot slot : std::set<Slot>(writers_.created)) {
      if (!relabel(slot, key, "the world's overlay could not be opened again")) {
        return false;
      }
    }
  }
  target_->world_key = key;
  if (answered_world_ && *answered_world_ != key) {
    facts_.world_changed = true;
  }
  return true;
}

bool DddPatcher::relabel(Slot slot, const std::string& key, std::string_view failure) {
  auto opened = writer(slot);
  if (!opened) {
    refuse(Refusal::of(Refusal::Kind::Unreadable),
           fmt::format("{}: {}", failure, opened.error().text));
    return false;
  }
  auto relabelled = (*opened)->set_world_key(key);
  if (relabelled) {
    relabelled = (*opened)->flush(now());
  }
  if (!relabelled) {
    refuse(Refusal::of(Refusal::Kind::Unreadable),
           fmt::format("{}: {}", failure, relabelled.error().message()));
    return false;
  }
  return true;
}

bool DddPatcher::manifest_layout_changed(const protocol::DddOverlayManifest& manifest,
                                         const std::string& key) {
  for (const auto& [file, slot, base] : based_files(manifest, target_->bases)) {
    const bool classic = classic_name(file.base_name);
    if (classic == classic_name(base.name)) {
      continue;
    }
    const ContainerEra layout = classic ? ContainerEra::Classic : ContainerEra::Modern;
    note(fmt::format(
        "0xF7EC the world {} was made over the {} files; they are opened before the server asks "
        "again",
        to_form(key), classic ? "Classic" : "Modern"));
    facts_.layout = layout;
    return true;
  }
  return false;
}

bool DddPatcher::check_folder_world(const std::string& key) {
  auto held = target_->folder.world_key();
  if (held && *held != key) {
    if (*held != target_->world_key || !all_created_here()) {
      refuse(Refusal::other_world(target_->folder.dir(), *held),
             fmt::format("{} holds the overlay of the world {}, and this world is {}",
                         target_->folder.dir().string(), to_form(*held), to_form(key)));
      return false;
    }
    // Every container here is this patcher's: each is opened and relabelled.
    for (Slot slot : std::set<Slot>(writers_.created)) {
      if (!relabel(slot, key, "the world's overlay could not be relabelled")) {
        return false;
      }
    }
  }
  target_->world_key = key;
  return true;
}

bool DddPatcher::take_files(const protocol::DddOverlayManifest& manifest) {
  for (const auto& [file, slot, base] : based_files(manifest, target_->bases)) {
    if (!dat::overlay::is_named_base(base.file, file.base_fingerprint, file.base_records)) {
      auto [recorded, present] =
          dat::overlay::mismatch_names(base.file, file.base_fingerprint, file.base_records);
      refuse(Refusal::of(Refusal::Kind::OtherFiles),
             fmt::format("the world's {} overlay was made against {} {}, and this client holds "
                         "{} {}",
                         base_name_of(slot), file.base_name, recorded, base.name, present));
      return false;
    }
    if (file.exact_iterations) {
      facts_.exact.insert(slot);
    }
    for (const protocol::OverlayRecord& record : file.records) {
      facts_.expected[{slot, record.id}] = record.sha256;
    }
    for (const protocol::OverlayTombstone& tombstone : file.tombstones) {
      if (!valid_mask(tombstone.mask)) {
        refuse(Refusal::of(Refusal::Kind::BadRecord),
               fmt::format("the world's {} overlay deletes under the mask 0x{:08X}, which is not "
                           "a run of high bits",
                           base_name_of(slot), tombstone.mask));
        return false;
      }
    }
    for (const protocol::OverlayTombstone& tombstone : file.tombstones) {
      facts_.deferred[{slot, tombstone.iteration}].push_back({tombstone.id, tombstone.mask});
    }
  }
  return true;
}

bool DddPatcher::check_applied() {
  for (const auto& [slot, id] : facts_.applied) {
    auto expected = facts_.expected.find({slot, id});
    if (expected == facts_.expected.end()) {
      continue;
    }
    auto opened = writer(slot);
    if (!opened || (*opened)->hash_of(DataId{id}) != expected->second) {
      refuse(Refusal::of(Refusal::Kind::BadRecord),
             fmt::format("0x{:08X} of {} is not the record the world's overlay manifest names", id,
                         base_name_of(slot)));
      return false;
    }
  }
  facts_.applied.clear();
  return true;
}

void DddPatcher::forget_dropped(const protocol::DddOverlayManifest& manifest) {
  std::size_t records_out = 0;
  std::size_t deletions_out = 0;
  for (Slot slot : kSlots) {
    if (!target_->folder.holds(slot)) {
      continue;
    }
    const auto not_all = [&](const std::string& why) {
      log::warn(kDdd,
                "DDD {}: the records the world's overlay no longer holds were not all "
                "taken out: {}",
                base_name_of(slot), why);
    };
    auto opened = writer(slot);
    if (!opened) {
      not_all(opened.error().text);
      continue;
    }
    dat::OverlayWriter& out = **opened;
    std::set<std::uint32_t> listed;
    std::set<std::pair<std::uint32_t, std::uint32_t>> listed_deletions;
    for (const protocol::OverlayFileManifest& file : manifest.files) {
      if (slot_of(file.dat_file_type, file.dat_file_id) != slot) {
        continue;
      }
      for (const protocol::OverlayRecord& record : file.records) {
        listed.insert(record.id);
      }
      for (const protocol::OverlayTombstone& tombstone : file.tombstones) {
        listed_deletions.emplace(deletion_key(tombstone.id, tombstone.mask), tombstone.mask);
      }
    }
    std::optional<std::string> failure;
    std::vector<std::uint32_t> held;
    for (const auto& [id, digest] : out.manifest().hashes) {
      if (!listed.contains(id)) {
        held.push_back(id);
      }
    }
    for (std::uint32_t id : held) {
      if (auto reverted = out.revert(DataId{id}); reverted) {
        ++records_out;
      } else if (!failure) {
        failure = reverted.error().message();
      }
    }
    for (const dat::Tombstone& tombstone : out.tombstones()) {
      if (!listed_deletions.contains(
              {deletion_key(tombstone.id, tombstone.mask), tombstone.mask}) &&
          out.lift_tombstone(DataId{tombstone.id}, tombstone.mask)) {
        ++deletions_out;
      }
    }
    if (auto flushed = out.flush(now()); !flushed && !failure) {
      failure = flushed.error().message();
    }
    writers_.written.insert(slot);
    if (failure) {
      not_all(*failure);
    }
  }
  if (records_out + deletions_out > 0) {
    note(fmt::format(
        "the world's overlay no longer holds {} record(s) and {} deletion(s) this client kept; "
        "they are taken out",
        records_out, deletions_out));
  }
}

}  // namespace ostrel::data_sets
