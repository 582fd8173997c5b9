#include <ostrel/client-model/character/spell_casting.hpp>

#include <ostrel/primitives/cp1252.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

using primitives::RecordForm;

rules::SpellFormula raw_formula(const assets::SpellBase& spell) {
  rules::SpellFormula formula{};
  for (std::size_t i = 0; i < formula.size(); ++i) {
    const std::uint32_t stored = spell.raw_comps[i];
    formula[i] = stored == 0 ? 0 : stored - spell.comp_key;
  }
  return formula;
}

std::uint32_t account_name_hash(std::string_view account) {
  const auto bytes = primitives::cp1252::encode(account);
  if (!bytes) {
    return 0;
  }
  // Signed 64-bit arithmetic done in unsigned form so that it wraps instead of overflowing.
  std::uint64_t h = 0;
  for (std::uint8_t byte : *bytes) {
    const auto signed_byte = static_cast<std::int64_t>(static_cast<std::int8_t>(byte));
    const std::uint64_t t = h * 16 + static_cast<std::uint64_t>(signed_byte);
    if ((t & 0xF0000000ULL) != 0) {
      h = (t & 0x0FFFFFFFULL) ^ ((t & 0xF0000000ULL) >> 24);
    } else {
      h = t;
    }
  }
  return static_cast<std::uint32_t>(h);
}

void randomize_for_name(rules::SpellFormula& c, std::string_view account,
                        std::uint32_t formula_version) {
  const std::uint32_t hash = account_name_hash(account);
  const auto spread = [](std::uint32_t v) { return v % 12 + 63; };
  switch (formula_version) {
    case 1: {
      const std::uint32_t n = rules::num_spell_components(c);
      if (n < 6) {
        return;
      }
      std::uint32_t x = 0;
      std::uint32_t y = 0;
      std::uint32_t z = 0;
      if (n == 6) {
        x = c[3];
        y = c[4];
        z = c[5];
      } else if (n == 7) {
        x = c[4];
        y = c[5];
        z = c[6];
      } else {
        x = c[4];
        y = c[5];
        z = c[7];
      }
      const std::uint32_t a = c[2] + c[0] != 0 ? c[0] : 1;
      c[1] = spread(x + 2 * c[2] + y + z + a);
      if (n == 6) {
        return;
      }
      const std::uint32_t b = x + y + a != 0 ? a : 1;
      const std::uint32_t q_div = b + x + y;
      const std::uint32_t q = q_div == 0 ? 0 : (hash % 1299827) / q_div;
      c[3] = spread(q * (z + c[2] + 2 * (x + y) + b));
      if (n == 7) {
        return;
      }
      const std::uint32_t d = z + b != 0 ? b : 1;
      const std::uint32_t r_div = d + z;
      const std::uint32_t r = r_div == 0 ? 0 : (hash % 1299827) / r_div;
      c[6] = spread(r * (x + y + c[2] + 2 * z + d));
      return;
    }
    case 2: {
      c[3] = spread(c[1] + c[2] + c[7] + 3 * c[0] + 2 * c[4] * c[5]);
      const std::uint32_t s = c[1] * c[7] + 2 * c[4];
      const std::uint32_t q = s == 0 ? 0 : (hash % 1299827) / s;
      c[6] = spread(q * (3 * c[0] * c[2] + c[4] + c[7] + 2 * c[5]));
      return;
    }
    case 3: {
      const std::uint32_t g0 = (c[0] + hash % 1299827) % 12;
      const std::uint32_t g1 = (c[1] + hash % 306941) % 12;
      const std::uint32_t g2 = (c[2] + hash % 617087) % 12;
      const std::uint32_t g3 = (c[4] + hash % 1051139) % 12;
      const std::uint32_t l = (c[5] + hash % 963311) % 12;
      const std::uint32_t h = (c[7] + hash % 1187453) % 12;
      const std::uint32_t a = g0 + g1 + g2 + g3;
      const std::uint32_t o = g0 * g1;
      const std::uint32_t r = l * g2;
      c[3] = spread(a + o + l + r + h + h * g3);
      c[6] = spread(a + (hash % 413753) % 12 + l + 5 * o + 11 * r + h + h * g3 * (r * o + 7));
      return;
    }
    default:
      return;
  }
}

const assets::SpellBase* MagicState::spell(std::uint32_t spell_id) const {
  if (!spell_table) {
    return nullptr;
  }
  const auto it = spell_table->spells.find(spell_id);
  return it == spell_table->spells.end() ? nullptr : &it->second;
}

bool MagicState::still_casting(primitives::ServerTime now) {
  if (casting) {
    if (!cast_seen) {
      cast_seen = now.value;
    }
    if (now.value - *cast_seen > kCastGiveUpSeconds) {
      casting = false;
      casts_unanswered = 0;
    } else {
      return true;
    }
  }
  cast_seen.reset();
  return false;
}

void write_form(std::string& out, const PendingResearch& research) {
  RecordForm(out, "PendingResearch")
      .field("components", research.components)
      .field("expected_spell", research.expected_spell)
      .field("updated", research.updated)
      .end();
}

}  // namespace ostrel::client_model
