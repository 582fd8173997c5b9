#include <ostrel/engine/render/linear.hpp>

namespace ostrel::engine {

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      float sum = at(a, r, 0) * at(b, 0, c);
      for (int k = 1; k < 4; ++k) {
        sum += at(a, r, k) * at(b, k, c);
      }
      out[static_cast<std::size_t>(c * 4 + r)] = sum;
    }
  }
  return out;
}

Vec4 transform(const Mat4& m, const Vec4& v) {
  Vec4 out{};
  for (int r = 0; r < 4; ++r) {
    float sum = at(m, r, 0) * v[0];
    for (int k = 1; k < 4; ++k) {
      sum += at(m, r, k) * v[static_cast<std::size_t>(k)];
    }
    out[static_cast<std::size_t>(r)] = sum;
  }
  return out;
}

Mat4 inverse(const Mat4& m) {
  // Cofactor expansion through the 2 × 2 minors of the first two and the last two rows.
  const float a00 = at(m, 0, 0), a01 = at(m, 0, 1), a02 = at(m, 0, 2), a03 = at(m, 0, 3);
  const float a10 = at(m, 1, 0), a11 = at(m, 1, 1), a12 = at(m, 1, 2), a13 = at(m, 1, 3);
  const float a20 = at(m, 2, 0), a21 = at(m, 2, 1), a22 = at(m, 2, 2), a23 = at(m, 2, 3);
  const float a30 = at(m, 3, 0), a31 = at(m, 3, 1), a32 = at(m, 3, 2), a33 = at(m, 3, 3);

  const float s0 = a00 * a11 - a10 * a01;
  const float s1 = a00 * a12 - a10 * a02;
  const float s2 = a00 * a13 - a10 * a03;
  const float s3 = a01 * a12 - a11 * a02;
  const float s4 = a01 * a13 - a11 * a03;
  const float s5 = a02 * a13 - a12 * a03;
  const float c5 = a22 * a33 - a32 * a23;
  const float c4 = a21 * a33 - a31 * a23;
  const float c3 = a21 * a32 - a31 * a22;
  const float c2 = a20 * a33 - a30 * a23;
  const float c1 = a20 * a32 - a30 * a22;
  const float c0 = a20 * a31 - a30 * a21;

  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (det == 0.0F) {
    return Mat4{};
  }
  const float k = 1.0F / det;
  // Rows of the inverse, written into column-major storage.
  const float rows[4][4] = {
      {(a11 * c5 - a12 * c4 + a13 * c3) * k, (-a01 * c5 + a02 * c4 - a03 * c3) * k,
       (a31 * s5 - a32 * s4 + a33 * s3) * k, (-a21 * s5 + a22 * s4 - a23 * s3) * k},
      {(-a10 * c5 + a12 * c2 - a13 * c1) * k, (a00 * c5 - a02 * c2 + a03 * c1) * k,
       (-a30 * s5 + a32 * s2 - a33 * s1) * k, (a20 * s5 - a22 * s2 + a23 * s1) * k},
      {(a10 * c4 - a11 * c2 + a13 * c0) * k, (-a00 * c4 + a01 * c2 - a03 * c0) * k,
       (a30 * s4 - a31 * s2 + a33 * s0) * k, (-a20 * s4 + a21 * s2 - a23 * s0) * k},
      {(-a10 * c3 + a11 * c1 - a12 * c0) * k, (a00 * c3 - a01 * c1 + a02 * c0) * k,
       (-a30 * s3 + a31 * s1 - a32 * s0) * k, (a20 * s3 - a21 * s1 + a22 * s0) * k},
  };
  Mat4 out{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      out[static_cast<std::size_t>(c * 4 + r)] = rows[r][c];
    }
  }
  return out;
}

}  // namespace ostrel::engine
