// Sine, cosine, arc sine, arc cosine and arc tangent as the classic freely distributable maths
// library computes them (in the form its BSD descendants carry), and its exponential and
// logarithm. The game's simulation was written against these exact bits, so every product and
// sum below is rounded on its own, in the order written; the build forbids contraction into
// fused multiply-adds.

#include "math_internal.hpp"
#include "math_reduction_table.hpp"

#include <cstdint>

namespace ostrel::primitives::math {
namespace detail {
namespace {

// Remainder of x by pi/2 for huge x. x holds the 24-bit chunks of |x| * 2^(-e0) (nx of them,
// the first non-zero); the result is y[0] + y[1] with |y| below pi/4 and the quadrant's low
// three bits returned. Works in 24-bit chunks so that every product of a chunk of x by a chunk
// of 2/pi, and their sums, stay exact in double precision.
int rem_pio2_large(const double* x, double* y, int e0, int nx) {
  constexpr int jk = 4;  // terms of 2/pi beyond the ones needed, for double precision
  constexpr int jp = jk;
  std::int32_t iq[20];
  double f[20];
  double fq[20] = {};
  double q[20];

  const int jx = nx - 1;
  int jv = (e0 - 3) / 24;
  if (jv < 0) {
    jv = 0;
  }
  int q0 = e0 - 24 * (jv + 1);

  // f[0..jx+jk] are the chunks of 2/pi that meet x's chunks.
  {
    int j = jv - jx;
    const int m = jx + jk;
    for (int i = 0; i <= m; ++i, ++j) {
      f[i] = j < 0 ? 0.0 : static_cast<double>(kTwoOverPi[static_cast<std::size_t>(j)]);
    }
  }
  for (int i = 0; i <= jk; ++i) {
    double fw = 0.0;
    for (int j = 0; j <= jx; ++j) {
      fw += x[j] * f[jx + i - j];
    }
    q[i] = fw;
  }

  int jz = jk;
  int n = 0;
  int ih = 0;
  double z = 0.0;
  for (;;) {
    // Carry q[] down into 24-bit integers iq[], last term first.
    {
      int i = 0;
      int j = jz;
      z = q[jz];
      for (; j > 0; ++i, --j) {
        const double fw = static_cast<double>(static_cast<std::int32_t>(0x1p-24 * z));
        iq[i] = static_cast<std::int32_t>(z - 0x1p24 * fw);
        z = q[j - 1] + fw;
      }
    }

    // The integer part of the product gives the quadrant.
    z = scale_by_power_of_two(z, q0);
    // z is positive and far below 2^63 here, so truncation is the floor.
    z -= 8.0 * static_cast<double>(static_cast<std::int64_t>(z * 0.125));
    n = static_cast<std::int32_t>(z);
    z -= static_cast<double>(n);
    ih = 0;
    if (q0 > 0) {
      const std::int32_t i = iq[jz - 1] >> (24 - q0);
      n += i;
      iq[jz - 1] -= i << (24 - q0);
      ih = iq[jz - 1] >> (23 - q0);
    } else if (q0 == 0) {
      ih = iq[jz - 1] >> 23;
    } else if (z >= 0.5) {
      ih = 2;
    }

    if (ih > 0) {
      // The fraction is above one half: take 1 - fraction and step to the next quadrant.
      n += 1;
      int carry = 0;
      for (int i = 0; i < jz; ++i) {
        const std::int32_t j = iq[i];
        if (carry == 0) {
          if (j != 0) {
            carry = 1;
            iq[i] = 0x1000000 - j;
          }
        } else {
          iq[i] = 0xFFFFFF - j;
        }
      }
      if (q0 > 0) {
        if (q0 == 1) {
          iq[jz - 1] &= 0x7FFFFF;
        } else if (q0 == 2) {
          iq[jz - 1] &= 0x3FFFFF;
        }
      }
      if (ih == 2) {
        z = 1.0 - z;
        if (carry != 0) {
          z -= scale_by_power_of_two(1.0, q0);
        }
      }
    }

    // When the leading fraction bits all cancel, more terms of 2/pi are needed.
    if (z == 0.0) {
      std::int32_t j = 0;
      for (int i = jz - 1; i >= jk; --i) {
        j |= iq[i];
      }
      if (j == 0) {
        int k = 1;
        while (iq[jk - k] == 0) {
          ++k;
        }
        for (int i = jz + 1; i <= jz + k; ++i) {
          f[jx + i] = static_cast<double>(kTwoOverPi[static_cast<std::size_t>(jv + i)]);
          double fw = 0.0;
          for (int jj = 0; jj <= jx; ++jj) {
            fw += x[jj] * f[jx + i - jj];
          }
          q[i] = fw;
        }
        jz += k;
        continue;
      }
    }
    break;
  }

  // Drop trailing zero chunks, or split the last one.
  if (z == 0.0) {
    jz -= 1;
    q0 -= 24;
    while (iq[jz] == 0) {
      --jz;
      q0 -= 24;
    }
  } else {
    z = scale_by_power_of_two(z, -q0);
    if (z >= 0x1p24) {
      const double fw = static_cast<double>(static_cast<std::int32_t>(0x1p-24 * z));
      iq[jz] = static_cast<std::int32_t>(z - 0x1p24 * fw);
      jz += 1;
      q0 += 24;
      iq[jz] = static_cast<std::int32_t>(fw);
    } else {
      iq[jz] = static_cast<std::int32_t>(z);
    }
  }

  // Back to floating point, then times pi/2.
  {
    double fw = scale_by_power_of_two(1.0, q0);
    for (int i = jz; i >= 0; --i) {
      q[i] = fw * static_cast<double>(iq[i]);
      fw *= 0x1p-24;
    }
  }
  for (int i = jz; i >= 0; --i) {
    double fw = 0.0;
    for (int k = 0; k <= jp && k <= jz - i; ++k) {
      fw += kPiOverTwo[static_cast<std::size_t>(k)] * q[i + k];
    }
    fq[jz - i] = fw;
  }

  // Fold into a head and a tail.
  double fw = 0.0;
  for (int i = jz; i >= 0; --i) {
    fw += fq[i];
  }
  y[0] = ih == 0 ? fw : -fw;
  fw = fq[0] - fw;
  for (int i = 1; i <= jz; ++i) {
    fw += fq[i];
  }
  y[1] = ih == 0 ? fw : -fw;
  return n & 7;
}

constexpr double kToInt = 1.5 / 0x1p-52;
constexpr double kPio4 = 0x1.921fb54442d18p-1;
constexpr double kInvPio2 = 6.36619772367581382433e-01;  // 0x3FE45F30 6DC9C883
constexpr double kPio2_1 = 1.57079632673412561417e+00;   // 0x3FF921FB 54400000
constexpr double kPio2_1t = 6.07710050650619224932e-11;  // 0x3DD0B461 1A626331
constexpr double kPio2_2 = 6.07710050630396597660e-11;   // 0x3DD0B461 1A600000
constexpr double kPio2_2t = 2.02226624879595063154e-21;  // 0x3BA3198A 2E037073
constexpr double kPio2_3 = 2.02226624871116645580e-21;   // 0x3BA3198A 2E000000
constexpr double kPio2_3t = 8.47842766036889956997e-32;  // 0x397B839A 252049C1

// x minus n * pi/2 for the n nearest to x * 2/pi, taken in up to three steps with pi/2 split
// into 33-bit pieces so that each n * piece is exact.
int reduce_medium(double x, std::uint32_t ix, double* y) {
  double fn = x * kInvPio2 + kToInt - kToInt;
  int n = static_cast<std::int32_t>(fn);
  double r = x - fn * kPio2_1;
  double w = fn * kPio2_1t;
  // Only directed rounding modes can leave the quotient one off; kept so the steps stay the
  // published ones.
  if (r - w < -kPio4) {
    n--;
    fn--;
    r = x - fn * kPio2_1;
    w = fn * kPio2_1t;
  } else if (r - w > kPio4) {
    n++;
    fn++;
    r = x - fn * kPio2_1;
    w = fn * kPio2_1t;
  }
  y[0] = r - w;
  const int ex = static_cast<int>(ix >> 20);
  int ey = static_cast<int>((bits(y[0]) >> 52) & 0x7FF);
  if (ex - ey > 16) {
    // Cancellation: a second step, good to 118 bits.
    double t = r;
    w = fn * kPio2_2;
    r = t - w;
    w = fn * kPio2_2t - ((t - r) - w);
    y[0] = r - w;
    ey = static_cast<int>((bits(y[0]) >> 52) & 0x7FF);
    if (ex - ey > 49) {
      // A third, good to 151 bits: enough for every double.
      t = r;
      w = fn * kPio2_3;
      r = t - w;
      w = fn * kPio2_3t - ((t - r) - w);
      y[0] = r - w;
    }
  }
  y[1] = (r - y[0]) - w;
  return n;
}

// Near the first few multiples of pi/2 one subtraction of a 33-bit piece is exact.
int reduce_small_multiple(double x, int n, double* y) {
  const double z = x - n * kPio2_1;
  y[0] = z - n * kPio2_1t;
  y[1] = (z - y[0]) - n * kPio2_1t;
  return n;
}

}  // namespace

int rem_pio2(double x, double* y) {
  const std::uint64_t u = bits(x);
  const bool negative = (u >> 63) != 0;
  const std::uint32_t ix = static_cast<std::uint32_t>(u >> 32) & 0x7FFFFFFF;
  if (ix <= 0x400F6A7A) {  // |x| ~<= 5pi/4
    if ((ix & 0xFFFFF) == 0x921FB) {
      return reduce_medium(x, ix, y);  // |x| ~= pi/2 or 2pi/2: cancellation
    }
    if (ix <= 0x4002D97C) {  // |x| ~<= 3pi/4
      return reduce_small_multiple(x, negative ? -1 : 1, y);
    }
    return reduce_small_multiple(x, negative ? -2 : 2, y);
  }
  if (ix <= 0x401C463B) {    // |x| ~<= 9pi/4
    if (ix <= 0x4015FDBC) {  // |x| ~<= 7pi/4
      if (ix == 0x4012D97C) {
        return reduce_medium(x, ix, y);  // |x| ~= 3pi/2
      }
      return reduce_small_multiple(x, negative ? -3 : 3, y);
    }
    if (ix == 0x401921FB) {
      return reduce_medium(x, ix, y);  // |x| ~= 4pi/2
    }
    return reduce_small_multiple(x, negative ? -4 : 4, y);
  }
  if (ix < 0x413921FB) {  // |x| ~< 2^20 * pi/2
    return reduce_medium(x, ix, y);
  }
  if (ix >= 0x7FF00000) {
    y[0] = y[1] = x - x;
    return 0;
  }
  // Split |x| * 2^(23 - exponent) into three 24-bit chunks.
  double z = from_bits((u & (~std::uint64_t{0} >> 12)) | (std::uint64_t{0x3FF + 23} << 52));
  double tx[3];
  int i = 0;
  for (; i < 2; ++i) {
    tx[i] = static_cast<double>(static_cast<std::int32_t>(z));
    z = (z - tx[i]) * 0x1p24;
  }
  tx[i] = z;
  while (tx[i] == 0.0) {
    --i;
  }
  double ty[2];
  const int n = rem_pio2_large(tx, ty, static_cast<int>(ix >> 20) - (0x3FF + 23), i + 1);
  if (negative) {
    y[0] = -ty[0];
    y[1] = -ty[1];
    return -n;
  }
  y[0] = ty[0];
  y[1] = ty[1];
  return n;
}

// sin(x + y) for |x| <= pi/4, y the tail of the reduced argument.
double kernel_sin(double x, double y, int y_is_nonzero) {
  constexpr double S1 = -1.66666666666666324348e-01;  // 0xBFC55555 55555549
  constexpr double S2 = 8.33333333332248946124e-03;   // 0x3F811111 1110F8A6
  constexpr double S3 = -1.98412698298579493134e-04;  // 0xBF2A01A0 19C161D5
  constexpr double S4 = 2.75573137070700676789e-06;   // 0x3EC71DE3 57B1FE7D
  constexpr double S5 = -2.50507602534068634195e-08;  // 0xBE5AE5E6 8A2B9CEB
  constexpr double S6 = 1.58969099521155010221e-10;   // 0x3DE5D93A 5ACFD57C
  const double z = x * x;
  const double w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  if (y_is_nonzero == 0) {
    return x + v * (S1 + z * r);
  }
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

// cos(x + y) for |x| <= pi/4.
double kernel_cos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02;   // 0x3FA55555 5555554C
  constexpr double C2 = -1.38888888888741095749e-03;  // 0xBF56C16C 16C15177
  constexpr double C3 = 2.48015872894767294178e-05;   // 0x3EFA01A0 19CB1590
  constexpr double C4 = -2.75573143513906633035e-07;  // 0xBE927E4F 809C52AD
  constexpr double C5 = 2.08757232129817482790e-09;   // 0x3E21EE9E BDB4B1C4
  constexpr double C6 = -1.13596475577881948265e-11;  // 0xBDA8FAE9 BE8838D4
  const double z = x * x;
  double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

double fd_sin(double x) {
  const std::uint32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) {   // |x| ~<= pi/4
    if (ix < 0x3E500000) {  // |x| < 2^-26
      return x;
    }
    return kernel_sin(x, 0.0, 0);
  }
  if (ix >= 0x7FF00000) {
    return x - x;
  }
  double y[2];
  const int n = rem_pio2(x, y);
  switch (n & 3) {
    case 0:
      return kernel_sin(y[0], y[1], 1);
    case 1:
      return kernel_cos(y[0], y[1]);
    case 2:
      return -kernel_sin(y[0], y[1], 1);
    default:
      return -kernel_cos(y[0], y[1]);
  }
}

double fd_cos(double x) {
  const std::uint32_t ix = high_word(x) & 0x7FFFFFFF;
  if (ix <= 0x3FE921FB) {
    if (ix < 0x3E46A09E) {  // |x| < 2^-27 * sqrt(2)
      return 1.0;
    }
    return kernel_cos(x, 0.0);
  }
  if (ix >= 0x7FF00000) {
    return x - x;
  }
  double y[2];
  const int n = rem_pio2(x, y);
  switch (n & 3) {
    case 0:
      return kernel_cos(y[0], y[1]);
    case 1:
      return -kernel_sin(y[0], y[1], 1);
    case 2:
      return -kernel_cos(y[0], y[1]);
    default:
      return kernel_sin(y[0], y[1], 1);
  }
}

namespace {

constexpr double kPio2Hi = 1.57079632679489655800e+00;  // 0x3FF921FB 54442D18
constexpr double kPio2Lo = 6.12323399573676603587e-17;  // 0x3C91A626 33145C07

// The rational approximation R(z) with asin(s) = s + s * R(s * s), shared by the arc sine and
// the arc cosine.
double asin_rational(double z) {
  constexpr double pS0 = 1.66666666666666657415e-01;   // 0x3FC55555 55555555
  constexpr double pS1 = -3.25565818622400915405e-01;  // 0xBFD4D612 03EB6F7D
  constexpr double pS2 = 2.01212532134862925881e-01;   // 0x3FC9C155 0E884455
  constexpr double pS3 = -4.00555345006794114027e-02;  // 0xBFA48228 B5688F3B
  constexpr double pS4 = 7.91534994289814532176e-04;   // 0x3F49EFE0 7501B288
  constexpr double pS5 = 3.47933107596021167570e-05;   // 0x3F023DE1 0DFDF709
  constexpr double qS1 = -2.40339491173441421878e+00;  // 0xC0033A27 1C8A2D4B
  constexpr double qS2 = 2.02094576023350569471e+00;   // 0x40002AE5 9C598AC8
  constexpr double qS3 = -6.88283971605453293030e-01;  // 0xBFE6066C 1B8D0159
  constexpr double qS4 = 7.70381505559019352791e-02;   // 0x3FB3B8C5 B12E9282
  const double p = z * (pS0 + z * (pS1 + z * (pS2 + z * (pS3 + z * (pS4 + z * pS5)))));
  const double q = 1.0 + z * (qS1 + z * (qS2 + z * (qS3 + z * qS4)));
  return p / q;
}

}  // namespace

double fd_asin(double x) {
  const std::uint32_t hx = high_word(x);
  const std::uint32_t ix = hx & 0x7FFFFFFF;
  if (ix >= 0x3FF00000) {  // |x| >= 1 or NaN
    if (((ix - 0x3FF00000) | low_word(x)) == 0) {
      return x * kPio2Hi + 0x1p-120;
    }
    return kCanonicalNanF64;
  }
  if (ix < 0x3FE00000) {  // |x| < 0.5
    if (ix < 0x3E500000 && ix >= 0x00100000) {
      return x;
    }
    return x + x * asin_rational(x * x);
  }
  const double z = (1.0 - abs(x)) * 0.5;
  const double s = sqrt_ieee(z);
  const double r = asin_rational(z);
  double result;
  if (ix >= 0x3FEF3333) {  // |x| > 0.975
    result = kPio2Hi - (2 * (s + s * r) - kPio2Lo);
  } else {
    // f + c = sqrt(z), f with its low word cleared so that f * f is exact.
    const double f = with_low_word_zero(s);
    const double c = (z - f * f) / (s + f);
    result = 0.5 * kPio2Hi - (2 * s * r - (kPio2Lo - 2 * c) - (0.5 * kPio2Hi - 2 * f));
  }
  return (hx >> 31) != 0 ? -result : result;
}

double fd_acos(double x) {
  const std::uint32_t hx = high_word(x);
  const std::uint32_t ix = hx & 0x7FFFFFFF;
  if (ix >= 0x3FF00000) {
    if (((ix - 0x3FF00000) | low_word(x)) == 0) {
      if ((hx >> 31) != 0) {
        return 2 * kPio2Hi + 0x1p-120;
      }
      return 0.0;
    }
    return kCanonicalNanF64;
  }
  if (ix < 0x3FE00000) {     // |x| < 0.5
    if (ix <= 0x3C600000) {  // |x| < 2^-57
      return kPio2Hi + 0x1p-120;
    }
    return kPio2Hi - (x - (kPio2Lo - x * asin_rational(x * x)));
  }
  if ((hx >> 31) != 0) {  // x < -0.5
    const double z = (1.0 + x) * 0.5;
    const double s = sqrt_ieee(z);
    const double w = asin_rational(z) * s - kPio2Lo;
    return 2 * (kPio2Hi - (s + w));
  }
  const double z = (1.0 - x) * 0.5;  // x > 0.5
  const double s = sqrt_ieee(z);
  const double df = with_low_word_zero(s);
  const double c = (z - df * df) / (s + df);
  const double w = asin_rational(z) * s + c;
  return 2 * (df + w);
}

double fd_atan(double x) {
  constexpr double kAtanHi[] = {
      4.63647609000806093515e-01,  // atan(0.5) 0x3FDDAC67 0561BB4F
      7.85398163397448278999e-01,  // atan(1.0) 0x3FE921FB 54442D18
      9.82793723247329054082e-01,  // atan(1.5) 0x3FEF730B D281F69B
      1.57079632679489655800e+00,  // atan(inf) 0x3FF921FB 54442D18
  };
  constexpr double kAtanLo[] = {
      2.26987774529616870924e-17,  // 0x3C7A2B7F 222F65E2
      3.06161699786838301793e-17,  // 0x3C81A626 33145C07
      1.39033110312309984516e-17,  // 0x3C700788 7AF0CBBD
      6.12323399573676603587e-17,  // 0x3C91A626 33145C07
  };
  constexpr double aT[] = {
      3.33333333333329318027e-01,   // 0x3FD55555 5555550D
      -1.99999999998764832476e-01,  // 0xBFC99999 9998EBC4
      1.42857142725034663711e-01,   // 0x3FC24924 920083FF
      -1.11111104054623557880e-01,  // 0xBFBC71C6 FE231671
      9.09088713343650656196e-02,   // 0x3FB745CD C54C206E
      -7.69187620504482999495e-02,  // 0xBFB3B0F2 AF749A6D
      6.66107313738753120669e-02,   // 0x3FB10D66 A0D03D51
      -5.83357013379057348645e-02,  // 0xBFADDE2D 52DEFD9A
      4.97687799461593236017e-02,   // 0x3FA97B4B 24760DEB
      -3.65315727442169155270e-02,  // 0xBFA2B444 2C6A6C2F
      1.62858201153657823623e-02,   // 0x3F90AD3A E322DA11
  };
  std::uint32_t ix = high_word(x);
  const bool negative = (ix >> 31) != 0;
  ix &= 0x7FFFFFFF;
  if (ix >= 0x44100000) {  // |x| >= 2^66
    if (is_nan(x)) {
      return x;
    }
    const double z = kAtanHi[3] + 0x1p-120;
    return negative ? -z : z;
  }
  int id;
  if (ix < 0x3FDC0000) {    // |x| < 0.4375
    if (ix < 0x3E400000) {  // |x| < 2^-27
      return x;
    }
    id = -1;
  } else {
    x = abs(x);
    if (ix < 0x3FF30000) {    // |x| < 1.1875
      if (ix < 0x3FE60000) {  // 7/16 <= |x| < 11/16
        id = 0;
        x = (2.0 * x - 1.0) / (2.0 + x);
      } else {  // 11/16 <= |x| < 19/16
        id = 1;
        x = (x - 1.0) / (x + 1.0);
      }
    } else if (ix < 0x40038000) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5) / (1.0 + 1.5 * x);
    } else {  // 2.4375 <= |x| < 2^66
      id = 3;
      x = -1.0 / x;
    }
  }
  double z = x * x;
  const double w = z * z;
  // The odd and even halves of the polynomial, evaluated apart.
  const double s1 =
      z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  if (id < 0) {
    return x - x * (s1 + s2);
  }
  z = kAtanHi[id] - (x * (s1 + s2) - kAtanLo[id] - x);
  return negative ? -z : z;
}

namespace {
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 0x3FE62E42 FEE00000
constexpr double kLn2Lo = 1.90821492927058770002e-10;  // 0x3DEA39EF 35793C76
}  // namespace

double fd_exp(double x) {
  constexpr double kInvLn2 = 1.44269504088896338700e+00;  // 0x3FF71547 652B82FE
  constexpr double P1 = 1.66666666666666019037e-01;       // 0x3FC55555 5555553E
  constexpr double P2 = -2.77777777770155933842e-03;      // 0xBF66C16C 16BEBD93
  constexpr double P3 = 6.61375632143793436117e-05;       // 0x3F11566A AF25DE2C
  constexpr double P4 = -1.65339022054652515390e-06;      // 0xBEBBBD41 C5D26BF1
  constexpr double P5 = 4.13813679705723846039e-08;       // 0x3E663769 72BEA4D0
  std::uint32_t hx = high_word(x);
  const int negative = static_cast<int>(hx >> 31);
  hx &= 0x7FFFFFFF;
  if (hx >= 0x4086232B) {  // |x| >= 708.39...
    if (is_nan(x)) {
      return x;
    }
    if (x > 709.782712893383973096) {
      return x * 0x1p1023;  // overflow (or +inf itself)
    }
    if (x < -745.13321910194110842) {
      return 0.0;
    }
  }
  int k;
  double hi;
  double lo;
  if (hx > 0x3FD62E42) {     // |x| > ln2 / 2
    if (hx >= 0x3FF0A2B2) {  // |x| >= 1.5 ln2
      k = static_cast<int>(kInvLn2 * x + (negative != 0 ? -0.5 : 0.5));
    } else {
      k = 1 - negative - negative;
    }
    hi = x - k * kLn2Hi;  // exact: k * kLn2Hi has few bits
    lo = k * kLn2Lo;
    x = hi - lo;
  } else if (hx > 0x3E300000) {  // |x| > 2^-28
    k = 0;
    hi = x;
    lo = 0;
  } else {
    return 1 + x;
  }
  const double xx = x * x;
  const double c = x - xx * (P1 + xx * (P2 + xx * (P3 + xx * (P4 + xx * P5))));
  const double y = 1 + (x * c / (2 - c) - lo + hi);
  if (k == 0) {
    return y;
  }
  return scale_by_power_of_two(y, k);
}

double fd_log(double x) {
  constexpr double Lg1 = 6.666666666666735130e-01;  // 3FE55555 55555593
  constexpr double Lg2 = 3.999999999940941908e-01;  // 3FD99999 9997FA04
  constexpr double Lg3 = 2.857142874366239149e-01;  // 3FD24924 94229359
  constexpr double Lg4 = 2.222219843214978396e-01;  // 3FCC71C5 1D8E78AF
  constexpr double Lg5 = 1.818357216161805012e-01;  // 3FC74664 96CB03DE
  constexpr double Lg6 = 1.531383769920937332e-01;  // 3FC39A09 D078C69F
  constexpr double Lg7 = 1.479819860511658591e-01;  // 3FC2F112 DF3E5244
  std::uint64_t u = bits(x);
  std::uint32_t hx = static_cast<std::uint32_t>(u >> 32);
  int k = 0;
  if (hx < 0x00100000 || (hx >> 31) != 0) {
    if ((u << 1) == 0) {
      return -0x1p1023 * 0x1p1023;  // log(+-0) = -inf
    }
    if ((hx >> 31) != 0) {
      return kCanonicalNanF64;
    }
    k -= 54;  // subnormal: scale up
    x *= 0x1p54;
    u = bits(x);
    hx = static_cast<std::uint32_t>(u >> 32);
  } else if (hx >= 0x7FF00000) {
    return x;
  } else if (hx == 0x3FF00000 && (u << 32) == 0) {
    return 0.0;
  }
  // Reduce x into [sqrt(2)/2, sqrt(2)].
  hx += 0x3FF00000 - 0x3FE6A09E;
  k += static_cast<int>(hx >> 20) - 0x3FF;
  hx = (hx & 0x000FFFFF) + 0x3FE6A09E;
  x = from_bits((static_cast<std::uint64_t>(hx) << 32) | (u & 0xFFFFFFFF));
  const double f = x - 1.0;
  const double hfsq = 0.5 * f * f;
  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const double r = t2 + t1;
  const double dk = k;
  return s * (hfsq + r) + dk * kLn2Lo - hfsq + f + dk * kLn2Hi;
}

}  // namespace detail

double sin(double x) {
  return detail::canonical(detail::fd_sin(x));
}
double cos(double x) {
  return detail::canonical(detail::fd_cos(x));
}
double asin(double x) {
  return detail::canonical(detail::fd_asin(x));
}
double acos(double x) {
  return detail::canonical(detail::fd_acos(x));
}
double atan(double x) {
  return detail::canonical(detail::fd_atan(x));
}

}  // namespace ostrel::primitives::math
