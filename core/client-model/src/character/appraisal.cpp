#include <ostrel/client-model/character/appraisal.hpp>

#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/client-model/objects/world.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;

namespace {

constexpr std::uint32_t kCreatureType = 0x10;
constexpr std::uint32_t kPlayerBit = 0x8;
constexpr std::uint32_t kCorpseBit = 0x2000;
// A spell-book id with this bit is an enchantment the item casts while it is worn.
constexpr std::uint32_t kSpellBookEnchantmentBit = 0x80000000;

bool highlights_enchantment(const std::optional<std::uint32_t>& word) {
  return word && (*word & 0xFFFF) != 0;
}

// A remembered appraisal is asked for again when it is old, or when what it showed can
// change without the item's description changing (enchantments on it, its lifespan).
bool should_ask_again(const protocol::AppraisalProfile& profile, std::uint64_t age) {
  if (age > kKeptAppraisalFreshSeconds) {
    return true;
  }
  if (highlights_enchantment(profile.armor_enchantment) ||
      highlights_enchantment(profile.weapon_enchantment) ||
      highlights_enchantment(profile.resist_enchantment)) {
    return true;
  }
  if (profile.spell_book) {
    for (std::uint32_t spell : *profile.spell_book) {
      if ((spell & kSpellBookEnchantmentBit) != 0) {
        return true;
      }
    }
  }
  return inq::int32(profile, kRemainingLifespanProperty).has_value();
}

template <class K, class V>
std::optional<V> first_with(const std::optional<protocol::PackedHash<K, V>>& table,
                            std::uint32_t id) {
  if (!table) {
    return std::nullopt;
  }
  for (const auto& [key, value] : table->entries) {
    if (key == id) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

const protocol::AppraisalProfile* AppraisalCache::get(ObjectId id) const {
  const auto it = profiles.find(id);
  return it == profiles.end() ? nullptr : &it->second;
}

void AppraisalCache::set(ObjectId id, const protocol::AppraisalProfile& profile) {
  profiles.insert_or_assign(id, profile);
  ++delivered;
  deliveries.insert_or_assign(id, delivered);
  origins.insert_or_assign(id, Origin{false, kept.wall, false, false});
}

void AppraisalCache::clear(ObjectId id) {
  profiles.erase(id);
  deliveries.erase(id);
  origins.erase(id);
  stamps.erase(id);
}

std::optional<Origin> AppraisalCache::origin(ObjectId id) const {
  const auto it = origins.find(id);
  if (it == origins.end()) {
    return std::nullopt;
  }
  return it->second;
}

std::optional<std::uint64_t> AppraisalCache::delivery(ObjectId id) const {
  const auto it = deliveries.find(id);
  if (it == deliveries.end()) {
    return std::nullopt;
  }
  return it->second;
}

void AppraisalCache::changed(ObjectId id) {
  if (auto it = origins.find(id); it != origins.end()) {
    it->second.changed = true;
  }
  kept.forget(id);
}

bool AppraisalCache::offer_kept(ObjectId id, const Stamp& stamp) {
  if (profiles.contains(id)) {
    return false;
  }
  const auto entry = kept.entries.find(id);
  if (entry == kept.entries.end()) {
    return false;
  }
  if (!offered.insert(id).second) {
    return false;
  }
  if (entry->second.stamp != stamp) {
    // Another item now has this id, or this one changed: its appraisal no longer holds.
    kept.forget(id);
    return false;
  }
  const Kept& k = entry->second;
  const std::uint64_t age = kept.wall > k.assessed ? kept.wall - k.assessed : 0;
  const bool ask_again = should_ask_again(k.profile, age);
  stamps.insert_or_assign(id, stamp);
  profiles.insert_or_assign(id, k.profile);
  ++delivered;
  deliveries.insert_or_assign(id, delivered);
  origins.insert_or_assign(id, Origin{true, k.assessed, false, ask_again});
  return true;
}

namespace inq {

std::optional<std::int32_t> int32(const protocol::AppraisalProfile& profile, std::uint32_t id) {
  return first_with(profile.tables.ints, id);
}

std::optional<std::int64_t> int64(const protocol::AppraisalProfile& profile, std::uint32_t id) {
  return first_with(profile.tables.int64s, id);
}

std::optional<double> float64(const protocol::AppraisalProfile& profile, std::uint32_t id) {
  return first_with(profile.tables.floats, id);
}

std::optional<std::string> string(const protocol::AppraisalProfile& profile, std::uint32_t id) {
  return first_with(profile.tables.strings, id);
}

std::optional<bool> boolean(const protocol::AppraisalProfile& profile, std::uint32_t id) {
  const auto value = first_with(profile.tables.bools, id);
  if (!value) {
    return std::nullopt;
  }
  return *value != 0;
}

std::optional<primitives::DataId> data_id(const protocol::AppraisalProfile& profile,
                                          std::uint32_t id) {
  return first_with(profile.tables.dids, id);
}

}  // namespace inq

std::optional<bool> creature_attribute_enchanted(const protocol::AppraisalProfile& profile,
                                                 std::uint32_t attribute) {
  if (attribute < 1 || attribute > 6 || !profile.creature_profile ||
      !profile.creature_profile->enchantment_bitfield) {
    return std::nullopt;
  }
  const std::uint32_t bits = *profile.creature_profile->enchantment_bitfield;
  if ((bits & (1U << (attribute - 1))) == 0) {
    return std::nullopt;
  }
  return (bits & (1U << (attribute - 1 + 16))) != 0;
}

void write_form(std::string& out, const Origin& origin) {
  RecordForm(out, "Origin")
      .field("remembered", origin.remembered)
      .field("assessed", origin.assessed)
      .field("changed", origin.changed)
      .field("ask_again", origin.ask_again)
      .end();
}

// ---------------------------------------------------------------------------------------
// World operations.

void World::examine_object(RequestSink& requests, ObjectId id) {
  if (id.value == 0) {
    return;
  }
  if (!appraisals.awaiting_answer) {
    ++magic.busy_count;
  }
  appraisals.awaiting_answer = id;
  appraisals.examining = id;
  ++appraisals.examine_serial;
  appraisals.clear(id);
  requests.send(protocol::ItemAppraise{id});
}

void World::cancel_appraisal(RequestSink& requests) {
  appraisals.examining.reset();
  if (appraisals.awaiting_answer) {
    appraisals.awaiting_answer.reset();
    magic.release_busy();
  }
  requests.send(protocol::ItemAppraise{ObjectId{0}});
}

void World::set_appraise_info(ObjectId id, const protocol::AppraisalProfile& profile,
                              NoticeSink& notices) {
  if (id.value != 0 && appraisals.awaiting_answer == id) {
    appraisals.awaiting_answer.reset();
    magic.release_busy();
  }
  std::optional<Stamp> stamp;
  if (const Weenie* w = objects.weenie(id)) {
    stamp = Stamp::of(w->pwd);
    appraisals.kept.keep(id, *stamp, place_of(id), profile);
  }
  appraisals.set(id, profile);
  if (stamp) {
    appraisals.stamps.insert_or_assign(id, *stamp);
  } else {
    appraisals.stamps.erase(id);
  }
  notices.emit(notice::AppraisalArrived{id});
}

Place World::place_of(ObjectId id) const {
  ObjectId top = id;
  for (int step = 0; step < Objects::kOwnershipDepth; ++step) {
    const Weenie* w = objects.weenie(top);
    if (w == nullptr) {
      break;
    }
    if (w->pwd.container_id && w->pwd.container_id->value != 0) {
      top = *w->pwd.container_id;
    } else if (w->pwd.wielder_id && w->pwd.wielder_id->value != 0) {
      top = *w->pwd.wielder_id;
    } else {
      break;
    }
  }
  if (objects.player && top == *objects.player) {
    return Place::Carried;
  }
  if (top == id || (shop.vendor_id && top == *shop.vendor_id)) {
    return Place::Passing;
  }
  const Weenie* holder = objects.weenie(top);
  if (holder == nullptr) {
    return Place::Passing;
  }
  const std::uint32_t bits = holder->pwd.bitfield;
  if ((bits & kCorpseBit) != 0) {
    return Place::Passing;
  }
  if ((holder->pwd.obj_type & kCreatureType) == 0 || (bits & kPlayerBit) != 0) {
    return Place::Kept;
  }
  return Place::Passing;
}

KeptFileKind World::load_kept_appraisals(const std::filesystem::path& path,
                                         const std::optional<KeptBytes>& bytes, std::uint64_t wall,
                                         primitives::ServerTime now) {
  AppraisalStore& store = appraisals.kept;
  store.wall = wall;
  store.now = now.value;
  store.entries.clear();
  store.unsaved_since.reset();
  const KeptFileKind kind = bytes ? kept_file_kind(*bytes) : KeptFileKind::Current;
  if (kind == KeptFileKind::UnknownVersion) {
    // A newer program wrote this file: leave it closed so nothing of this session is written
    // over what that program kept.
    store.file.reset();
    primitives::log::warn(log_targets::kClientModel,
                          "kept appraisals file {} has an unknown version; left untouched",
                          path.string());
    return kind;
  }
  store.file = path;
  if (bytes) {
    store.entries = AppraisalStore::parse(*bytes);
  }
  if (store.prune(wall)) {
    store.unsaved_since = now.value;
  }
  for (std::size_t b = 0; b < objects.tables.weenies.bucket_count(); ++b) {
    for (const auto& entry : objects.tables.weenies.bucket(b)) {
      appraisals.offer_kept(entry.key, Stamp::of(entry.value.pwd));
    }
  }
  return kind;
}

KeptBytes World::kept_appraisals_bytes() {
  AppraisalStore& store = appraisals.kept;
  for (auto& [id, kept] : store.entries) {
    if (objects.weenie(id) != nullptr) {
      kept.seen = store.wall;
      kept.place = place_of(id);
    }
  }
  store.prune(store.wall);
  store.unsaved_since.reset();
  return store.to_bytes();
}

void World::close_kept_appraisals() {
  AppraisalStore& store = appraisals.kept;
  if (!store.file) {
    return;
  }
  const std::filesystem::path path = *store.file;
  store.pending.insert_or_assign(path, kept_appraisals_bytes());
  store.file.reset();
  store.entries.clear();
}

}  // namespace ostrel::client_model
