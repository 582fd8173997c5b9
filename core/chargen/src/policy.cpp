// The operations behind the creation screen's controls. The classic behaviour reproduces the
// first client's pages, whose draws from the classic generator come in a fixed order; a
// change of order changes every character a seed gives, so the sequences below are kept
// exactly, including the draws whose values are thrown away.

#include <ostrel/chargen/state.hpp>

#include <algorithm>

namespace ostrel::chargen {

namespace {

std::int32_t position_of(const std::vector<std::uint32_t>& list, std::uint32_t value) {
  const auto found = std::find(list.begin(), list.end(), value);
  return found == list.end() ? -1 : static_cast<std::int32_t>(found - list.begin());
}

std::int64_t attribute_sum(const std::array<std::int32_t, 6>& attributes) {
  std::int64_t sum = 0;
  for (std::int32_t a : attributes) {
    sum += a;
  }
  return sum;
}

std::int32_t saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

CharGenState CharGenState::with_policy(bool classic_policy) {
  CharGenState state;
  state.classic = classic_policy;
  return state;
}

void CharGenState::template_draw(const CreationTables& tables) {
  const assets::HeritageGroup* group = tables.group(heritage);
  if (classic && sex(tables) != nullptr && group != nullptr && template_ >= 0 &&
      static_cast<std::size_t>(template_) < group->templates.size()) {
    rng.classic_draw();
  }
}

void CharGenState::four_bit_reroll(const CreationTables& tables) {
  if (sex(tables) == nullptr) {
    return;
  }
  std::uint8_t value = 0;
  do {
    rng.classic_draw();
    value = static_cast<std::uint8_t>((rng.classic >> 27) & 15U);
  } while (value == classic_draw);
  classic_draw = value;
}

void CharGenState::begin_creation(const CreationTables& tables, bool full, bool include_fourth) {
  clothing = tables.clothing;
  if (!classic) {
    randomize_character(tables, include_fourth);
    return;
  }
  reset(tables);
  classic_draw = 7;
  if (full) {
    classic_random_heritage(tables);
    classic_random_gender(tables);
    randomize_appearance(tables, false);
    randomize_headgear(tables, false);
    randomize_shirt(tables);
    randomize_trousers(tables);
    randomize_footwear(tables);
    policy_random_template(tables);
    template_draw(tables);
    apply_template(tables);
    name.clear();
    randomize_start_area(tables);
    four_bit_reroll(tables);
    heritage_chosen = true;
    gender_chosen = true;
    appearance_chosen = true;
    return;
  }
  classic_random_heritage(tables);
  classic_random_gender(tables);
  randomize_appearance(tables, false);
  four_bit_reroll(tables);
  policy_random_template(tables);
  name.clear();
  randomize_start_area(tables);
}

bool CharGenState::choose_heritage(const CreationTables& tables, std::uint32_t h) {
  if (tables.group(h) == nullptr) {
    return false;
  }
  if (classic) {
    classic_heritage(tables, h);
  } else {
    set_heritage_group(tables, h);
  }
  reapply_preset(tables);
  return true;
}

bool CharGenState::choose_gender(const CreationTables& tables, std::uint32_t g) {
  if (tables.sex(heritage, g) == nullptr) {
    return false;
  }
  if (classic) {
    classic_gender(tables, g);
  } else {
    gender = g;
    constrain_all_by_gender(tables);
    refresh_gear(tables);
  }
  return true;
}

bool CharGenState::choose_template(const CreationTables& tables, std::int32_t index) {
  if (index == -1) {
    if (!classic) {
      template_ = -1;
      drop_preset();
      return true;
    }
    index = 0;
  }
  const assets::HeritageGroup* group = tables.group(heritage);
  if (index < -1 || group == nullptr ||
      static_cast<std::size_t>(index) >= group->templates.size()) {
    return false;
  }
  template_ = index;
  drop_preset();
  template_draw(tables);
  apply_template(tables);
  return true;
}

void CharGenState::randomize_page(const CreationTables& tables, std::uint8_t page,
                                  bool include_fourth) {
  switch (page) {
    case 0:
      if (classic) {
        classic_random_heritage(tables);
      } else {
        set_heritage_group(tables, roll_heritage(tables, include_fourth));
      }
      reapply_preset(tables);
      return;
    case 1:
      classic_random_gender(tables);
      return;
    case 2:
      policy_random_template(tables);
      if (classic) {
        template_draw(tables);
        apply_template(tables);
      }
      return;
    case 3:
      randomize_appearance(tables, false);
      return;
    case 4:
      randomize_headgear(tables, classic);
      randomize_shirt(tables);
      randomize_trousers(tables);
      randomize_footwear(tables);
      return;
    case 5:
      randomize_attributes();
      return;
    case 6: {
      std::uint32_t range = kSkillSlots;
      if (classic) {
        range = tables.skills.skills.empty() ? 0 : tables.skills.skills.rbegin()->first + 1;
      }
      randomize_skills_in_range(tables, range);
      return;
    }
    default:
      randomize_start_area(tables);
      return;
  }
}

void CharGenState::prepare_summary(const CreationTables& tables) {
  if (!classic) {
    return;
  }
  if (heritage == 0) {
    classic_random_heritage(tables);
  }
  heritage_chosen = true;
  if (gender == 0) {
    classic_random_gender(tables);
  }
  gender_chosen = true;
  if (eyes_strip == -1) {
    randomize_appearance(tables, false);
  }
  appearance_chosen = true;
  if (shirt_style == -1) {
    randomize_headgear(tables, classic);
    randomize_shirt(tables);
    randomize_trousers(tables);
    randomize_footwear(tables);
  }
}

void CharGenState::prepare_clothing(const CreationTables& tables) {
  if (shirt_style == -1) {
    randomize_headgear(tables, classic);
    randomize_shirt(tables);
    randomize_trousers(tables);
    randomize_footwear(tables);
  }
}

void CharGenState::classic_gender(const CreationTables& tables, std::uint32_t g) {
  gender = g;
  const assets::HeritageGroup* group = tables.group(heritage);
  if (group != nullptr && sex(tables) != nullptr) {
    attribute_credits = std::max(static_cast<std::int32_t>(group->attribute_credits), 0);
    attribute_credits_left = saturate(attribute_credits - attribute_sum(attributes));
    skill_credits = std::max(static_cast<std::int32_t>(group->skill_credits), 0);
    skill_credits_left = skill_credits;
    template_draw(tables);
    apply_template(tables);
    name.clear();
    four_bit_reroll(tables);
    constrain_all_by_heritage(tables);
  } else {
    template_ = -1;
    attribute_credits = 0;
    attribute_credits_left = saturate(-attribute_sum(attributes));
    skill_credits = 0;
    skill_credits_left = 0;
    name.clear();
    start_area = -1;
    apply_default_template(tables);
  }
  gender = g;
  constrain_all_by_gender(tables);
  refresh_gear(tables);
}

void CharGenState::classic_heritage(const CreationTables& tables, std::uint32_t h) {
  const assets::HeritageGroup* next = tables.group(h);
  // Inconsistent data can name a heritage the table does not hold; such a choice is ignored.
  if (next == nullptr) {
    return;
  }
  const assets::HeritageGroup* previous = tables.group(heritage);
  const std::int32_t i = previous == nullptr ? -1 : position_of(previous->sex_order, gender);
  heritage = h;
  if (next->setup != setup) {
    setup = next->setup;
    setup_changed = true;
  }
  const std::vector<std::uint32_t>& order = next->sex_order;
  if (i >= 0) {
    const auto at = static_cast<std::size_t>(i);
    gender = at < order.size() ? order[at] : 0;
    template_draw(tables);
    apply_template(tables);
    name.clear();
    randomize_start_area(tables);
    four_bit_reroll(tables);
    classic_gender(tables, order.empty() ? 0 : order[std::min(at, order.size() - 1)]);
    return;
  }
  gender = 0;
  template_draw(tables);
  apply_template(tables);
  name.clear();
  randomize_start_area(tables);
  four_bit_reroll(tables);
  classic_gender(tables, 0);
}

void CharGenState::classic_random_heritage(const CreationTables& tables) {
  std::vector<std::uint32_t> first_three;
  std::vector<std::uint32_t> all;
  for (std::uint32_t h : tables.chargen.heritage_order) {
    if (tables.group(h) == nullptr) {
      continue;
    }
    all.push_back(h);
    if (h >= 1 && h <= 3) {
      first_three.push_back(h);
    }
  }
  const std::vector<std::uint32_t>& candidates = first_three.empty() ? all : first_three;
  if (candidates.empty()) {
    return;
  }
  const std::int32_t k = rng.pick(candidates.size(), position_of(candidates, heritage));
  if (k < 0 || static_cast<std::size_t>(k) >= candidates.size()) {
    return;
  }
  classic_heritage(tables, candidates[static_cast<std::size_t>(k)]);
}

void CharGenState::classic_random_gender(const CreationTables& tables) {
  const assets::HeritageGroup* group = tables.group(heritage);
  if (group == nullptr || group->sex_order.empty()) {
    return;
  }
  const std::vector<std::uint32_t>& order = group->sex_order;
  const std::int32_t k = rng.pick(order.size(), position_of(order, gender));
  if (k < 0 || static_cast<std::size_t>(k) >= order.size()) {
    return;
  }
  const std::uint32_t chosen = order[static_cast<std::size_t>(k)];
  if (classic) {
    classic_gender(tables, chosen);
  } else {
    gender = chosen;
    constrain_all_by_gender(tables);
    refresh_gear(tables);
  }
}

void CharGenState::policy_random_template(const CreationTables& tables) {
  if (!classic) {
    randomize_template(tables);
    return;
  }
  const assets::HeritageGroup* group = tables.group(heritage);
  if (group == nullptr || sex(tables) == nullptr) {
    return;
  }
  if (heritage == 12 || heritage == 13) {
    template_ = 0;
    if (!group->templates.empty()) {
      rng.classic_draw();
    }
    apply_template(tables);
    return;
  }
  const std::size_t n = group->templates.size();
  if (n < 2) {
    return;
  }
  const std::int32_t t = static_cast<std::int32_t>(std::min<std::size_t>(n - 1, 2147483647));
  std::int32_t choice = 1;
  if (t > 1) {
    std::int32_t i = 0;
    do {
      const auto product = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(rng.classic_draw()));
      i = product / 32768;
    } while (i + 1 == template_);
    choice = i + 1;
  }
  template_ = choice;
  template_draw(tables);
  apply_template(tables);
}

void CharGenState::randomize_attributes() {
  std::vector<std::uint32_t> pool(kWireOrder.begin(), kWireOrder.end());
  std::array<std::pair<std::uint32_t, std::int32_t>, 6> dealt{};
  std::size_t next = 0;
  auto take = [&]() {
    const auto at = static_cast<std::size_t>(
        (static_cast<std::int64_t>(rng.classic_draw()) * static_cast<std::int64_t>(pool.size())) >>
        15);
    const std::uint32_t id = pool[at];
    pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    return id;
  };
  // Three pairs around 25, 55 and 85, each pair adding up to twice its base: 330 in all.
  for (std::int32_t base : {25, 55, 85}) {
    const std::int32_t d = (rng.classic_draw() * 15) >> 15;
    const std::uint32_t x = take();
    const std::uint32_t y = take();
    dealt[next++] = {x, base + d};
    dealt[next++] = {y, base - d};
  }
  for (const auto& [id, value] : dealt) {
    if (!attribute_locks[id - 1]) {
      set_attribute_balanced(id, attribute_min, false);
    }
  }
  for (const auto& [id, value] : dealt) {
    if (!attribute_locks[id - 1]) {
      set_attribute_balanced(id, value, true);
    }
  }
}

}  // namespace ostrel::chargen
