#pragma once

// The small advancement formulas of the served game: the experience bar, item levels, the
// vitae experience pool, allegiance titles and the oath cost, fellowship experience shares,
// the spell charge and the take-off speed of a jump.

#include <ostrel/assets/experience_table.hpp>
#include <ostrel/primitives/ids.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::rules {

using primitives::ObjectId;

struct ExperienceHeader {
  std::uint64_t total_shown = 0;
  std::uint64_t into_level = 0;
  std::uint64_t to_next = 0;
  bool capped = false;

  friend bool operator==(const ExperienceHeader&, const ExperienceHeader&) = default;
};

// Whether the world lets experience run past the 32-bit limit and level 126.
enum class XpCap : std::uint8_t { Capped, Uncapped };

ExperienceHeader experience_header(const assets::XpTable& table, std::uint64_t total,
                                   std::int32_t level, XpCap cap);

// Styles: 1 linear, 2 doubling, 3 rising by the base each level.
std::uint64_t item_level_to_total_xp(std::int32_t item_level, std::uint64_t base_xp,
                                     std::int32_t max_level, std::uint32_t style);
std::int32_t item_total_xp_to_level(std::uint64_t total_xp, std::uint64_t base_xp,
                                    std::int32_t max_level, std::uint32_t style);

enum class VitaeCurveShape : std::uint8_t { Current, Classic };

// The experience that lifts the vitae penalty; 0x80000000 where it does not fit.
std::int32_t vitae_cp_pool_threshold_in(VitaeCurveShape curve, double vitae, double level);

std::uint32_t swear_xp_cost_after_breaks(std::uint64_t experience, std::uint32_t breaks);

// Sex 1 male, 2 female; none outside ranks 1 to 10 and heritages 1 to 11.
std::optional<std::string_view> get_title(std::uint32_t rank, std::uint32_t heritage,
                                          std::uint8_t sex);

struct Fellow {
  std::string name;
  std::uint32_t level = 0;
  std::uint32_t cp_cache = 0;
  std::uint32_t lum_cache = 0;
  std::int32_t share_loot = 0;
  std::uint32_t max_health = 0;
  std::uint32_t max_stamina = 0;
  std::uint32_t max_mana = 0;
  std::uint32_t current_health = 0;
  std::uint32_t current_stamina = 0;
  std::uint32_t current_mana = 0;

  friend bool operator==(const Fellow&, const Fellow&) = default;
};

// The experience a fellow of this level weighs in the split; 0 past the table.
std::uint64_t get_experience_proportion(const assets::XpTable& table, std::uint32_t level);

struct Fellowship {
  std::map<ObjectId, Fellow> members;
  std::string name;
  ObjectId leader;
  bool share_xp = false;
  bool even_xp_split = false;
  bool open_fellow = false;
  bool locked = false;
  std::map<ObjectId, std::int64_t> fellows_departed;

  // A locked fellowship remembers when the fellow left.
  std::optional<Fellow> remove_fellow(ObjectId id, std::int64_t time);
  bool is_fellow(ObjectId id) const;
  std::uint64_t experience_proportion_sum(const assets::XpTable& table) const;
  void recalculate_even_xp_splitting();

  friend bool operator==(const Fellowship&, const Fellowship&) = default;
};

namespace spell_charge {
// The charge after `elapsed` seconds of rest, within 0.5 to 1.0.
float regenerated(float charge, double elapsed);
// The charge after one cast, within 0.5 to 1.0.
float decayed(float charge);
}  // namespace spell_charge

float jump_velocity(std::int32_t jump_skill, float load, float extent, float jump_scale);

void write_form(std::string& out, const ExperienceHeader& value);
void write_form(std::string& out, const Fellow& value);
void write_form(std::string& out, const Fellowship& value);

}  // namespace ostrel::rules
