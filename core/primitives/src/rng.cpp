#include <ostrel/primitives/rng.hpp>

#include <ostrel/primitives/record_form.hpp>

#include <bit>

namespace ostrel::primitives {

static_assert(Ran2::kNdiv == 67108862);
static_assert(std::bit_cast<std::uint64_t>(Ran2::kRnmx) == 0x3FEFFFFFBF935359u);

Ran2 Ran2::from_seed(std::uint32_t seed) {
  Ran2 rng;
  // The products below fit in 32 bits for every seed; 64-bit arithmetic keeps that obvious.
  std::int64_t idum = seed <= 1 ? 1 : static_cast<std::int32_t>(seed);
  // The second generator starts from the seed itself, not from the warmed-up first one.
  rng.idum2 = static_cast<std::int32_t>(idum);
  for (int j = kNtab + 7; j >= 0; --j) {
    const std::int64_t k = idum / kIq1;
    idum = kIa1 * (idum - k * kIq1) - k * kIr1;
    if (idum < 0) {
      idum += kIm1;
    }
    if (j < kNtab) {
      rng.iv[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(idum);
    }
  }
  rng.idum = static_cast<std::int32_t>(idum);
  rng.iy = rng.iv[0];
  return rng;
}

double draw(Ran2& rng) {
  std::int64_t idum = static_cast<std::int64_t>(rng.idum) * Ran2::kIa1 % Ran2::kIm1;
  if (idum < 0) {
    idum += Ran2::kIm1;
  }
  std::int64_t idum2 = static_cast<std::int64_t>(rng.idum2) * Ran2::kIa2 % Ran2::kIm2;
  if (idum2 < 0) {
    idum2 += Ran2::kIm2;
  }
  rng.idum = static_cast<std::int32_t>(idum);
  rng.idum2 = static_cast<std::int32_t>(idum2);
  // A state written by hand may hold an iy outside 1 to kIm1 - 1; the index stays in the
  // table whatever it holds.
  const std::uint32_t j =
      static_cast<std::uint32_t>(rng.iy / Ran2::kNdiv) % static_cast<std::uint32_t>(Ran2::kNtab);
  std::int64_t iy = static_cast<std::int64_t>(rng.iv[j]) - idum2;
  rng.iv[j] = rng.idum;
  if (iy < 1) {
    iy += Ran2::kIm1 - 1;
  }
  rng.iy = static_cast<std::int32_t>(iy);
  const double t = static_cast<double>(rng.iy) * Ran2::kAm;
  return t > Ran2::kRnmx ? Ran2::kRnmx : t;
}

float roll_f32(Ran2& rng, float lo, float hi) {
  if (lo == hi) {
    return lo;
  }
  const float min = lo < hi ? lo : hi;
  const float max = lo < hi ? hi : lo;
  const float u = static_cast<float>(draw(rng));
  const float width = max - min;
  const float offset = width * u;
  return min + offset;
}

std::int32_t roll_i32(Ran2& rng, std::int32_t lo, std::int32_t hi) {
  if (lo == hi) {
    return lo;
  }
  const std::int32_t min = lo < hi ? lo : hi;
  const std::int32_t max = lo < hi ? hi : lo;
  // max - min is below 2^32, so unsigned arithmetic gives it exactly; the full range wraps
  // to a span of 0.
  const std::uint32_t span = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min) + 1u;
  const double h = draw(rng) * static_cast<double>(span);
  // h is never negative; from 2^31 up the game takes 0x80000000. Testing before the cast
  // keeps the conversion in range.
  const std::uint32_t k = h < 2147483648.0 ? static_cast<std::uint32_t>(h) : 0x80000000u;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(min) + k);
}

void write_form(std::string& out, const Ran2& rng) {
  RecordForm(out, "Ran2")
      .field("iv", rng.iv)
      .field("idum", rng.idum)
      .field("idum2", rng.idum2)
      .field("iy", rng.iy)
      .end();
}

}  // namespace ostrel::primitives
