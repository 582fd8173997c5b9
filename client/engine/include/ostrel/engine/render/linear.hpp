#pragma once

// The renderer's small vectors and matrices as the GPU reads them: four 32-bit floats or
// words, and 4 × 4 float matrices stored column by column for column vectors
// (clip = matrix × (x, y, z, 1)). Every operation rounds each product and sum on its own in a
// fixed order, so that the same inputs give the same bits on every machine.

#include <array>
#include <cstdint>

namespace ostrel::engine {

using Vec4 = std::array<float, 4>;
using UVec4 = std::array<std::uint32_t, 4>;
// Column c, row r at index 4c + r.
using Mat4 = std::array<float, 16>;

inline constexpr Mat4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

constexpr float at(const Mat4& m, int row, int column) {
  return m[static_cast<std::size_t>(column * 4 + row)];
}

// Row r of the matrix as a vector.
constexpr Vec4 row(const Mat4& m, int r) {
  return {at(m, r, 0), at(m, r, 1), at(m, r, 2), at(m, r, 3)};
}

// a × b; each element summed over k = 0..3 from the left.
Mat4 multiply(const Mat4& a, const Mat4& b);

// m × (x, y, z, w).
Vec4 transform(const Mat4& m, const Vec4& v);

// The inverse by cofactors over the determinant; a singular matrix gives all zeros.
Mat4 inverse(const Mat4& m);

}  // namespace ostrel::engine
