#include <ostrel/chargen/creation_rules.hpp>
#include <ostrel/chargen/presets.hpp>
#include <ostrel/chargen/state.hpp>
#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/text.hpp>
#include <ostrel/primitives/utf8.hpp>
#include <ostrel/rules/names.hpp>

#include <algorithm>
#include <climits>

namespace ostrel::chargen {

namespace {

constexpr std::size_t kMaxCount = 2147483647;
constexpr std::array<GearKind, 4> kGearOrder{GearKind::Headgear, GearKind::Shirt,
                                             GearKind::Trousers, GearKind::Footwear};

// A list length as the game's signed count: 0 when it would not fit.
std::int32_t length_of(std::size_t n) {
  return n > kMaxCount ? 0 : static_cast<std::int32_t>(n);
}

std::int32_t as_signed(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}

// The game's 32-bit signed product (wrapping), divided by 32768 with truncation.
std::int32_t scaled(std::int64_t n, std::int32_t r) {
  const auto product = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(n)) * static_cast<std::uint32_t>(r));
  return product / 32768;
}

bool zurado(std::uint32_t heritage) {
  return heritage == 12 || heritage == 13;
}

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

const std::vector<assets::GearItem>* gear_list(const assets::SexCg& sex, GearKind kind) {
  switch (kind) {
    case GearKind::Headgear:
      return &sex.headgear;
    case GearKind::Shirt:
      return &sex.shirts;
    case GearKind::Trousers:
      return &sex.pants;
    case GearKind::Footwear:
      return &sex.footwear;
  }
  return nullptr;
}

}  // namespace

// Random generators.

CharGenRng CharGenRng::seeded(std::uint32_t seed, std::uint32_t classic_state) {
  CharGenRng rng;
  rng.ran2 = primitives::Ran2::from_seed(seed);
  rng.classic = classic_state;
  return rng;
}

CharGenRng CharGenRng::from_seed64(std::uint64_t seed) {
  return seeded(static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32));
}

std::int32_t CharGenRng::classic_draw() {
  classic = classic * 214013U + 2531011U;
  return static_cast<std::int32_t>((classic >> 16) & 0x7FFFU);
}

std::int32_t CharGenRng::pick(std::size_t n, std::int32_t cur) {
  if (n == 0) {
    return cur;
  }
  if (n == 1) {
    return 0;
  }
  const auto bounded = static_cast<std::int64_t>(std::min(n, kMaxCount));
  std::int32_t i = 0;
  do {
    i = scaled(bounded, classic_draw());
  } while (i == cur);
  return i;
}

double CharGenRng::shade() {
  return classic_draw() / 32767.0;
}

std::int32_t CharGenRng::roll(std::int32_t lo, std::int32_t hi) {
  return primitives::roll_i32(ran2, lo, hi);
}

// Garments.

CharGenState::Garment CharGenState::garment(GearKind kind) {
  switch (kind) {
    case GearKind::Headgear:
      return {headgear_style,       headgear_color,    headgear_colors,
              headgear_color_count, headgear_swatches, headgear_shade};
    case GearKind::Shirt:
      return {shirt_style,       shirt_color,    shirt_colors,
              shirt_color_count, shirt_swatches, shirt_shade};
    case GearKind::Trousers:
      return {trousers_style,       trousers_color,    trousers_colors,
              trousers_color_count, trousers_swatches, trousers_shade};
    case GearKind::Footwear:
      break;
  }
  return {footwear_style,       footwear_color,    footwear_colors,
          footwear_color_count, footwear_swatches, footwear_shade};
}

std::int32_t CharGenState::style_of(GearKind kind) const {
  return const_cast<CharGenState*>(this)->garment(kind).style;
}
std::int32_t CharGenState::color_of(GearKind kind) const {
  return const_cast<CharGenState*>(this)->garment(kind).color;
}
const std::vector<std::uint32_t>& CharGenState::colors_of(GearKind kind) const {
  return const_cast<CharGenState*>(this)->garment(kind).colors;
}
std::int32_t CharGenState::color_count_of(GearKind kind) const {
  return const_cast<CharGenState*>(this)->garment(kind).count;
}
double CharGenState::shade_of(GearKind kind) const {
  return const_cast<CharGenState*>(this)->garment(kind).shade;
}

// Queries.

const assets::SexCg* CharGenState::sex(const CreationTables& tables) const {
  return tables.sex(heritage, gender);
}

primitives::DataId CharGenState::get_setup_id(const CreationTables& tables) const {
  const assets::SexCg* record = heritage == 0 || gender == 0 ? nullptr : sex(tables);
  if (record == nullptr) {
    return setup;
  }
  if (hair_style >= 0 && static_cast<std::size_t>(hair_style) < record->hair_styles.size()) {
    const primitives::DataId alternate =
        record->hair_styles[static_cast<std::size_t>(hair_style)].alternate_setup;
    if (alternate.value != 0) {
      return alternate;
    }
  }
  return record->setup;
}

bool CharGenState::in_era(const std::optional<std::vector<std::uint32_t>>& era_skills,
                          std::uint32_t skill) {
  return !era_skills ||
         std::find(era_skills->begin(), era_skills->end(), skill) != era_skills->end();
}

std::int32_t CharGenState::attribute(std::uint32_t id) const {
  return id >= 1 && id <= 6 ? attributes[id - 1] : 0;
}

bool CharGenState::preset_changed() const {
  if (!preset_snapshot) {
    return false;
  }
  for (std::size_t i = 0; i < kWireOrder.size(); ++i) {
    if (attribute(kWireOrder[i]) != preset_snapshot->attributes[i]) {
      return true;
    }
  }
  return skill_levels != preset_snapshot->skill_levels;
}

client_contract::CharGenResultData CharGenState::result_for_server(
    const CreationTables& tables) const {
  if (template_ >= 0) {
    return get_char_gen_result();
  }
  // The server wants a profession; the nearest template goes in the copy sent, while the
  // player's own state keeps "custom".
  CharGenState copy = *this;
  copy.fit_template_to_character(tables);
  return copy.get_char_gen_result();
}

client_contract::CharGenResultData CharGenState::get_char_gen_result() const {
  auto color = [&](GearKind kind) -> std::uint32_t {
    const std::int32_t index = color_of(kind);
    const auto& list = colors_of(kind);
    if (index >= 0 && index < color_count_of(kind) &&
        static_cast<std::size_t>(index) < list.size()) {
      return list[static_cast<std::size_t>(index)];
    }
    return 0;
  };
  client_contract::CharGenResultData out;
  out.heritage_group = heritage;
  out.gender = gender;
  out.eyes_strip = eyes_strip;
  out.nose_strip = nose_strip;
  out.mouth_strip = mouth_strip;
  out.hair_color = hair_color;
  out.eye_color = eye_color;
  out.hair_style = hair_style;
  out.headgear_style = headgear_style;
  out.headgear_color = color(GearKind::Headgear);
  out.shirt_style = shirt_style;
  out.shirt_color = color(GearKind::Shirt);
  out.trousers_style = trousers_style;
  out.trousers_color = color(GearKind::Trousers);
  out.footwear_style = footwear_style;
  out.footwear_color = color(GearKind::Footwear);
  out.skin_shade = skin_shade;
  out.hair_shade = hair_shade;
  out.headgear_shade = headgear_shade;
  out.shirt_shade = shirt_shade;
  out.trousers_shade = trousers_shade;
  out.footwear_shade = footwear_shade;
  out.template_num = template_;
  out.strength = attribute(1);
  out.endurance = attribute(2);
  out.coordination = attribute(4);
  out.quickness = attribute(3);
  out.focus = attribute(5);
  out.self_ = attribute(6);
  out.slot = slot;
  out.class_id = 0;
  out.skill_advancement_classes.assign(skill_levels.begin(), skill_levels.end());
  out.name = name;
  out.start_area = static_cast<std::uint32_t>(start_area);
  out.is_admin = is_admin ? 1 : 0;
  out.is_envoy = is_envoy ? 1 : 0;
  return out;
}

// Identity.

void CharGenState::set_heritage_group(const CreationTables& tables, std::uint32_t h) {
  heritage = h;
  if (h != 0) {
    const assets::HeritageGroup* group = tables.group(h);
    if (group == nullptr) {
      return;
    }
    if (group->setup != setup) {
      setup = group->setup;
      setup_changed = true;
    }
    std::int64_t sum = 0;
    for (std::int32_t value : attributes) {
      sum += value;
    }
    attribute_credits = std::max(as_signed(group->attribute_credits), 0);
    attribute_credits_left = saturate(attribute_credits - sum);
    skill_credits = std::max(as_signed(group->skill_credits), 0);
    skill_credits_left = skill_credits;
    apply_template(tables);
    randomize_start_area(tables);
  }
  constrain_all_by_heritage(tables);
  refresh_gear(tables);
}

void CharGenState::set_gender(const CreationTables& tables, std::uint32_t g) {
  gender = g;
  constrain_all_by_gender(tables);
  refresh_gear(tables);
}

bool CharGenState::set_name(std::string_view text) {
  if (!name_length_ok(text)) {
    return false;
  }
  std::u16string units;
  for (std::size_t at = 0; at < text.size();) {
    const primitives::utf8::Decoded decoded = primitives::utf8::decode_at(text, at);
    if (!decoded.code) {
      return false;
    }
    const char32_t code = *decoded.code;
    if (code >= 0x10000) {
      units.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    at += decoded.length;
  }
  const auto narrowed = primitives::ChatConversion{}.to_spstring(units);
  // A lossy conversion comes back escaped; that is not the name the player typed.
  if (!narrowed || narrowed->lossy) {
    return false;
  }
  const std::string bytes(narrowed->bytes.begin(), narrowed->bytes.end());
  name = primitives::cp1252::decode(std::string_view(rules::format_name(bytes)));
  return true;
}

// Attributes.

std::int32_t CharGenState::set_attribute_balanced(std::uint32_t id, std::int32_t value,
                                                  bool balance) {
  if (id < 1 || id > 6) {
    return 0;
  }
  const std::int32_t v = std::clamp(value, attribute_min, attribute_max);
  std::int32_t& current = attributes[id - 1];
  if (v > current) {
    std::int64_t held = 0;
    for (std::uint32_t a = 1; a <= 6; ++a) {
      held += (a == id || attribute_locks[a - 1]) ? attributes[a - 1] : 10;
    }
    if (held == attribute_credits) {
      return current;
    }
  }
  current = v;
  if (balance) {
    balance_attributes(id);
  }
  std::int64_t sum = 0;
  for (std::int32_t a : attributes) {
    sum += a;
  }
  attribute_credits_left = saturate(attribute_credits - sum);
  return attributes[id - 1];
}

void CharGenState::balance_attributes(std::uint32_t changed) {
  std::int64_t sum = 0;
  for (std::int32_t a : attributes) {
    sum += a;
  }
  std::int64_t over = sum - attribute_credits;
  if (over <= 0) {
    return;
  }
  std::size_t position = 0;
  for (std::size_t i = 0; i < kWireOrder.size(); ++i) {
    if (kWireOrder[i] == balance_next) {
      position = i;
    }
  }
  bool done = false;
  while (!done) {
    bool lowered = false;
    for (int visit = 0; visit < 6 && !done; ++visit) {
      const std::uint32_t a = kWireOrder[position];
      std::int32_t& value = attributes[a - 1];
      position = (position + 1) % kWireOrder.size();
      if (a != changed && !attribute_locks[a - 1] && value > 10) {
        --value;
        --over;
        lowered = true;
        if (over == 0) {
          balance_next = kWireOrder[position];
          done = true;
        }
      }
    }
    if (!lowered) {
      break;
    }
  }
  sum = 0;
  for (std::int32_t a : attributes) {
    sum += a;
  }
  attribute_credits_left = saturate(attribute_credits - sum);
}

void CharGenState::apply_default_template(const CreationTables& tables) {
  for (std::uint32_t id : kWireOrder) {
    set_attribute_balanced(id, 50, false);
  }
  reset_skill_levels(tables);
}

// Skills.

void CharGenState::reset_skill_levels(const CreationTables& tables) {
  skill_levels.assign(kSkillSlots, 0);
  for (std::uint32_t skill = 1; skill <= kLastSkill; ++skill) {
    if (in_era(era_skills, skill)) {
      skill_levels[skill] = static_cast<std::uint8_t>(
          default_skill_class(&tables.chargen, &tables.skills, heritage, skill));
    }
  }
  const std::vector<std::uint32_t> classes(skill_levels.begin(), skill_levels.end());
  const std::uint32_t used = skill_credits_used(&tables.chargen, &tables.skills, heritage, classes);
  skill_credits_left = saturate(static_cast<std::int64_t>(skill_credits) - as_signed(used));
}

void CharGenState::set_skill_level(const CreationTables& tables, std::uint32_t skill,
                                   std::uint32_t level) {
  // Classes above specialised do not exist; storing one would send the server nonsense.
  if (skill > kLastSkill || level == kUnusable || level > kSpecialized ||
      default_skill_class(&tables.chargen, &tables.skills, heritage, skill) == kUnusable ||
      !in_era(era_skills, skill)) {
    return;
  }
  const SkillCosts costs = skill_costs(&tables.chargen, &tables.skills, heritage, skill);
  auto cost = [&](std::uint32_t c) -> std::int64_t {
    return c == kTrained ? costs.training : c == kSpecialized ? costs.specializing : 0;
  };
  const std::int64_t left =
      static_cast<std::int64_t>(skill_credits_left) + cost(skill_levels[skill]) - cost(level);
  if (left >= 0 && left <= INT32_MAX) {
    skill_levels[skill] = static_cast<std::uint8_t>(level);
    skill_credits_left = static_cast<std::int32_t>(left);
  }
}

void CharGenState::set_era_skills(const CreationTables& tables,
                                  std::optional<std::vector<std::uint32_t>> list) {
  era_skills = std::move(list);
  if (preset != nullptr) {
    if (!apply_preset(tables, *preset)) {
      drop_preset();
      reset_skill_levels(tables);
    }
    return;
  }
  if (template_ >= 0) {
    apply_template(tables);
  } else {
    reset_skill_levels(tables);
  }
}

// Profession templates.

void CharGenState::apply_template(const CreationTables& tables) {
  attribute_locks = {};
  if (zurado(heritage)) {
    template_ = 0;
  }
  const assets::HeritageGroup* group = tables.group(heritage);
  if (heritage == 0 || gender == 0 || template_ < 0 || group == nullptr ||
      static_cast<std::size_t>(template_) >= group->templates.size()) {
    return;
  }
  const assets::CharGenTemplate& chosen = group->templates[static_cast<std::size_t>(template_)];
  for (std::size_t i = 0; i < kWireOrder.size(); ++i) {
    const std::int32_t value = as_signed(chosen.attributes[i]);
    set_attribute_balanced(kWireOrder[i], value < 0 ? 10 : value, false);
  }
  reset_skill_levels(tables);
  for (std::uint32_t skill : chosen.normal_skills) {
    set_skill_level(tables, skill, kTrained);
  }
  for (std::uint32_t skill : chosen.primary_skills) {
    if (skill > kLastSkill) {
      continue;
    }
    const std::uint8_t current = skill_levels[skill];
    if (current == kUnusable) {
      continue;
    }
    const SkillCosts costs = skill_costs(&tables.chargen, &tables.skills, heritage, skill);
    std::int64_t left = static_cast<std::int64_t>(skill_credits_left) - costs.specializing;
    if (current == kTrained) {
      left += costs.training;
    } else if (current >= kSpecialized) {
      left += costs.specializing;
    }
    if (left >= 0 && left <= INT32_MAX) {
      skill_levels[skill] = kSpecialized;
      skill_credits_left = static_cast<std::int32_t>(left);
    }
  }
}

void CharGenState::fit_template_to_character(const CreationTables& tables) {
  const assets::HeritageGroup* group = tables.group(heritage);
  if (heritage == 0 || gender == 0 || group == nullptr) {
    return;
  }
  auto level = [&](std::uint32_t skill) -> std::uint8_t {
    return skill < skill_levels.size() ? skill_levels[skill] : kUntrained;
  };
  std::int32_t best = -1;
  double best_total = 0.0;
  for (std::size_t t = 0; t < group->templates.size(); ++t) {
    const assets::CharGenTemplate& candidate = group->templates[t];
    double total = 0.0;

    double whole = 0.0;
    double matched = 0.0;
    for (std::size_t i = 0; i < kWireOrder.size(); ++i) {
      const double wanted = std::max(as_signed(candidate.attributes[i]), 0);
      whole += wanted;
      matched += std::min(static_cast<double>(attribute(kWireOrder[i])), wanted);
    }
    total += whole <= 0.0 ? 0.25 : primitives::math::pow(matched / whole, 2.5) / 3.0;

    const auto normal = static_cast<double>(candidate.normal_skills.size());
    if (normal <= 0.0) {
      total += 0.3;
    } else {
      double trained = 0.0;
      for (std::uint32_t skill : candidate.normal_skills) {
        trained += level(skill) >= kTrained ? 1.0 : 0.0;
      }
      total += primitives::math::pow(trained / normal, 3.0) / 3.0;
    }

    const auto primary = static_cast<double>(candidate.primary_skills.size());
    if (primary <= 0.0) {
      total += 0.45;
    } else {
      double points = 0.0;
      for (std::uint32_t skill : candidate.primary_skills) {
        const std::uint8_t c = level(skill);
        points += c == kTrained ? 1.0 : c == kSpecialized ? 2.0 : 0.0;
      }
      total += primitives::math::pow(points / (2.0 * primary), 3.5) / 3.0;
    }

    if (best < 0 || total > best_total) {
      best = static_cast<std::int32_t>(t);
      best_total = total;
    }
  }
  template_ = best >= 0 && best_total >= 0.75 ? best : 0;
}

// Gear.

GearColors CharGenState::gear_colors(const CreationTables& tables, GearKind kind,
                                     std::int32_t style) const {
  GearColors out;
  if (heritage == 0 || gender == 0 || style < 0) {
    return out;
  }
  const assets::SexCg* record = sex(tables);
  if (record == nullptr) {
    return out;
  }
  const std::vector<assets::GearItem>& list = *gear_list(*record, kind);
  if (static_cast<std::size_t>(style) >= list.size()) {
    return out;
  }
  const assets::GearItem& item = list[static_cast<std::size_t>(style)];
  if (!clothing) {
    return out;
  }
  const auto found = clothing->find(item.clothing_table);
  if (found == clothing->end()) {
    return out;
  }
  const assets::ClothingTable& table = found->second;
  const std::uint32_t buckets = std::max<std::uint32_t>(table.palette_template_buckets, 1);
  // The game keeps the templates in a hash table of that many buckets and walks it bucket by
  // bucket, so the offer order is by id modulo the bucket count, then by id.
  std::vector<std::uint32_t> ids;
  ids.reserve(table.palette_templates.size());
  for (const auto& [id, entry] : table.palette_templates) {
    ids.push_back(id);
  }
  std::stable_sort(ids.begin(), ids.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return a % buckets < b % buckets; });
  for (std::uint32_t id : ids) {
    if (std::find(record->clothing_colors.begin(), record->clothing_colors.end(), id) ==
        record->clothing_colors.end()) {
      continue;
    }
    const assets::PaletteTemplate& entry = table.palette_templates.at(id);
    out.colors.push_back(id);
    out.swatches.push_back(
        entry.subpalette_effects.empty() ? 0 : entry.subpalette_effects.front().palette_set.value);
  }
  out.count = length_of(out.colors.size());
  return out;
}

void CharGenState::set_gear_style(const CreationTables& tables, GearKind kind, std::int32_t style) {
  GearColors offered = gear_colors(tables, kind, style);
  Garment g = garment(kind);
  g.colors = std::move(offered.colors);
  g.count = offered.count;
  g.swatches = std::move(offered.swatches);
  if (g.count > 0) {
    if (kind != GearKind::Headgear && classic) {
      g.color = std::min(g.count - 1, g.color);
    } else {
      g.color = std::clamp(g.color, 0, g.count - 1);
    }
  }
  g.style = style;
}

void CharGenState::set_headgear_style(const CreationTables& tables, std::int32_t style) {
  set_gear_style(tables, GearKind::Headgear, style);
}
void CharGenState::set_shirt_style(const CreationTables& tables, std::int32_t style) {
  set_gear_style(tables, GearKind::Shirt, style);
}
void CharGenState::set_trousers_style(const CreationTables& tables, std::int32_t style) {
  set_gear_style(tables, GearKind::Trousers, style);
}
void CharGenState::set_footwear_style(const CreationTables& tables, std::int32_t style) {
  set_gear_style(tables, GearKind::Footwear, style);
}

void CharGenState::refresh_gear(const CreationTables& tables) {
  for (GearKind kind : kGearOrder) {
    set_gear_style(tables, kind, style_of(kind));
  }
}

// Constraints.

void CharGenState::constrain_all_by_gender(const CreationTables& tables) {
  const assets::SexCg* record = sex(tables);
  if (record != nullptr) {
    auto lower = [](std::int32_t& index, std::size_t size) {
      const std::int32_t last = length_of(size) - 1;
      if (index > last) {
        index = last;
      }
    };
    lower(eyes_strip, record->eye_strips.size());
    lower(nose_strip, record->nose_strips.size());
    lower(mouth_strip, record->mouth_strips.size());
    lower(hair_style, record->hair_styles.size());
    lower(eye_color, record->eye_colors.size());
    lower(hair_color, record->hair_colors.size());
    for (GearKind kind : kGearOrder) {
      const std::int32_t last = length_of(gear_list(*record, kind)->size()) - 1;
      if (style_of(kind) > last) {
        set_gear_style(tables, kind, last);
      }
      Garment g = garment(kind);
      if (g.color >= g.count) {
        g.color = g.count - 1;
      }
    }
    return;
  }
  skin_shade = -1.0;
  hair_shade = -1.0;
  eyes_strip = nose_strip = mouth_strip = hair_style = eye_color = hair_color = -1;
  for (GearKind kind : kGearOrder) {
    set_gear_style(tables, kind, -1);
    Garment g = garment(kind);
    g.color = -1;
    g.shade = -1.0;
  }
}

void CharGenState::constrain_all_by_heritage(const CreationTables& tables) {
  const assets::HeritageGroup* group = tables.group(heritage);
  if (group != nullptr) {
    constrain_all_by_gender(tables);
    if (template_ >= 0 && static_cast<std::size_t>(template_) >= group->templates.size()) {
      template_ = -1;
    }
    const std::int32_t group_attribute_credits = std::max(as_signed(group->attribute_credits), 0);
    if (group_attribute_credits < attribute_credits) {
      attribute_credits = group_attribute_credits;
      for (std::uint32_t id : kWireOrder) {
        set_attribute_balanced(id, attribute_credits / 6, false);
      }
    }
    const std::int32_t group_skill_credits = std::max(as_signed(group->skill_credits), 0);
    if (group_skill_credits < skill_credits) {
      skill_credits = group_skill_credits;
    }
    const std::vector<std::uint32_t> classes(skill_levels.begin(), skill_levels.end());
    const std::uint32_t used =
        skill_credits_used(&tables.chargen, &tables.skills, heritage, classes);
    skill_credits_left = saturate(static_cast<std::int64_t>(skill_credits) - as_signed(used));
    if (skill_credits_left < 0) {
      reset_skill_levels(tables);
    }
    return;
  }
  template_ = -1;
  attribute_credits = 0;
  std::int64_t sum = 0;
  for (std::int32_t a : attributes) {
    sum += a;
  }
  attribute_credits_left = saturate(-sum);
  skill_credits = 0;
  skill_credits_left = 0;
  name.clear();
  start_area = -1;
  apply_default_template(tables);
}

// Random choices.

std::uint32_t CharGenState::roll_heritage(const CreationTables& tables, bool include_fourth) {
  const std::uint32_t last = include_fourth ? 4 : 3;
  std::vector<std::uint32_t> candidates;
  for (std::uint32_t h = 1; h <= last; ++h) {
    if (tables.group(h) != nullptr) {
      candidates.push_back(h);
    }
  }
  if (!candidates.empty()) {
    const std::int32_t k = rng.roll(1, static_cast<std::int32_t>(candidates.size()));
    if (k >= 1 && static_cast<std::size_t>(k) <= candidates.size()) {
      return candidates[static_cast<std::size_t>(k - 1)];
    }
    return candidates.front();
  }
  const std::int32_t k = rng.roll(1, static_cast<std::int32_t>(last));
  return k < 0 ? 1 : static_cast<std::uint32_t>(k);
}

void CharGenState::randomize_character(const CreationTables& tables, bool include_fourth) {
  reset(tables);
  set_heritage_group(tables, roll_heritage(tables, include_fourth));
  const std::int32_t g = rng.roll(1, 2);
  gender = g < 0 ? 1 : static_cast<std::uint32_t>(g);
  constrain_all_by_gender(tables);
  refresh_gear(tables);
  randomize_appearance(tables, false);
  randomize_headgear(tables, false);
  randomize_shirt(tables);
  randomize_trousers(tables);
  randomize_footwear(tables);
  randomize_template(tables);
  randomize_start_area(tables);
  heritage_chosen = true;
  gender_chosen = true;
  appearance_chosen = true;
}

void CharGenState::randomize_appearance(const CreationTables& tables, bool seven_styles) {
  const assets::SexCg* record = sex(tables);
  if (record == nullptr) {
    return;
  }
  eyes_strip = rng.pick(record->eye_strips.size(), eyes_strip);
  nose_strip = rng.pick(record->nose_strips.size(), nose_strip);
  mouth_strip = rng.pick(record->mouth_strips.size(), mouth_strip);
  skin_shade = rng.shade();
  hair_shade = rng.shade();
  hair_color = rng.pick(record->hair_colors.size(), hair_color);
  eye_color = rng.pick(record->eye_colors.size(), eye_color);
  if (!record->hair_styles.empty()) {
    if (seven_styles) {
      hair_style = (rng.classic_draw() * 7) >> 15;
    } else {
      hair_style = rng.pick(record->hair_styles.size(), hair_style);
    }
  }
}

namespace {

void randomize_color_and_shade(CharGenRng& rng, CharGenState::Garment g) {
  if (g.count > 1) {
    g.color = rng.pick(static_cast<std::size_t>(g.count), g.color);
  } else if (g.count == 1) {
    g.color = 0;
  }
  g.shade = rng.shade();
}

}  // namespace

void CharGenState::randomize_headgear(const CreationTables& tables, bool classic_rule) {
  const assets::SexCg* record = sex(tables);
  if (record == nullptr) {
    return;
  }
  const std::size_t n = record->headgear.size();
  if (n > 0) {
    // One outcome more than there are hats: the first is a bare head.
    std::int32_t m = 0;
    if (n < kMaxCount) {
      do {
        m = scaled(static_cast<std::int64_t>(n) + 1, rng.classic_draw());
      } while (classic_rule && m == headgear_style + 1);
    }
    set_headgear_style(tables, m - 1);
  }
  randomize_color_and_shade(rng, garment(GearKind::Headgear));
}

namespace {

void randomize_garment(CharGenState& state, const CreationTables& tables, GearKind kind,
                       const std::vector<assets::GearItem>& list) {
  if (list.size() == 1) {
    state.set_gear_style(tables, kind, 0);
  } else if (list.size() > 1) {
    state.set_gear_style(tables, kind, state.rng.pick(list.size(), state.style_of(kind)));
  }
  randomize_color_and_shade(state.rng, state.garment(kind));
}

}  // namespace

void CharGenState::randomize_shirt(const CreationTables& tables) {
  if (const assets::SexCg* record = sex(tables)) {
    randomize_garment(*this, tables, GearKind::Shirt, record->shirts);
  }
}

void CharGenState::randomize_trousers(const CreationTables& tables) {
  if (const assets::SexCg* record = sex(tables)) {
    randomize_garment(*this, tables, GearKind::Trousers, record->pants);
  }
}

void CharGenState::randomize_footwear(const CreationTables& tables) {
  if (const assets::SexCg* record = sex(tables)) {
    randomize_garment(*this, tables, GearKind::Footwear, record->footwear);
  }
}

void CharGenState::randomize_template(const CreationTables& tables) {
  drop_preset();
  const assets::HeritageGroup* group = tables.group(heritage);
  if (heritage == 0 || gender == 0 || group == nullptr) {
    return;
  }
  if (zurado(heritage)) {
    template_ = 1;
    apply_template(tables);
    return;
  }
  const std::size_t n = group->templates.size();
  if (n <= 1) {
    return;
  }
  if (n == 2) {
    template_ = 1;
  } else {
    // Template 0 is the heritage's "custom" entry and is never drawn.
    const auto bounded = static_cast<std::int64_t>(std::min(n, kMaxCount)) - 1;
    std::int32_t e = 0;
    do {
      e = scaled(bounded, rng.classic_draw());
    } while (e + 1 == template_);
    template_ = e + 1;
  }
  apply_template(tables);
}

void CharGenState::randomize_start_area(const CreationTables& tables) {
  const assets::HeritageGroup* group = tables.group(heritage);
  if (heritage == 0 || group == nullptr || group->primary_start_areas.empty() ||
      group->primary_start_areas.size() > kMaxCount) {
    return;
  }
  const std::size_t count = group->primary_start_areas.size();
  std::int32_t index = 0;
  if (count > 1) {
    index = scaled(static_cast<std::int64_t>(count), rng.classic_draw());
  }
  if (index < 0 || static_cast<std::size_t>(index) >= count) {
    start_area = -1;
    return;
  }
  const std::uint32_t entry = group->primary_start_areas[static_cast<std::size_t>(index)];
  start_area = entry < tables.chargen.starter_areas.size() ? static_cast<std::int32_t>(entry) : -1;
}

void CharGenState::randomize_skills_in_range(const CreationTables& tables, std::uint32_t range) {
  if (heritage == 0 || gender == 0 || sex(tables) == nullptr) {
    return;
  }
  reset_skill_levels(tables);
  const auto bounded = static_cast<std::int64_t>(std::min<std::size_t>(range, kMaxCount));
  for (int i = 0; i < 100; ++i) {
    const std::int32_t s = scaled(bounded, rng.classic_draw());
    if (s >= 0 && s < static_cast<std::int32_t>(kSkillSlots)) {
      const auto skill = static_cast<std::uint32_t>(s);
      if (skill_levels[skill] == kUntrained && i % 2 == 1) {
        set_skill_level(tables, skill, kTrained);
      } else if (skill_levels[skill] == kTrained) {
        set_skill_level(tables, skill, kSpecialized);
      }
    }
    if (skill_credits_left == 0) {
      break;
    }
  }
  if (skill_credits_left <= 0) {
    return;
  }
  for (std::uint32_t skill = 0; skill < kSkillSlots && skill_credits_left > 0; ++skill) {
    const SkillCosts costs = skill_costs(&tables.chargen, &tables.skills, heritage, skill);
    if (skill_levels[skill] == kUntrained) {
      if (costs.training <= skill_credits_left) {
        set_skill_level(tables, skill, kTrained);
      }
    } else if (skill_levels[skill] == kTrained) {
      if (static_cast<std::int64_t>(skill_credits_left) + costs.training - costs.specializing >=
          0) {
        set_skill_level(tables, skill, kSpecialized);
      }
    }
  }
}

// Reset.

void CharGenState::reset(const CreationTables& tables) {
  attribute_locks = {};
  heritage = 0;
  constrain_all_by_heritage(tables);
  refresh_gear(tables);
  gender = 0;
  constrain_all_by_gender(tables);
  refresh_gear(tables);
  skin_shade = -1.0;
  hair_shade = -1.0;
  eyes_strip = nose_strip = mouth_strip = hair_color = eye_color = hair_style = -1;
  for (GearKind kind : kGearOrder) {
    set_gear_style(tables, kind, -1);
    Garment g = garment(kind);
    g.color = -1;
    g.shade = -1.0;
  }
  template_ = -1;
  drop_preset();
  attribute_credits = 0;
  attribute_credits_left = 0;
  attribute_min = 10;
  attribute_max = 100;
  skill_credits = 0;
  skill_credits_left = 0;
  name.clear();
  start_area = -1;
  is_admin = false;
  is_envoy = false;
  heritage_chosen = false;
  gender_chosen = false;
  appearance_chosen = false;
  apply_default_template(tables);
  setup = kDefaultSetup;
}

void CharGenState::drop_preset() {
  preset = nullptr;
  preset_snapshot.reset();
}

void CharGenState::reapply_preset(const CreationTables& tables) {
  if (preset != nullptr && !apply_preset(tables, *preset)) {
    drop_preset();
  }
}

}  // namespace ostrel::chargen
