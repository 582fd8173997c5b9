#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/record_form.hpp>
#include <ostrel/rules/advancement.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ostrel::rules {

namespace math = primitives::math;

namespace {

constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr double kTwo31 = 2147483648.0;
constexpr double kTwo63 = 9223372036854775808.0;

float load_modifier(float load) {
  if (load < 1.0F) {
    return 1.0F;
  }
  if (load < 2.0F) {
    return 2.0F - load;
  }
  return 0.0F;
}

// Male and female titles; a heritage with one list repeats it.
struct TitleRow {
  std::array<std::string_view, 10> male;
  std::array<std::string_view, 10> female;
};

constexpr std::array<std::string_view, 10> kShadow{"Tenebrous",   "Shade",     "Squire", "Knight",
                                                   "Void Knight", "Void Lord", "Duke",   "Archduke",
                                                   "Highborn",    "King"};
constexpr std::array<std::string_view, 10> kShadowFemale{
    "Tenebrous", "Shade",   "Squire",      "Knight",   "Void Knight",
    "Void Lady", "Duchess", "Archduchess", "Highborn", "Queen"};

constexpr std::array<TitleRow, 11> kTitles{{
    {{"Yeoman", "Baronet", "Baron", "Reeve", "Thane", "Ealdor", "Duke", "Aetheling", "King",
      "High King"},
     {"Yeoman", "Baronet", "Baroness", "Reeve", "Thane", "Ealdor", "Duchess", "Aetheling", "Queen",
      "High Queen"}},
    {{"Sayyid", "Shayk", "Maulan", "Mu'allim", "Naquib", "Qadi", "Mushir", "Amir", "Malik",
      "Sultan"},
     {"Sayyida", "Shayka", "Maulana", "Mu'allima", "Naquiba", "Qadiya", "Mushira", "Amira",
      "Malika", "Sultana"}},
    {{"Jinin", "Jo-chueh", "Nan-chueh", "Shi-chueh", "Ta-chueh", "Kun-chueh", "Kou", "Taikou", "Ou",
      "Koutei"},
     {"Jinin", "Jo-chueh", "Nan-chueh", "Shi-chueh", "Ta-chueh", "Kun-chueh", "Kou", "Taikou",
      "Jo-ou", "Koutei"}},
    {{"Squire", "Banner", "Baron", "Viscount", "Count", "Marquis", "Duke", "Grand Duke", "King",
      "High King"},
     {"Dame", "Banner", "Baroness", "Viscountess", "Countess", "Marquise", "Duchess",
      "Grand Duchess", "Queen", "High Queen"}},
    {kShadow, kShadowFemale},
    {{"Tribunus", "Praefectus", "Optio", "Centurion", "Principes", "Legatus", "Consul", "Dux",
      "Secondus", "Primus"},
     {"Tribunus", "Praefectus", "Optio", "Centurion", "Principes", "Legatus", "Consul", "Dux",
      "Secondus", "Primus"}},
    {{"Xutua", "Tuona", "Ona", "Nuona", "Turea", "Rea", "Nurea", "Kauh", "Sutah", "Tah"},
     {"Xutua", "Tuona", "Ona", "Nuona", "Turea", "Rea", "Nurea", "Kauh", "Sutah", "Tah"}},
    {{"Laigus", "Raigus", "Amploth", "Arintoth", "Obeloth", "Lithos", "Kantos", "Gigas", "Extas",
      "Tiatus"},
     {"Laigus", "Raigus", "Amploth", "Arintoth", "Obeloth", "Lithos", "Kantos", "Gigas", "Extas",
      "Tiatus"}},
    {{"Ensign", "Corporal", "Lieutenant", "Commander", "Captain", "Commodore", "Admiral", "Warlord",
      "Ipharsin", "Aulin"},
     {"Ensign", "Corporal", "Lieutenant", "Commander", "Captain", "Commodore", "Admiral", "Warlord",
      "Ipharsia", "Aulia"}},
    {kShadow, kShadowFemale},
    {{"Neophyte", "Acolyte", "Adept", "Esquire", "Squire", "Knight", "Count", "Viscount",
      "Highness", "Annointed"},
     {"Neophyte", "Acolyte", "Adept", "Esquire", "Squire", "Knight", "Countess", "Viscountess",
      "Highness", "Annointed"}},
}};

// Levels whose costs rise by `base` each level (base, 2·base, 3·base, ...) that `total`
// covers: the largest n with base·n(n+1)/2 <= total. Found by halving, since the sum of a
// tiny base can take billions of levels to pass a 64-bit total.
std::uint64_t triangular_levels(std::uint64_t total, std::uint64_t base) {
  std::uint64_t low = 0;
  std::uint64_t high = std::uint64_t{1} << 33;
  while (low < high) {
    const std::uint64_t mid = low + (high - low + 1) / 2;
    const unsigned __int128 cost = static_cast<unsigned __int128>(base) * mid * (mid + 1) / 2;
    if (cost <= total) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

}  // namespace

ExperienceHeader experience_header(const assets::XpTable& table, std::uint64_t total,
                                   std::int32_t level, XpCap cap) {
  ExperienceHeader header;
  header.total_shown = cap == XpCap::Uncapped ? total : std::min(total, kU32Max);
  const std::size_t l = static_cast<std::size_t>(std::max(level, 0));
  const std::vector<std::uint64_t>& xp = table.level_xp;
  if (l < xp.size()) {
    header.into_level = header.total_shown > xp[l] ? header.total_shown - xp[l] : 0;
  } else {
    header.into_level = header.total_shown;
  }
  if (l + 1 < xp.size()) {
    header.to_next = xp[l + 1] > header.total_shown ? xp[l + 1] - header.total_shown : 0;
  }
  if (cap == XpCap::Capped && level == 126) {
    header.to_next = 0;
    header.capped = true;
  }
  return header;
}

std::uint64_t item_level_to_total_xp(std::int32_t item_level, std::uint64_t base_xp,
                                     std::int32_t max_level, std::uint32_t style) {
  if (item_level < 1) {
    return 0;
  }
  const std::int32_t level = std::min(max_level, item_level);
  // Unsigned 64-bit wrapping throughout, as the served game computes it.
  const std::uint64_t l = static_cast<std::uint64_t>(static_cast<std::int64_t>(level));
  switch (style) {
    case 1:
      return base_xp * l;
    case 2: {
      if (level < 2) {
        return base_xp;
      }
      const std::uint64_t power = level >= 64 ? 0 : std::uint64_t{1} << level;
      return base_xp * (power - 1);
    }
    case 3:
      if (level < 2) {
        return base_xp;
      }
      return base_xp * (3 * (l - 2) + (l - 2) * (l - 3) / 2 + 3);
    default:
      return 0;
  }
}

std::int32_t item_total_xp_to_level(std::uint64_t total_xp, std::uint64_t base_xp,
                                    std::int32_t max_level, std::uint32_t style) {
  std::int64_t level = 0;
  if ((style == 2 || style == 3) && (total_xp < base_xp || base_xp == 0)) {
    return std::min<std::int64_t>(max_level, 0);
  }
  switch (style) {
    case 2: {
      std::uint64_t remaining = total_xp;
      std::uint64_t cost = base_xp;
      // A cost past 2^63 can never be covered twice, so doubling stops there instead of
      // wrapping round to a cost of 0.
      while (remaining >= cost) {
        remaining -= cost;
        ++level;
        if (cost > kU64Max / 2) {
          break;
        }
        cost *= 2;
      }
      break;
    }
    case 3:
      level = static_cast<std::int64_t>(triangular_levels(total_xp, base_xp));
      break;
    case 1: {
      const double quotient =
          std::floor(static_cast<double>(total_xp) / static_cast<double>(base_xp));
      if (!std::isfinite(quotient) || quotient >= kTwo63 || quotient < -kTwo63) {
        level = 0;
      } else {
        level = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::int64_t>(quotient) & 0xFFFFFFFF));
      }
      break;
    }
    default:
      level = 0;
      break;
  }
  return static_cast<std::int32_t>(std::min<std::int64_t>(max_level, level));
}

std::int32_t vitae_cp_pool_threshold_in(VitaeCurveShape curve, double vitae, double level) {
  const double vitae5 = math::pow(vitae, 5.0);
  double value = 0;
  if (curve == VitaeCurveShape::Classic) {
    value = (5.0 * math::pow(level, 2.0) + 20.0) * vitae5 + 0.5;
    if (value > 12500.0) {
      value = 12500.0;
    }
  } else {
    value = (2.5 * math::pow(level, 2.5) + 20.0) * vitae5 + 0.5;
  }
  if (std::isnan(value) || value >= kTwo31 || value < -kTwo31) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}

std::uint32_t swear_xp_cost_after_breaks(std::uint64_t experience, std::uint32_t breaks) {
  if (breaks == 0) {
    return 0;
  }
  double c = static_cast<double>(experience) * static_cast<double>(0.05F);
  c = std::min(std::max(c, 100.0), 5000.0);
  const double cost = (static_cast<double>(breaks) * 0.25 + 1.0) * c + 0.5;
  if (!std::isfinite(cost) || cost >= 4294967296.0 || cost < 0.0) {
    return static_cast<std::uint32_t>(kU32Max);
  }
  return static_cast<std::uint32_t>(cost);
}

std::optional<std::string_view> get_title(std::uint32_t rank, std::uint32_t heritage,
                                          std::uint8_t sex) {
  if ((sex != 1 && sex != 2) || rank < 1 || rank > 10 || heritage < 1 || heritage > 11) {
    return std::nullopt;
  }
  const TitleRow& row = kTitles[heritage - 1];
  return sex == 1 ? row.male[rank - 1] : row.female[rank - 1];
}

std::uint64_t get_experience_proportion(const assets::XpTable& table, std::uint32_t level) {
  const std::vector<std::uint64_t>& xp = table.level_xp;
  const std::size_t l = level;
  if (l + 1 >= xp.size()) {
    return 0;
  }
  return xp[l + 1] > xp[l] ? xp[l + 1] - xp[l] : 0;
}

std::optional<Fellow> Fellowship::remove_fellow(ObjectId id, std::int64_t time) {
  auto it = members.find(id);
  if (it == members.end()) {
    return std::nullopt;
  }
  Fellow removed = std::move(it->second);
  members.erase(it);
  if (locked) {
    fellows_departed[id] = time;
  }
  return removed;
}

bool Fellowship::is_fellow(ObjectId id) const {
  return members.contains(id);
}

std::uint64_t Fellowship::experience_proportion_sum(const assets::XpTable& table) const {
  if (!share_xp) {
    return 0;
  }
  std::uint64_t sum = 0;
  for (const auto& [id, fellow] : members) {
    const std::uint64_t share = get_experience_proportion(table, fellow.level);
    sum = share > kU64Max - sum ? kU64Max : sum + share;
  }
  return sum;
}

void Fellowship::recalculate_even_xp_splitting() {
  if (!share_xp) {
    return;
  }
  if (members.empty()) {
    even_xp_split = true;
    return;
  }
  const auto leading = members.find(leader);
  const std::uint64_t leader_level =
      leading == members.end() ? kU32Max : std::uint64_t{leading->second.level};
  std::uint32_t highest = 0;
  std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
  for (const auto& [id, fellow] : members) {
    highest = std::max(highest, fellow.level);
    lowest = std::min(lowest, fellow.level);
  }
  const std::uint64_t leader_limit = std::min(leader_level + 5, kU32Max);
  even_xp_split =
      !(lowest <= 49 && (highest > leader_limit || leader_level > std::uint64_t{lowest} + 5));
}

namespace spell_charge {

float regenerated(float charge, double elapsed) {
  if (std::isnan(elapsed) || elapsed < 0) {
    elapsed = 0;
  }
  const float gained = static_cast<float>(elapsed * static_cast<double>(0.008333F));
  return std::clamp(charge + gained, 0.5F, 1.0F);
}

float decayed(float charge) {
  return std::clamp(charge * 0.92F, 0.5F, 1.0F);
}

}  // namespace spell_charge

float jump_velocity(std::int32_t jump_skill, float load, float extent, float jump_scale) {
  const double m = load_modifier(load);
  const double s = jump_skill;
  const double h = static_cast<double>(22.2F) * s / (s + 1300.0) + static_cast<double>(0.05F);
  const double e = std::clamp(extent, 0.0F, 1.0F);
  const double height =
      std::max(h * m * e / static_cast<double>(jump_scale), static_cast<double>(0.35F));
  // The square root is correctly rounded by the hardware, so it needs no library version.
  return static_cast<float>(std::sqrt(height * 19.6));
}

void write_form(std::string& out, const ExperienceHeader& value) {
  primitives::RecordForm(out, "ExperienceHeader")
      .field("total_shown", value.total_shown)
      .field("into_level", value.into_level)
      .field("to_next", value.to_next)
      .field("capped", value.capped)
      .end();
}

void write_form(std::string& out, const Fellow& value) {
  primitives::RecordForm(out, "Fellow")
      .field("name", value.name)
      .field("level", value.level)
      .field("cp_cache", value.cp_cache)
      .field("lum_cache", value.lum_cache)
      .field("share_loot", value.share_loot)
      .field("max_health", value.max_health)
      .field("max_stamina", value.max_stamina)
      .field("max_mana", value.max_mana)
      .field("current_health", value.current_health)
      .field("current_stamina", value.current_stamina)
      .field("current_mana", value.current_mana)
      .end();
}

void write_form(std::string& out, const Fellowship& value) {
  std::vector<std::pair<std::uint32_t, Fellow>> members;
  for (const auto& [id, fellow] : value.members) {
    members.emplace_back(id.value, fellow);
  }
  std::vector<std::pair<std::uint32_t, std::int64_t>> departed;
  for (const auto& [id, time] : value.fellows_departed) {
    departed.emplace_back(id.value, time);
  }
  primitives::RecordForm(out, "Fellowship")
      .field("members", members)
      .field("name", value.name)
      .field("leader", value.leader.value)
      .field("share_xp", value.share_xp)
      .field("even_xp_split", value.even_xp_split)
      .field("open_fellow", value.open_fellow)
      .field("locked", value.locked)
      .field("fellows_departed", departed)
      .end();
}

}  // namespace ostrel::rules
