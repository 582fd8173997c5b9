#pragma once

// Random character names for each heritage, and the checks a typed or drawn name must pass.

#include <ostrel/primitives/era.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ostrel::chargen {

// The name generator's random source: a SplitMix64 sequence. Every pick consumes exactly one
// draw, so a seed fixes the whole sequence of names.
class NameRng {
 public:
  explicit NameRng(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next();
  // One of n choices: the high 64 bits of draw * n (no rejection, so the bias is the source's).
  std::size_t pick(std::size_t n);
  // True with `percent` chances in 100.
  bool chance(unsigned percent);

  std::uint64_t state() const { return state_; }

 private:
  std::uint64_t state_;
};

// Heritage numbers the generator knows (1 to 13).
enum class Heritage : int {
  Aluvian = 1,
  Gharundim = 2,
  Sho = 3,
  Viamontian = 4,
  Shadowbound = 5,
  Gearknight = 6,
  Tumerok = 7,
  Lugian = 8,
  Empyrean = 9,
  Penumbraen = 10,
  Undead = 11,
  Zurado = 12,
  ZuradoAcid = 13,
};

// Building blocks.
// A pick from `first` followed by a pick from `second`, drawn again (both) while the two
// pieces are equal ignoring ASCII case.
std::string two(std::span<const std::string_view> first, std::span<const std::string_view> second,
                NameRng& rng);
// The first character in upper case when it is a to z.
std::string capital(std::string_view syllable);

std::string sho_first(bool male, NameRng& rng);
std::string aluvian(bool male, NameRng& rng);
std::string gharundim(bool male, NameRng& rng);
std::string sho(bool male, NameRng& rng);
std::string viamontian(bool male, NameRng& rng);

// One name for the heritage number; a number outside 1 to 12 other than 13 uses the Zurado rule.
std::string draw(int heritage, bool male, NameRng& rng);

// Draws up to 64 names for the heritage and sex (1 male, 2 female, otherwise decided by a
// draw) and answers the first that is valid, fits the name filter and passes `accept`.
// Nothing for a heritage outside 1 to 13 or after 64 refusals.
std::optional<std::string> generate_where(int heritage, int sex, NameRng& rng,
                                          const std::function<bool(std::string_view)>& accept);

// Plain ASCII, of an allowed length, and already in the game's name form.
bool is_valid(std::string_view name);
// Refuses words that are hard to say: a letter three times in a row, or (after "ch", "ph" and
// "th" count as one letter) four vowels in a row or too long a run without one.
bool fits_name_filter(std::string_view name);
// Whether the creation screen offers a random name for the heritage in the era.
bool offered(primitives::EraId era, int heritage);

}  // namespace ostrel::chargen
