#include <ostrel/client-model/commands/weenie_list.hpp>

#include <algorithm>
#include <array>
#include <charconv>

namespace ostrel::client_model {

namespace {

constexpr std::string_view kHeader = "velmir-weenie-list\t1";
constexpr std::string_view kNotAList = "not a weenie list";

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\')
      ++i;
  }
  return out;
}

template <typename T>
std::optional<T> number(std::string_view text, int base = 10) {
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || (text.front() == '-' && std::is_unsigned_v<T>)) {
    return std::nullopt;
  }
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

std::optional<std::uint32_t> icon_field(std::string_view text) {
  if (text.size() < 2 || !text.starts_with("0x"))
    return std::nullopt;
  std::string_view digits = text.substr(2);
  if (!digits.empty() && digits.front() == '+')
    digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 8)
    return std::nullopt;
  return number<std::uint32_t>(digits, 16);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  }
  return out;
}

std::uint8_t kind_of(std::uint32_t weenie_type, std::optional<std::uint32_t> item_type) {
  switch (weenie_type) {
    case 7:
    case 13:
    case 14:
    case 19:
    case 20:
    case 24:
    case 25:
    case 26:
    case 53:
    case 59:
      return 2;
    case 10:
    case 11:
    case 12:
    case 15:
    case 41:
    case 69:
    case 71:
      return 0;
    default:
      return (item_type && (*item_type & 0xEFFEFFEFu) != 0) ? 1 : 2;
  }
}

constexpr std::array<std::string_view, 32> kItemTypeNames{
    "Melee weapon", "Armor",      "Clothing",        "Jewelry",        "Creature",
    "Food",         "Money",      "Miscellaneous",   "Missile weapon", "Container",
    "Trophy",       "Gem",        "Spell component", "Writing",        "Key",
    "Caster",       "Portal",     "Lockable",        "Trade note",     "Mana stone",
    "Service",      "Magic item", "Cooking",         "Alchemy",        "Item",
    "Fletching",    "Alchemy",    "Fletching",       "Lifestone",      "Tinkering tool",
    "Salvage",      "Game board"};

constexpr std::array<std::string_view, 102> kCreatureTypeNames{"Invalid",
                                                               "Zurado",
                                                               "Banderling",
                                                               "Drudge",
                                                               "Mosswart",
                                                               "Lugian",
                                                               "Tumerok",
                                                               "Mite",
                                                               "Tusker",
                                                               "PhyntosWasp",
                                                               "Rat",
                                                               "Auroch",
                                                               "Cow",
                                                               "Golem",
                                                               "Undead",
                                                               "Gromnie",
                                                               "Reedshark",
                                                               "Armoredillo",
                                                               "Fae",
                                                               "Virindi",
                                                               "Wisp",
                                                               "Knathtead",
                                                               "Shadow",
                                                               "Mattekar",
                                                               "Mumiyah",
                                                               "Rabbit",
                                                               "Sclavus",
                                                               "ShallowsShark",
                                                               "Monouga",
                                                               "Zefir",
                                                               "Skeleton",
                                                               "Human",
                                                               "Shreth",
                                                               "Chittick",
                                                               "Moarsman",
                                                               "ZuradoLarvae",
                                                               "Slithis",
                                                               "Deru",
                                                               "FireElemental",
                                                               "Snowman",
                                                               "Unknown",
                                                               "Bunny",
                                                               "LightningElemental",
                                                               "Rockslide",
                                                               "Grievver",
                                                               "Niffis",
                                                               "Ursuin",
                                                               "Crystal",
                                                               "HollowMinion",
                                                               "Scarecrow",
                                                               "Idol",
                                                               "Empyrean",
                                                               "Hopeslayer",
                                                               "Doll",
                                                               "Marionette",
                                                               "Carenzi",
                                                               "Siraluun",
                                                               "AunTumerok",
                                                               "HeaTumerok",
                                                               "Simulacrum",
                                                               "AcidElemental",
                                                               "FrostElemental",
                                                               "Elemental",
                                                               "Statue",
                                                               "Wall",
                                                               "AlteredHuman",
                                                               "Device",
                                                               "Harbinger",
                                                               "DarkSarcophagus",
                                                               "Chicken",
                                                               "GotrokLugian",
                                                               "Margul",
                                                               "BleachedRabbit",
                                                               "NastyRabbit",
                                                               "GrimacingRabbit",
                                                               "Burun",
                                                               "Target",
                                                               "Ghost",
                                                               "Fiun",
                                                               "Eater",
                                                               "Penguin",
                                                               "Ruschk",
                                                               "Thrungus",
                                                               "ViamontianKnight",
                                                               "Remoran",
                                                               "Swarm",
                                                               "Moar",
                                                               "EnchantedArms",
                                                               "Sleech",
                                                               "Mukkir",
                                                               "Merwart",
                                                               "Food",
                                                               "ParadoxZurado",
                                                               "Harvest",
                                                               "Energy",
                                                               "Apparition",
                                                               "Aerbax",
                                                               "Touched",
                                                               "BlightedMoarsman",
                                                               "GearKnight",
                                                               "Gurog",
                                                               "Anekshay"};

std::string trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && space(text.back()))
    text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

std::expected<WeenieList, std::string> WeenieList::parse(std::string_view text) {
  WeenieList list;
  bool first = true;
  while (!text.empty() || first) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (first) {
      if (line != kHeader)
        return std::unexpected(std::string(kNotAList));
      first = false;
      continue;
    }
    auto fields = split_tabs(line);
    if (fields[0] == "world" && fields.size() >= 2) {
      list.world = unescape(fields[1]);
      continue;
    }
    if (fields[0] != "weenie" || fields.size() < 9)
      continue;
    auto wcid = number<std::uint32_t>(fields[1]);
    auto weenie_type = number<std::uint32_t>(fields[3]);
    if (!wcid || !weenie_type)
      continue;
    WeenieListEntry entry;
    entry.wcid = *wcid;
    entry.weenie_type = *weenie_type;
    entry.class_name = unescape(fields[2]);
    entry.item_type = number<std::uint32_t>(fields[4]);
    entry.creature_type = number<std::uint32_t>(fields[5]);
    entry.level = number<std::int32_t>(fields[6]);
    entry.icon = icon_field(fields[7]);
    entry.name = unescape(fields[8]);
    // Display names are lower-cased byte-wise for ASCII here; letters outside ASCII keep
    // their case.
    std::string lowered_name = ascii_lower(entry.name);
    entry.key_split = lowered_name.size();
    entry.key = lowered_name + '\t' + ascii_lower(entry.class_name);
    entry.kind = kind_of(entry.weenie_type, entry.item_type);
    list.by_wcid_.try_emplace(entry.wcid, list.weenies.size());
    list.weenies.push_back(std::move(entry));
  }
  return list;
}

std::optional<std::uint8_t> name_rank(std::string_view name, std::string_view class_name,
                                      std::string_view query) {
  // Bytes of multi-byte characters count as letters, so a word never starts inside one.
  auto alnum = [](unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && (query[i] == ' ' || query[i] == '\t'))
      ++i;
    std::size_t start = i;
    while (i < query.size() && query[i] != ' ' && query[i] != '\t')
      ++i;
    if (i > start)
      words.push_back(query.substr(start, i - start));
  }
  for (auto word : words) {
    bool found = class_name.starts_with(word);
    for (std::size_t at = 0; !found && at < name.size(); ++at) {
      bool word_start = at == 0 || !alnum(static_cast<unsigned char>(name[at - 1]));
      found = word_start && name.substr(at).starts_with(word);
    }
    if (!found)
      return std::nullopt;
  }
  if (name == query)
    return 0;
  if (name.starts_with(query))
    return 1;
  if (!words.empty()) {
    std::size_t at = 0;
    while (at <= name.size()) {
      std::size_t space = name.find(' ', at);
      std::string_view piece =
          name.substr(at, space == std::string_view::npos ? name.npos : space - at);
      if (piece.starts_with(words.front()))
        return 2;
      if (space == std::string_view::npos)
        break;
      at = space + 1;
    }
  }
  return 3;
}

std::vector<std::pair<std::uint8_t, const WeenieListEntry*>> WeenieList::search_ranked(
    std::string_view query, std::uint8_t filter, std::size_t limit) const {
  std::string lowered = ascii_lower(trim(query));
  bool id_query = !lowered.empty() && lowered.find_first_not_of("0123456789") == std::string::npos;
  std::vector<std::pair<std::uint8_t, const WeenieListEntry*>> kept;
  for (const auto& entry : weenies) {
    if (filter != 0 && entry.kind != filter - 1)
      continue;
    std::optional<std::uint8_t> rank;
    if (id_query) {
      std::string id = std::to_string(entry.wcid);
      if (id == lowered)
        rank = 0;
      else if (id.starts_with(lowered))
        rank = 1;
    } else {
      std::string_view key = entry.key;
      rank = name_rank(key.substr(0, entry.key_split), key.substr(entry.key_split + 1), lowered);
    }
    if (rank)
      kept.emplace_back(*rank, &entry);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first)
      return a.first < b.first;
    if (a.second->name.size() != b.second->name.size())
      return a.second->name.size() < b.second->name.size();
    return a.second->wcid < b.second->wcid;
  });
  if (kept.size() > limit)
    kept.resize(limit);
  return kept;
}

const WeenieListEntry* WeenieList::get(std::uint32_t wcid) const {
  auto found = by_wcid_.find(wcid);
  return found == by_wcid_.end() ? nullptr : &weenies[found->second];
}

std::string WeenieListEntry::spawn_line(std::uint32_t count, bool in_pack) const {
  std::string line = (kind == 1 && in_pack) ? "@ci " : "@create ";
  line += std::to_string(wcid);
  // Appended in place: a literal followed by "+" makes g++ 12 at -O3 see an overlapping copy
  // in the string's insert that cannot happen.
  if (count >= 2)
    line.append(" ").append(std::to_string(count));
  return line;
}

std::string WeenieListEntry::spawn_named_line(std::uint32_t count, std::string_view name) const {
  return "@createnamed " + std::to_string(wcid) + " " + std::to_string(count < 2 ? 1 : count) +
         " " + trim(name);
}

std::string WeenieListEntry::about() const {
  if (kind == 0) {
    if (weenie_type == 12)
      return "Vendor";
    if (weenie_type == 69 || weenie_type == 71)
      return "Pet";
    if (creature_type && *creature_type <= 101) {
      std::string_view raw = kCreatureTypeNames[*creature_type];
      if (raw != "Invalid" && raw != "Unknown") {
        std::string spaced;
        for (std::size_t i = 0; i < raw.size(); ++i) {
          if (i > 0 && raw[i] >= 'A' && raw[i] <= 'Z')
            spaced += ' ';
          spaced += raw[i];
        }
        return spaced;
      }
    }
    return "Creature";
  }
  if (kind == 1) {
    if (item_type && *item_type != 0) {
      unsigned bit = 0;
      while (((*item_type >> bit) & 1u) == 0)
        ++bit;
      return std::string(kItemTypeNames[bit]);
    }
    return "Item";
  }
  switch (weenie_type) {
    case 1:
      return (class_name.ends_with("gen") || name.ends_with("Generator")) ? "Generator" : "Object";
    case 7:
    case 59:
      return "Portal";
    case 13:
      return "Hot spot";
    case 14:
      return "Corpse";
    case 19:
      return "Door";
    case 20:
      return "Chest";
    case 24:
    case 26:
      return "Switch";
    case 25:
      return "Lifestone";
    case 53:
      return "House";
    default:
      return "Object";
  }
}

}  // namespace ostrel::client_model
