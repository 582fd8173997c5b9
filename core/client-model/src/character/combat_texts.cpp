#include <ostrel/client-model/character/combat_texts.hpp>

#include <array>
#include <bit>
#include <utility>

#include <fmt/format.h>

namespace ostrel::client_model {
namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 9> kDamageNames{{
    {0x1, "Slashing"},
    {0x2, "Piercing"},
    {0x4, "Bludgeoning"},
    {0x8, "Cold"},
    {0x10, "Fire"},
    {0x20, "Acid"},
    {0x40, "Electrical"},
    {0x400, "Nether"},
    {0x10000000, "Prismatic"},
}};

struct VerbPair {
  std::string_view second_person;
  std::string_view third_person;
};

// By the bit number of the damage type, then by severity column.
constexpr std::array<std::array<VerbPair, 4>, 11> kHitVerbs{{
    {{{"scratch", "scratches"}, {"cut", "cuts"}, {"slash", "slashes"}, {"mangle", "mangles"}}},
    {{{"nick", "nicks"}, {"stab", "stabs"}, {"impale", "impales"}, {"gore", "gores"}}},
    {{{"graze", "grazes"}, {"bash", "bashes"}, {"smash", "smashes"}, {"crush", "crushes"}}},
    {{{"numb", "numbs"}, {"chill", "chills"}, {"frost", "frosts"}, {"freeze", "freezes"}}},
    {{{"singe", "singes"},
      {"scorch", "scorches"},
      {"burn", "burns"},
      {"incinerate", "incinerates"}}},
    {{{"blister", "blisters"},
      {"sear", "sears"},
      {"corrode", "corrodes"},
      {"dissolve", "dissolves"}}},
    {{{"spark", "sparks"}, {"shock", "shocks"}, {"jolt", "jolts"}, {"blast", "blasts"}}},
    {{{"drain", "drains"},
      {"exhaust", "exhausts"},
      {"siphon", "siphons"},
      {"deplete", "depletes"}}},
    {{{"hit", "hits"}, {"hit", "hits"}, {"hit", "hits"}, {"hit", "hits"}}},
    {{{"hit", "hits"}, {"hit", "hits"}, {"hit", "hits"}, {"hit", "hits"}}},
    {{{"scar", "scars"}, {"twist", "twists"}, {"wither", "withers"}, {"eradicate", "eradicates"}}},
}};

constexpr std::array<std::string_view, 29> kBodyParts{
    "UNDEFINED", "HEAD",           "CHEST",          "ABDOMEN",
    "UPPER_ARM", "LOWER_ARM",      "HAND",           "UPPER_LEG",
    "LOWER_LEG", "FOOT",           "HORN",           "FRONT_LEG",
    "Unknown",   "FRONT_FOOT",     "REAR_LEG",       "Unknown",
    "REAR_FOOT", "TORSO",          "TAIL",           "ARM",
    "LEG",       "CLAW",           "WINGS",          "BREATH",
    "TENTACLE",  "UPPER_TENTACLE", "LOWER_TENTACLE", "CLOAK",
    "NUM"};

constexpr std::uint32_t kConditionCritProtection = 0x1;
constexpr std::uint32_t kConditionRecklessness = 0x2;
constexpr std::uint32_t kConditionSneakAttack = 0x4;
constexpr std::uint32_t kConditionOverpower = 0x8;

// How one side of a hit words the critical hit and recklessness marks; overpower and sneak
// attack read the same to both.
struct HitMarkWords {
  std::string_view critical;
  std::string_view reckless;
};

// The marks that open a hit line: the critical hit, then overpower, sneak attack and
// recklessness, each followed by its own spacing.
std::string hit_marks(bool critical, std::uint32_t attack_conditions, HitMarkWords words) {
  std::string out;
  if (critical) {
    out += words.critical;
  }
  if ((attack_conditions & kConditionOverpower) != 0) {
    out += "Overpower! ";
  }
  if ((attack_conditions & kConditionSneakAttack) != 0) {
    out += "Sneak Attack! ";
  }
  if ((attack_conditions & kConditionRecklessness) != 0) {
    out += words.reckless;
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

std::size_t severity_column(double percent) {
  if (percent <= 0.1) {
    return 0;
  }
  if (percent <= 0.25) {
    return 1;
  }
  if (percent <= 0.5) {
    return 2;
  }
  return 3;
}

std::string_view hit_verb(std::uint32_t damage_type, double percent, bool third_person) {
  const std::string_view fallback = third_person ? "hits" : "hit";
  if (percent < 0.0 || !std::has_single_bit(damage_type)) {
    return fallback;
  }
  const auto bit = static_cast<std::size_t>(std::countr_zero(damage_type));
  if (bit >= kHitVerbs.size()) {
    return fallback;
  }
  const VerbPair& pair = kHitVerbs[bit][severity_column(percent)];
  return third_person ? pair.third_person : pair.second_person;
}

std::string_view plural_piece(std::uint32_t damage) {
  return damage == 1 ? "" : "s";
}

}  // namespace

std::string damage_type_to_string(std::uint32_t mask) {
  std::string out;
  for (const auto& [bit, name] : kDamageNames) {
    if ((mask & bit) == 0) {
      continue;
    }
    if (!out.empty()) {
      out += '/';
    }
    out += name;
  }
  return out;
}

std::string notification_damage_word(std::uint32_t mask) {
  const std::string names = damage_type_to_string(mask);
  if (names.empty() || names.size() >= 64) {
    return {};
  }
  return ascii_lower(names) + " ";
}

std::string body_part_to_string(std::int32_t part) {
  if (part < -1 || part > 27) {
    return "unknown";
  }
  std::string out = ascii_lower(kBodyParts[static_cast<std::size_t>(part + 1)]);
  for (char& c : out) {
    if (c == '_') {
      c = ' ';
    }
  }
  return out;
}

std::string evasion_attacker_line(std::string_view defender_name) {
  return fmt::format("{} evaded your attack.\n", defender_name);
}

std::string evasion_defender_line(std::string_view attacker_name) {
  return fmt::format("You evaded {}!\n", attacker_name);
}

std::string attacker_notification_line(std::string_view defender_name, std::uint32_t damage_type,
                                       std::uint32_t damage, bool critical,
                                       std::uint32_t attack_conditions, double percent) {
  // The attacker's critical mark is followed by two spaces.
  std::string out = hit_marks(critical, attack_conditions, {"Critical hit!  ", "Recklessness! "});
  out += fmt::format("You {} {} for {} point{} of {}damage!", hit_verb(damage_type, percent, false),
                     defender_name, damage, plural_piece(damage),
                     notification_damage_word(damage_type));
  if ((attack_conditions & kConditionCritProtection) != 0) {
    out +=
        " Your target's Critical Protection augmentation allows them to avoid your critical "
        "hit!";
  }
  out += '\n';
  return out;
}

std::string defender_notification_line(std::string_view attacker_name, std::uint32_t damage_type,
                                       std::uint32_t damage, std::int32_t body_part, bool critical,
                                       std::uint32_t attack_conditions, double percent) {
  std::string out = hit_marks(critical, attack_conditions, {"Critical hit! ", "Reckless! "});
  const std::string part = body_part_to_string(body_part);
  const std::string place = part.empty() ? std::string(" you") : " your " + part;
  out += fmt::format("{} {}{} for {} point{} of {}damage!", attacker_name,
                     hit_verb(damage_type, percent, true), place, damage, plural_piece(damage),
                     notification_damage_word(damage_type));
  if ((attack_conditions & kConditionCritProtection) != 0) {
    out += " Your Critical Protection augmentation allows you to avoid a critical hit!";
  }
  out += '\n';
  return out;
}

}  // namespace ostrel::client_model
