#include <ostrel/client-model/social/allegiance_tree.hpp>

#include <algorithm>

#include <fmt/format.h>
#include <ostrel/rules/advancement.hpp>

namespace ostrel::client_model {

namespace {

constexpr std::uint32_t kLoggedIn = 1;
constexpr std::uint32_t kMonarchClearedBit = 16;

bool online(const AllegianceData* record) {
  return record != nullptr && (record->bitfield & kLoggedIn) != 0;
}

std::string mark(const AllegianceData& record) {
  return (record.bitfield & kLoggedIn) != 0 ? " *" : "";
}

}  // namespace

AllegianceData AllegianceData::from_wire(const protocol::AllegianceData& wire) {
  AllegianceData out;
  out.id = wire.id;
  out.name = wire.name;
  out.gender = static_cast<std::uint8_t>(wire.gender);
  out.hg = static_cast<std::uint8_t>(wire.heritage_group);
  out.rank = static_cast<std::uint16_t>(wire.rank);
  out.level = wire.level;
  out.bitfield = wire.bitfield;
  out.cp_tithed = wire.cp_tithed;
  out.cp_cached = wire.cp_cached;
  out.loyalty = static_cast<std::uint16_t>(wire.loyalty);
  out.leadership = static_cast<std::uint16_t>(wire.leadership);
  out.time_online = wire.time_online;
  out.allegiance_age = wire.allegiance_age;
  return out;
}

std::string AllegianceData::full_name() const {
  const auto title = rules::get_title(rank, hg, gender);
  if (!title)
    return name;
  return fmt::format("{} {}", *title, name);
}

bool AllegianceHierarchy::add(bool has_patron, ObjectId patron, AllegianceData record) {
  const ObjectId id = record.id;
  if (data.contains(id))
    return false;
  if (has_patron) {
    if (total > kAllegianceMemberLimit)
      return false;
    patrons[id] = patron;
    auto& list = vassals[patron];
    list.insert(list.begin(), id);
  } else {
    if (monarch)
      return false;
    monarch = id;
  }
  data.emplace(id, std::move(record));
  ++total;
  return true;
}

void AllegianceHierarchy::clear() {
  *this = AllegianceHierarchy{};
}

const AllegianceData* AllegianceHierarchy::look_up(ObjectId id) const {
  const auto it = data.find(id);
  return it == data.end() ? nullptr : &it->second;
}

const AllegianceData* AllegianceHierarchy::set_logged_in(ObjectId id, bool on) {
  const auto it = data.find(id);
  if (it == data.end())
    return nullptr;
  if (on) {
    it->second.bitfield |= kLoggedIn;
  } else {
    it->second.bitfield &= ~kLoggedIn;
  }
  return &it->second;
}

const AllegianceData* AllegianceHierarchy::get_next_vassal(ObjectId id) const {
  const auto patron = patrons.find(id);
  if (patron == patrons.end())
    return nullptr;
  const auto list = vassals.find(patron->second);
  if (list == vassals.end())
    return nullptr;
  const auto at = std::find(list->second.begin(), list->second.end(), id);
  if (at == list->second.end() || std::next(at) == list->second.end())
    return nullptr;
  return look_up(*std::next(at));
}

AllegianceRosterIds allegiance_roster_ids(const AllegianceHierarchy& tree,
                                          std::optional<ObjectId> player) {
  AllegianceRosterIds out;
  out.monarch = tree.monarch;
  if (!player)
    return out;
  out.player = player;
  if (const auto patron = tree.patrons.find(*player); patron != tree.patrons.end()) {
    if (const AllegianceData* record = tree.look_up(patron->second))
      out.patron = record->id;
  }
  if (const auto list = tree.vassals.find(*player); list != tree.vassals.end()) {
    for (const ObjectId id : list->second) {
      if (tree.look_up(id) == nullptr)
        break;
      out.vassals.push_back(id);
    }
  }
  return out;
}

std::uint32_t handle_allegiance_update(AllegianceHierarchy& tree, std::uint64_t& updates,
                                       ChatState& chat, std::optional<ObjectId> player,
                                       const protocol::AllegianceUpdate& update) {
  ++updates;
  tree.clear();
  const auto& profile = update.profile;
  const auto& wire = profile.hierarchy;
  tree.old_version = wire.version;
  tree.total_members = profile.total_members;
  tree.total_vassals = profile.total_vassals;
  for (const auto& [patron, record] : wire.members) {
    tree.add(patron.has_value(), patron.value_or(ObjectId{}), AllegianceData::from_wire(record));
  }
  if (wire.officers) {
    for (const auto& [id, level] : wire.officers->entries)
      tree.officers[id] = level;
  }
  if (wire.officer_titles)
    tree.officer_titles = *wire.officer_titles;
  if (wire.pools) {
    tree.monarch_broadcast_time = wire.pools->monarch_broadcast_time;
    tree.monarch_broadcasts_today = wire.pools->monarch_broadcasts_today;
    tree.spokes_broadcast_time = wire.pools->spokes_broadcast_time;
    tree.spokes_broadcasts_today = wire.pools->spokes_broadcasts_today;
  }
  if (wire.motd) {
    tree.motd = wire.motd->first;
    tree.motd_set_by = wire.motd->second;
  }
  if (wire.chat_room_id)
    tree.chat_room_id = *wire.chat_room_id;
  if (wire.allegiance_name) {
    tree.allegiance_name = wire.allegiance_name->first;
    tree.name_last_set_time = wire.allegiance_name->second;
  }
  if (wire.is_locked)
    tree.is_locked = static_cast<std::uint32_t>(*wire.is_locked);
  if (wire.approved_vassal)
    tree.approved_vassal = ObjectId{*wire.approved_vassal};

  if (tree.monarch) {
    if (auto it = tree.data.find(*tree.monarch); it != tree.data.end()) {
      it->second.bitfield &= ~kMonarchClearedBit;
    }
  }

  const AllegianceRosterIds roster = allegiance_roster_ids(tree, player);
  const bool monarch_online =
      roster.monarch && roster.monarch != player && online(tree.look_up(*roster.monarch));
  const bool patron_online = roster.patron && online(tree.look_up(*roster.patron));
  const bool vassals_online = std::any_of(roster.vassals.begin(), roster.vassals.end(),
                                          [&](ObjectId id) { return online(tree.look_up(id)); });
  chat.set_talk_focus_enabled(TalkFocus::Monarch, monarch_online);
  chat.set_talk_focus_enabled(TalkFocus::Patron, patron_online);
  chat.set_talk_focus_enabled(TalkFocus::Vassals, vassals_online);
  return tree.total;
}

bool allegiance_info_response(
    Scroll& scroll, ObjectId target,
    const std::vector<std::pair<std::optional<ObjectId>, protocol::AllegianceData>>& members) {
  AllegianceHierarchy tree;
  for (const auto& [patron, record] : members) {
    tree.add(patron.has_value(), patron.value_or(ObjectId{}), AllegianceData::from_wire(record));
  }
  const AllegianceData* who = tree.look_up(target);
  if (who == nullptr)
    return false;
  const auto line = [&](const std::string& text) {
    scroll.add_feedback_to_scroll(text, kChatDefault, 0, ordinary_feedback());
  };
  line("Note: An asterisk (*) indicates that the character is currently online.\n");
  line(fmt::format("Allegiance information for {}{}:\n", who->full_name(), mark(*who)));
  if (const auto patron = tree.patrons.find(target); patron != tree.patrons.end()) {
    if (const AllegianceData* record = tree.look_up(patron->second)) {
      line(fmt::format("   Patron: {}{}\n", record->full_name(), mark(*record)));
    }
  }
  if (const auto list = tree.vassals.find(target);
      list != tree.vassals.end() && !list->second.empty()) {
    const AllegianceData* vassal = tree.look_up(list->second.front());
    if (vassal != nullptr)
      line("   Vassals: \n");
    while (vassal != nullptr) {
      line(fmt::format("      {}{}\n", vassal->full_name(), mark(*vassal)));
      vassal = tree.get_next_vassal(vassal->id);
    }
  }
  return true;
}

void swear_allegiance(RequestSink& sink, ObjectId target) {
  sink.send(protocol::AllegianceSwearAllegiance{.target = target});
}

void break_allegiance(RequestSink& sink, ObjectId target) {
  sink.send(protocol::AllegianceBreakAllegiance{.target = target});
}

std::optional<ObjectId> break_allegiance_from_patron(const AllegianceHierarchy& tree,
                                                     std::optional<ObjectId> player,
                                                     RequestSink& sink) {
  if (!player)
    return std::nullopt;
  const auto patron = tree.patrons.find(*player);
  if (patron == tree.patrons.end())
    return std::nullopt;
  const AllegianceData* record = tree.look_up(patron->second);
  if (record == nullptr)
    return std::nullopt;
  break_allegiance(sink, record->id);
  return record->id;
}

void allegiance_update_request(RequestSink& sink, bool on) {
  sink.send(protocol::AllegianceUpdateRequest{.on_off = on ? 1 : 0});
}

}  // namespace ostrel::client_model
