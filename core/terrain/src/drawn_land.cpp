#include "grid.hpp"

#include <ostrel/primitives/math.hpp>
#include <ostrel/terrain/drawn_land.hpp>
#include <ostrel/terrain/land.hpp>
#include <ostrel/terrain/scenery.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace ostrel::terrain {

namespace {

// Squared gradients up to this are walkable: a facet normal with z of at least about 0.6642.
constexpr float kWalkableSlope = 1.2669199F;
// The squared distance of a point that no pin reaches.
constexpr float kUnreached = 1.0e18F;
// The most the work grid reaches beyond the block on each side.
constexpr std::int32_t kMostMargin = 100;
// The widths of the three Gaussian copies, as shares of `round_width`.
constexpr std::array<float, 3> kCopyWidths{0.25F, 0.5F, 1.0F};
// The samples of the rounded surface are 2 units apart.
constexpr float kSampleSpacing = 2.0F;

std::uint32_t clamp_vertex(std::int64_t v) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, kLastVertex));
}

// The cell of a global coordinate, clamped to 0–2039.
std::uint32_t cell_of(float v) {
  return static_cast<std::uint32_t>(
      std::clamp<std::int32_t>(detail::floor_or_zero(v / kCellLength), 0, kLastCell));
}

GroundVertex read_vertex(const GroundSource& source, std::uint32_t vx, std::uint32_t vy,
                         float last_height) {
  return source.vertex(vx, vy, last_height).value_or(kMissingVertex);
}

// The faceted height at cell fractions (u, v) of a cell with its corner heights and split,
// and the facet's gradient.
struct Facet {
  float height = 0.0F;
  float gradient_x = 0.0F;
  float gradient_y = 0.0F;
};

Facet faceted(bool split_ne, float h00, float h10, float h01, float h11, float u, float v) {
  u = std::clamp(u, 0.0F, 1.0F);
  v = std::clamp(v, 0.0F, 1.0F);
  if (split_ne) {
    if (u >= v) {
      return {h00 + u * (h10 - h00) + v * (h11 - h10), (h10 - h00) / kCellLength,
              (h11 - h10) / kCellLength};
    }
    return {h00 + v * (h01 - h00) + u * (h11 - h01), (h11 - h01) / kCellLength,
            (h01 - h00) / kCellLength};
  }
  if (u + v <= 1.0F) {
    return {h00 + u * (h10 - h00) + v * (h01 - h00), (h10 - h00) / kCellLength,
            (h01 - h00) / kCellLength};
  }
  return {h11 + (1.0F - u) * (h01 - h11) + (1.0F - v) * (h10 - h11), (h11 - h01) / kCellLength,
          (h11 - h10) / kCellLength};
}

// One cell's corner heights and split, read once per cell.
struct CellHeights {
  std::uint32_t cx = 0;
  std::uint32_t cy = 0;
  bool split_ne = false;
  float h00 = 0.0F;
  float h10 = 0.0F;
  float h01 = 0.0F;
  float h11 = 0.0F;

  // The point's fractions of the cell, each clamped to 0–1.
  float u_of(float x) const {
    return std::clamp(x / kCellLength - static_cast<float>(cx), 0.0F, 1.0F);
  }
  float v_of(float y) const {
    return std::clamp(y / kCellLength - static_cast<float>(cy), 0.0F, 1.0F);
  }
  Facet facet(float u, float v) const { return faceted(split_ne, h00, h10, h01, h11, u, v); }
  float height_at(float x, float y) const { return facet(u_of(x), v_of(y)).height; }
};

// What one cell's corners tell a point inside it: read once per cell.
struct CellCorners : CellHeights {
  std::uint8_t roads = 0;
  float w00 = 0.0F;  // 1 for a water corner
  float w10 = 0.0F;
  float w01 = 0.0F;
  float w11 = 0.0F;

  explicit CellCorners(const Stencil& stencil) {
    const GroundVertex& c00 = stencil.near(0, 0);
    const GroundVertex& c10 = stencil.near(1, 0);
    const GroundVertex& c01 = stencil.near(0, 1);
    const GroundVertex& c11 = stencil.near(1, 1);
    cx = stencil.vx;
    cy = stencil.vy;
    split_ne = sw_to_ne_cut(stencil.vx, stencil.vy);
    h00 = c00.height;
    h10 = c10.height;
    h01 = c01.height;
    h11 = c11.height;
    roads |= road_of(c00.word) != 0 ? kRoadSw : 0;
    roads |= road_of(c10.word) != 0 ? kRoadSe : 0;
    roads |= road_of(c11.word) != 0 ? kRoadNe : 0;
    roads |= road_of(c01.word) != 0 ? kRoadNw : 0;
    auto wet = [](const GroundVertex& c) {
      return is_water_type(terrain_type_of(c.word)) ? 1.0F : 0.0F;
    };
    w00 = wet(c00);
    w10 = wet(c10);
    w01 = wet(c01);
    w11 = wet(c11);
  }

  float water(float u, float v) const {
    const float south = w00 + u * (w10 - w00);
    const float north = w01 + u * (w11 - w01);
    return south + v * (north - south);
  }
  bool on_road(float u, float v) const {
    return roads != 0 && !clear_of_road(roads, kCellLength * u, kCellLength * v);
  }
};

// Where a fractional sample coordinate falls along one axis of a grid: clamped into it, the
// sample before it (at most the one before the last), the one after it and the fraction between.
struct Tap {
  std::uint32_t first = 0;
  std::uint32_t next = 0;
  float t = 0.0F;
};

Tap tap_of(float f, std::uint32_t size) {
  const auto last = static_cast<float>(size - 1);
  f = std::isnan(f) ? 0.0F : std::clamp(f, 0.0F, last);
  Tap tap;
  tap.first = size < 2 ? 0 : std::min(static_cast<std::uint32_t>(f), size - 2);
  tap.next = std::min(tap.first + 1, size - 1);
  tap.t = f - static_cast<float>(tap.first);
  return tap;
}

// Bilinear between the four samples the taps name, each read through `at`.
template <class At>
float blend(At&& at, const Tap& x, const Tap& y) {
  const float low = at(x.first, y.first) + x.t * (at(x.next, y.first) - at(x.first, y.first));
  const float high = at(x.first, y.next) + x.t * (at(x.next, y.next) - at(x.first, y.next));
  return low + y.t * (high - low);
}

// Bilinear over a row-major grid at fractional sample coordinates, clamped into it (the cell
// at most the one before the last); a value beyond the list reads 0.
float bilinear(std::span<const float> grid, std::uint32_t width, std::uint32_t height, float fx,
               float fy) {
  if (width == 0 || height == 0) {
    return 0.0F;
  }
  return blend(
      [&](std::uint32_t a, std::uint32_t b) {
        const std::size_t index = static_cast<std::size_t>(b) * width + a;
        return index < grid.size() ? grid[index] : 0.0F;
      },
      tap_of(fx, width), tap_of(fy, height));
}

// A knob clamped into its range, a NaN as the range's low end.
float knob(const Knobs& knobs, Knob which) {
  const KnobInfo& info = knob_info(which);
  const float value = knobs[which];
  return std::isnan(value) ? info.low : std::clamp(value, info.low, info.high);
}

// Four floats worked on at once; every lane goes through the same operations in the same
// order as a float on its own.
using Lane = float __attribute__((vector_size(16)));
constexpr std::uint32_t kLaneFloats = 4;

Lane load_lane(const float* at) {
  Lane lane;
  std::memcpy(&lane, at, sizeof lane);
  return lane;
}

void store_lane(float* at, Lane lane) {
  std::memcpy(at, &lane, sizeof lane);
}

// The memory the line filters reuse: a padded line and the lines a window reads.
struct LineWork {
  std::vector<float> padded;
  std::vector<const float*> lines;
};

// The line filters of the rounded surface over a row-major grid, along its rows or along its
// columns. Every output is the same sum in the same order either way; the inner loops run over
// contiguous values without edge tests, a block of outputs at a time held in registers.
class Lines {
 public:
  enum class Along : std::uint8_t { Rows, Columns };

  Lines(std::uint32_t width, std::uint32_t height, LineWork& work)
      : width_(width), height_(height), work_(work) {}

  // out[k] = (w0·s[k] + Σ wi·(s[k−i] + s[k+i])) / (w0 + 2·Σ wi), ends clamped.
  void gaussian(Along along, std::span<const float> in, std::span<float> out,
                std::span<const float> weights) {
    const auto radius = static_cast<std::uint32_t>(weights.size() - 1);
    float sum = 0.0F;
    for (std::uint32_t i = 1; i <= radius; ++i) {
      sum += weights[i];
    }
    const float norm = weights[0] + 2.0F * sum;
    const float* w = weights.data();
    run(
        along, in, out, radius, Ends::Clamped, [w](auto c) { return w[0] * c; },
        [w](auto acc, auto l, auto r, std::uint32_t i) { return acc + w[i] * (l + r); },
        [norm](auto acc) { return acc / norm; });
  }

  // out[k] = the least of s[k−r … k+r], the window cut at the ends.
  void minimum(Along along, std::span<const float> in, std::span<float> out, std::uint32_t radius) {
    run(
        along, in, out, radius, Ends::Cut, [](auto c) { return c; },
        [](auto acc, auto l, auto r, std::uint32_t) {
          const auto m = r < l ? r : l;
          return m < acc ? m : acc;
        },
        [](auto acc) { return acc; });
  }

  // out[k] = the mean of s[k−r … k+r] over the full window, ends clamped.
  void mean(Along along, std::span<const float> in, std::span<float> out, std::uint32_t radius) {
    const auto window = static_cast<float>(2 * radius + 1);
    run(
        along, in, out, radius, Ends::Clamped, [](auto c) { return c; },
        [](auto acc, auto l, auto r, std::uint32_t) { return acc + (l + r); },
        [window](auto acc) { return acc / window; });
  }

 private:
  // o[k] = finish(a) where a = start(lines[radius][k]), then for i = 1 … radius in turn
  // a = step(a, lines[radius − i][k], lines[radius + i][k], i).
  template <class Start, class Step, class Finish>
  static void sweep(const float* const* lines, float* o, std::uint32_t n, std::uint32_t radius,
                    Start start, Step step, Finish finish) {
    constexpr std::uint32_t kBlock = 4 * kLaneFloats;
    const float* centre = lines[radius];
    std::uint32_t k = 0;
    for (; k + kBlock <= n; k += kBlock) {
      std::array<Lane, 4> acc{};
      for (std::uint32_t b = 0; b < 4; ++b) {
        acc[b] = start(load_lane(centre + k + b * kLaneFloats));
      }
      for (std::uint32_t i = 1; i <= radius; ++i) {
        const float* left = lines[radius - i] + k;
        const float* right = lines[radius + i] + k;
        for (std::uint32_t b = 0; b < 4; ++b) {
          acc[b] = step(acc[b], load_lane(left + b * kLaneFloats),
                        load_lane(right + b * kLaneFloats), i);
        }
      }
      for (std::uint32_t b = 0; b < 4; ++b) {
        store_lane(o + k + b * kLaneFloats, finish(acc[b]));
      }
    }
    for (; k < n; ++k) {
      float acc = start(centre[k]);
      for (std::uint32_t i = 1; i <= radius; ++i) {
        acc = step(acc, lines[radius - i][k], lines[radius + i][k], i);
      }
      o[k] = finish(acc);
    }
  }

  // Beyond a line's ends: its first or last value, or (for the minimum) nothing at all,
  // which reads as +infinity.
  enum class Ends : std::uint8_t { Clamped, Cut };

  // Along rows, line i of the window is the padded row shifted by i; along columns, it is the
  // row i away, clamped into the grid or, cut, a row of +infinity.
  template <class Start, class Step, class Finish>
  void run(Along along, std::span<const float> in, std::span<float> out, std::uint32_t radius,
           Ends ends, Start start, Step step, Finish finish) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    std::vector<const float*>& lines = work_.lines;
    lines.resize(2 * static_cast<std::size_t>(radius) + 1);
    std::vector<float>& padded = work_.padded;
    if (along == Along::Rows) {
      padded.resize(static_cast<std::size_t>(width_) + 2 * radius);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = padded.data() + i;
      }
      for (std::uint32_t j = 0; j < height_; ++j) {
        const float* row = in.data() + static_cast<std::size_t>(j) * width_;
        std::fill_n(padded.begin(), radius, ends == Ends::Clamped ? row[0] : kInfinity);
        std::copy_n(row, width_, padded.begin() + radius);
        std::fill_n(padded.begin() + radius + width_, radius,
                    ends == Ends::Clamped ? row[width_ - 1] : kInfinity);
        sweep(lines.data(), out.data() + static_cast<std::size_t>(j) * width_, width_, radius,
              start, step, finish);
      }
      return;
    }
    padded.assign(width_, kInfinity);
    const float* beyond = padded.data();
    const auto last = static_cast<std::int64_t>(height_) - 1;
    for (std::uint32_t j = 0; j < height_; ++j) {
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::int64_t r = static_cast<std::int64_t>(j) + static_cast<std::int64_t>(i) -
                               static_cast<std::int64_t>(radius);
        lines[i] =
            ends == Ends::Cut && (r < 0 || r > last)
                ? beyond
                : in.data() +
                      static_cast<std::size_t>(std::clamp<std::int64_t>(r, 0, last)) * width_;
      }
      sweep(lines.data(), out.data() + static_cast<std::size_t>(j) * width_, width_, radius, start,
            step, finish);
    }
  }

  std::uint32_t width_;
  std::uint32_t height_;
  LineWork& work_;
};

// A separable filter over the whole grid in place: rows into the spare grid, then columns back.
template <class Step>
void rows_then_columns(std::span<float> grid, std::span<float> spare, Step&& step) {
  step(Lines::Along::Rows, std::span<const float>(grid), spare);
  step(Lines::Along::Columns, std::span<const float>(spare), grid);
}

// The exact squared distance transform: along the columns the distance to the nearest pinned
// point of the same column, then along the rows the lower envelope of the parabolas
// (q − p)² + f(p)² over the points p that reach a pin. Every quantity is a small integer; the
// envelope's breakpoints are kept as fractions and compared by cross-multiplying, exactly and
// without a division.
struct DistanceWork {
  std::vector<std::int32_t> vertical;
  std::vector<std::int32_t> sites;
  // Breakpoint k (k ≥ 1) is numerators[k] / denominators[k], the denominator positive.
  std::vector<std::int64_t> numerators;
  std::vector<std::int64_t> denominators;
};

// The rows first_row … end_row − 1 and columns first_col … end_col − 1 of the transform; the
// rest of `out` is left as it was.
struct Window {
  std::uint32_t first_col = 0;
  std::uint32_t end_col = 0;
  std::uint32_t first_row = 0;
  std::uint32_t end_row = 0;
};

// ⌊numerator / denominator⌋ for a positive denominator.
std::int64_t floor_div(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  return quotient - (numerator % denominator != 0 && numerator < 0 ? 1 : 0);
}

// One row's squared distances over the envelope's segments: segment k (of site p) holds the
// points q past its breakpoint and up to the next one, (q − p)² + f(p)² each.
template <class Int>
void write_segments(const std::int32_t* f, const DistanceWork& work, std::size_t top,
                    std::uint32_t first, std::uint32_t end, float* o) {
  auto start_of = [&](std::size_t k) {
    if (k == 0) {
      return static_cast<std::int64_t>(first);
    }
    if (k == top) {
      return static_cast<std::int64_t>(end);
    }
    return std::clamp<std::int64_t>(floor_div(work.numerators[k], work.denominators[k]) + 1, first,
                                    end);
  };
  std::int64_t from = start_of(0);
  for (std::size_t k = 0; k < top && from < end; ++k) {
    const std::int64_t to = std::max(start_of(k + 1), from);
    const auto p = static_cast<Int>(work.sites[k]);
    const auto d = static_cast<Int>(f[work.sites[k]]);
    const Int dd = d * d;
    for (auto q = static_cast<Int>(from); q < static_cast<Int>(to); ++q) {
      o[q] = static_cast<float>((q - p) * (q - p) + dd);
    }
    from = to;
  }
}

// Points whose squared distance in their column is `reach` or more are left out: where the
// distance is less than `reach` it is exact, elsewhere it is `reach` or more.
void squared_distances_into(std::span<const std::uint8_t> flags, std::uint32_t width,
                            std::uint32_t height, std::uint8_t mask, std::span<float> out,
                            DistanceWork& work, Window window, std::int64_t reach) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  window.end_col = std::min(window.end_col, width);
  window.end_row = std::min(window.end_row, height);
  for (std::uint32_t j = window.first_row; j < window.end_row && out.size() >= count; ++j) {
    float* o = out.data() + static_cast<std::size_t>(j) * width;
    std::fill(o + window.first_col, o + std::max(window.first_col, window.end_col), kUnreached);
  }
  if (count == 0 || flags.size() < count || out.size() < count ||
      window.first_col >= window.end_col) {
    return;
  }
  // A column with no pin keeps its distance far beyond any grid, so that it never wins.
  constexpr std::int32_t kNone = 1 << 28;
  auto& vertical = work.vertical;
  vertical.resize(count);
  for (std::uint32_t k = 0; k < width; ++k) {
    vertical[k] = (flags[k] & mask) != 0 ? 0 : kNone;
  }
  for (std::uint32_t j = 1; j < height; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * width;
    for (std::uint32_t k = 0; k < width; ++k) {
      const std::int32_t above = vertical[row - width + k];
      vertical[row + k] = (flags[row + k] & mask) != 0 ? 0 : std::min(above + 1, kNone);
    }
  }
  for (std::uint32_t j = height - 1; j-- > 0;) {
    const std::size_t row = static_cast<std::size_t>(j) * width;
    for (std::uint32_t k = 0; k < width; ++k) {
      vertical[row + k] = std::min(vertical[row + k], vertical[row + width + k] + 1);
    }
  }
  work.sites.resize(width);
  work.numerators.resize(width);
  work.denominators.resize(width);
  // Every squared distance of a grid this small is a 32-bit integer.
  const bool small = width <= 32768 && height <= 32768;
  for (std::uint32_t j = window.first_row; j < window.end_row; ++j) {
    const std::int32_t* f = vertical.data() + static_cast<std::size_t>(j) * width;
    auto parabola = [f](std::int64_t p) {
      const std::int64_t d = f[p];
      return d * d + p * p;
    };
    std::size_t top = 0;
    for (std::int64_t p = 0; p < static_cast<std::int64_t>(width); ++p) {
      if (f[p] >= kNone || static_cast<std::int64_t>(f[p]) * f[p] >= reach) {
        continue;
      }
      const std::int64_t fp = parabola(p);
      std::int64_t numerator = 0;
      std::int64_t denominator = 1;
      while (top > 0) {
        const std::int32_t q = work.sites[top - 1];
        numerator = fp - parabola(q);
        denominator = 2 * (p - q);
        // The first site's interval reaches back without end.
        if (top > 1 &&
            numerator * work.denominators[top - 1] <= work.numerators[top - 1] * denominator) {
          --top;
          continue;
        }
        break;
      }
      work.sites[top] = static_cast<std::int32_t>(p);
      work.numerators[top] = numerator;
      work.denominators[top] = denominator;
      ++top;
    }
    if (top == 0) {
      continue;
    }
    float* o = out.data() + static_cast<std::size_t>(j) * width;
    if (small) {
      write_segments<std::int32_t>(f, work, top, window.first_col, window.end_col, o);
    } else {
      write_segments<std::int64_t>(f, work, top, window.first_col, window.end_col, o);
    }
  }
}

}  // namespace

Stencil Stencil::at(const GroundSource& source, std::uint32_t vx, std::uint32_t vy) {
  Stencil stencil;
  stencil.vx = vx;
  stencil.vy = vy;
  float last = 0.0F;
  for (int r = 0; r < 6; ++r) {
    const std::uint32_t y = clamp_vertex(static_cast<std::int64_t>(vy) - 2 + r);
    for (int c = 0; c < 6; ++c) {
      const std::uint32_t x = clamp_vertex(static_cast<std::int64_t>(vx) - 2 + c);
      const GroundVertex v = read_vertex(source, x, y, last);
      stencil.vertices[static_cast<std::size_t>(r * 6 + c)] = v;
      last = v.height;
    }
  }
  return stencil;
}

Point Point::from_stencil(const Stencil& stencil, float x, float y) {
  const CellCorners cell(stencil);
  const float u = cell.u_of(x);
  const float v = cell.v_of(y);
  const Facet facet = cell.facet(u, v);
  Point point;
  point.gradient_x = facet.gradient_x;
  point.gradient_y = facet.gradient_y;
  point.retail = facet.height;
  point.smooth = facet.height;
  point.walkable =
      facet.gradient_x * facet.gradient_x + facet.gradient_y * facet.gradient_y <= kWalkableSlope;
  point.on_road = cell.on_road(u, v);
  point.water = cell.water(u, v);
  return point;
}

namespace {

// Facets::build into `facets`, its list reused.
void build_facets(Facets& facets, const GroundSource& source, std::int32_t first_x,
                  std::int32_t first_y, std::int32_t last_x, std::int32_t last_y) {
  facets.heights.clear();
  facets.x = first_x;
  facets.y = first_y;
  facets.width = 0;
  facets.height = 0;
  if (last_x < first_x || last_y < first_y) {
    return;
  }
  facets.width = static_cast<std::uint32_t>(static_cast<std::int64_t>(last_x) - first_x + 1);
  facets.height = static_cast<std::uint32_t>(static_cast<std::int64_t>(last_y) - first_y + 1);
  facets.heights.reserve(static_cast<std::size_t>(facets.width) * facets.height);
  float last = 0.0F;
  for (std::int64_t vy = first_y; vy <= last_y; ++vy) {
    for (std::int64_t vx = first_x; vx <= last_x; ++vx) {
      const auto v = source.vertex(clamp_vertex(vx), clamp_vertex(vy), last);
      last = v ? v->height : 0.0F;
      facets.heights.push_back(last);
    }
  }
}

// The stored height of a vertex, its index clamped into the rectangle.
float stored(const Facets& facets, std::uint32_t vx, std::uint32_t vy) {
  if (facets.width == 0 || facets.height == 0) {
    return 0.0F;
  }
  const auto col =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(vx) - facets.x, 0, facets.width - 1);
  const auto row =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(vy) - facets.y, 0, facets.height - 1);
  const auto index = static_cast<std::size_t>(row * facets.width + col);
  return index < facets.heights.size() ? facets.heights[index] : 0.0F;
}

// The corners of one stored cell, read once.
CellHeights stored_cell(const Facets& facets, std::uint32_t x, std::uint32_t y) {
  return CellHeights{x,
                     y,
                     sw_to_ne_cut(x, y),
                     stored(facets, x, y),
                     stored(facets, x + 1, y),
                     stored(facets, x, y + 1),
                     stored(facets, x + 1, y + 1)};
}

// The memory the rounding reuses.
struct RoundWork {
  // The three copies, the levels and a spare grid.
  std::vector<float> grids;
  LineWork lines;
  std::vector<float> weights;
  // Every row of samples crosses the same cells: each column's cell and fraction of it.
  std::vector<std::uint32_t> column_cells;
  std::vector<float> column_u;
};

// Rounded::build into `rounded`, its list reused.
void build_rounded(Rounded& rounded, const Facets& facets, std::uint32_t width,
                   std::uint32_t height, const Knobs& knobs, float origin_x, float origin_y,
                   RoundWork& work) {
  rounded.x = origin_x;
  rounded.y = origin_y;
  rounded.width = width;
  rounded.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  rounded.heights.resize(count);
  // Sample (k, j) is the facet height at (origin x + 2k, origin y + 2j); a cell's corners are
  // read again only when the samples move into the next cell.
  work.column_cells.resize(width);
  work.column_u.resize(width);
  for (std::uint32_t k = 0; k < width; ++k) {
    const float x = origin_x + kSampleSpacing * static_cast<float>(k);
    const std::uint32_t cx = cell_of(x);
    work.column_cells[k] = cx;
    work.column_u[k] = std::clamp(x / kCellLength - static_cast<float>(cx), 0.0F, 1.0F);
  }
  for (std::uint32_t j = 0; j < height; ++j) {
    const float y = origin_y + kSampleSpacing * static_cast<float>(j);
    const std::uint32_t cy = cell_of(y);
    const float v = std::clamp(y / kCellLength - static_cast<float>(cy), 0.0F, 1.0F);
    float* row = rounded.heights.data() + static_cast<std::size_t>(j) * width;
    std::optional<CellHeights> cell;
    for (std::uint32_t k = 0; k < width; ++k) {
      const std::uint32_t cx = work.column_cells[k];
      if (!cell || cell->cx != cx) {
        cell = stored_cell(facets, cx, cy);
      }
      row[k] = cell->facet(work.column_u[k], v).height;
    }
  }
  const float round_width = knob(knobs, Knob::round_width);
  if (!(round_width >= 2.0F) || count == 0) {
    return;
  }
  const std::span<const float> samples(rounded.heights);

  work.grids.resize(5 * count);
  const std::span<float> grids(work.grids);
  Lines lines(width, height, work.lines);
  std::array<std::span<float>, 3> copies{};
  for (std::size_t c = 0; c < 3; ++c) {
    copies[c] = grids.subspan(c * count, count);
  }
  const std::span<float> levels = grids.subspan(3 * count, count);
  const std::span<float> spare = grids.subspan(4 * count, count);

  std::vector<float>& weights = work.weights;
  for (std::size_t c = 0; c < 3; ++c) {
    const float sigma = kCopyWidths[c] * round_width;
    const auto radius = static_cast<std::uint32_t>(std::max(0.0F, std::ceil(1.25F * sigma)));
    const float spread = std::max(2.0F * sigma * sigma, 0.000001F);
    weights.resize(radius + 1);
    for (std::uint32_t i = 0; i <= radius; ++i) {
      const auto reach = kSampleSpacing * static_cast<float>(i);
      weights[i] = primitives::math::expf(-(reach * reach) / spread);
    }
    // Each copy is the samples filtered along the rows, then along the columns.
    lines.gaussian(Lines::Along::Rows, samples, spare, weights);
    lines.gaussian(Lines::Along::Columns, spare, copies[c], weights);
  }

  // How many copies a sample may take before the rounding leaves the facets by more than the
  // cap, the last one in part.
  const float cap = std::max(knob(knobs, Knob::round_cap), 0.0F);
  for (std::size_t s = 0; s < count; ++s) {
    float level = 0.0F;
    float previous = 0.0F;
    for (const auto& copy : copies) {
      const float d = std::max(std::fabs(copy[s] - samples[s]), previous);
      if (d > cap) {
        level += (cap - previous) / (d - previous);
        break;
      }
      level += 1.0F;
      previous = d;
    }
    levels[s] = level;
  }

  // Shrink the levels so that a sharp crease pulls its neighbours down, then soften them.
  const auto reach = static_cast<std::uint32_t>(std::ceil(round_width));
  rows_then_columns(levels, spare,
                    [&](Lines::Along along, std::span<const float> in, std::span<float> out) {
                      lines.minimum(along, in, out, reach);
                    });
  for (int pass = 0; pass < 2; ++pass) {
    rows_then_columns(levels, spare,
                      [&](Lines::Along along, std::span<const float> in, std::span<float> out) {
                        lines.mean(along, in, out, reach / 2);
                      });
  }

  for (std::size_t s = 0; s < count; ++s) {
    const float level = levels[s];
    const auto b = static_cast<std::size_t>(std::min(std::floor(std::max(level, 0.0F)), 2.0F));
    const float lower = b == 0 ? samples[s] : copies[b - 1][s];
    const float upper = copies[b][s];
    const float t = std::clamp(level - static_cast<float>(b), 0.0F, 1.0F);
    spare[s] = lower + t * (upper - lower);
  }
  std::copy(spare.begin(), spare.end(), rounded.heights.begin());
}

}  // namespace

Facets Facets::build(const GroundSource& source, std::int32_t first_x, std::int32_t first_y,
                     std::int32_t last_x, std::int32_t last_y) {
  Facets facets;
  build_facets(facets, source, first_x, first_y, last_x, last_y);
  return facets;
}

float Facets::facet(float px, float py) const {
  return stored_cell(*this, cell_of(px), cell_of(py)).height_at(px, py);
}

Rounded Rounded::build(const Facets& facets, std::uint32_t width, std::uint32_t height,
                       const Knobs& knobs, float origin_x, float origin_y) {
  Rounded rounded;
  RoundWork work;
  build_rounded(rounded, facets, width, height, knobs, origin_x, origin_y, work);
  return rounded;
}

float Rounded::at(float px, float py) const {
  return bilinear(heights, width, height, (px - x) / kSampleSpacing, (py - y) / kSampleSpacing);
}

std::vector<float> squared_distances(std::span<const std::uint8_t> flags, std::uint32_t width,
                                     std::uint32_t height, std::uint8_t mask) {
  std::vector<float> out(static_cast<std::size_t>(width) * height, kUnreached);
  DistanceWork work;
  squared_distances_into(flags, width, height, mask, out, work, {0, width, 0, height},
                         std::numeric_limits<std::int64_t>::max());
  return out;
}

namespace {

constexpr std::uint8_t kHardPin = 1;
constexpr std::uint8_t kRoadPin = 2;

// The smooth step that takes a pin's weight from 0 at the pin to 1 at the fade distance.
float fade(float distance, float pin_fade) {
  const float t = std::clamp(distance / pin_fade, 0.0F, 1.0F);
  return t * t * t * (t * (t * 6.0F - 15.0F) + 10.0F);
}

// The fades of a positive fade distance by squared distance: entry n for √n, up to the first
// n that reaches the fade distance, whose fade (the whole one) every farther distance shares.
// The squared distances are whole numbers, or kUnreached. Empty for a fade distance so long
// that the list would be.
void fade_by_squared_distance(std::vector<float>& fades, float pin_fade) {
  constexpr std::uint32_t kMostEntries = 1 << 16;
  fades.clear();
  for (std::uint32_t n = 0; n < kMostEntries; ++n) {
    const float distance = std::sqrt(static_cast<float>(n));
    fades.push_back(fade(distance, pin_fade));
    if (distance / pin_fade >= 1.0F) {
      return;
    }
  }
  fades.clear();
}

void pin_footprint(const Footprint& f, std::span<std::uint8_t> flags, std::uint32_t side, float x0,
                   float y0) {
  const float reach =
      std::sqrt(f.half_length * f.half_length + f.half_width * f.half_width) + f.margin + 1.0F;
  if (!std::isfinite(reach) || !std::isfinite(f.centre_x) || !std::isfinite(f.centre_y)) {
    return;
  }
  const auto last = static_cast<float>(side - 1);
  auto range = [&](float centre, float origin, std::uint32_t& low, std::uint32_t& high) {
    const float lo = std::ceil(centre - reach - origin);
    const float hi = std::floor(centre + reach - origin);
    if (hi < 0.0F || lo > last) {
      return false;
    }
    low = static_cast<std::uint32_t>(std::max(lo, 0.0F));
    high = static_cast<std::uint32_t>(std::min(hi, last));
    return low <= high;
  };
  std::uint32_t col_low = 0;
  std::uint32_t col_high = 0;
  std::uint32_t row_low = 0;
  std::uint32_t row_high = 0;
  if (!range(f.centre_x, x0, col_low, col_high) || !range(f.centre_y, y0, row_low, row_high)) {
    return;
  }
  for (std::uint32_t row = row_low; row <= row_high; ++row) {
    const float dy = y0 + static_cast<float>(row) - f.centre_y;
    for (std::uint32_t col = col_low; col <= col_high; ++col) {
      const float dx = x0 + static_cast<float>(col) - f.centre_x;
      const float a = std::fabs(dx * f.direction_x + dy * f.direction_y);
      const float b = std::fabs(dy * f.direction_x - dx * f.direction_y);
      const float ea = std::max(a - f.half_length, 0.0F);
      const float eb = std::max(b - f.half_width, 0.0F);
      if (std::sqrt(ea * ea + eb * eb) - f.margin <= 0.0F) {
        flags[static_cast<std::size_t>(row) * side + col] |= kHardPin;
      }
    }
  }
}

// Columns of the work grid that lie in the same cell.
struct CellRun {
  std::uint32_t cell = 0;  // among the row's cells
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

}  // namespace

struct BlockFieldWork::Buffers {
  std::vector<std::uint8_t> flags;
  std::vector<std::uint32_t> column_cell;
  std::vector<float> column_u;
  std::vector<CellRun> runs;
  std::vector<CellCorners> cells;
  Facets facets;
  Rounded rounded;
  RoundWork round;
  std::vector<float> distances;
  DistanceWork distance;
  std::vector<Tap> column_taps;
  std::vector<Tap> row_taps;
  std::vector<float> fades;
};

BlockFieldWork::BlockFieldWork() : buffers_(std::make_unique<Buffers>()) {}
BlockFieldWork::~BlockFieldWork() = default;
BlockFieldWork::BlockFieldWork(BlockFieldWork&&) noexcept = default;
BlockFieldWork& BlockFieldWork::operator=(BlockFieldWork&&) noexcept = default;

BlockField block_field(const GroundSource& source, std::uint32_t block_x, std::uint32_t block_y,
                       std::span<const Footprint> footprints, const Knobs& knobs) {
  BlockFieldWork work;
  return block_field(source, block_x, block_y, footprints, knobs, work);
}

BlockField block_field(const GroundSource& source, std::uint32_t block_x, std::uint32_t block_y,
                       std::span<const Footprint> footprints, const Knobs& knobs,
                       BlockFieldWork& work) {
  if (!work.buffers_) {
    work.buffers_ = std::make_unique<BlockFieldWork::Buffers>();
  }
  BlockFieldWork::Buffers& buffers = *work.buffers_;
  const float pin_fade = knob(knobs, Knob::pin_fade);
  const std::int32_t margin =
      std::min(static_cast<std::int32_t>(std::ceil(std::max(pin_fade, 0.0F))) + 2, kMostMargin);
  const auto side = static_cast<std::uint32_t>(static_cast<std::int32_t>(kFieldSide) + 2 * margin);
  const std::size_t count = static_cast<std::size_t>(side) * side;
  const auto x0 = static_cast<std::int32_t>(block_x * 192) - margin;
  const auto y0 = static_cast<std::int32_t>(block_y * 192) - margin;
  const auto inner = static_cast<std::uint32_t>(margin);

  BlockField field;
  field.block_x = block_x;
  field.block_y = block_y;
  field.offsets.resize(static_cast<std::size_t>(kFieldSide) * kFieldSide);
  field.weights.resize(static_cast<std::size_t>(kFieldSide) * kFieldSide);

  // The work grid's points, a row of cells at a time: each cell's stencil is read once, when
  // the scan enters its row of cells. The pins need every point's water and road; the block's
  // own points keep their retail height, held in the offsets until the end.
  std::vector<std::uint8_t>& flags = buffers.flags;
  flags.assign(count, 0);
  {
    const bool pin_water = knobs.on(Knob::pin_water);
    const float water_level = knob(knobs, Knob::pin_water_level);
    const bool pin_roads = knobs.on(Knob::pin_roads);
    const std::uint32_t first_cx = cell_of(static_cast<float>(x0));
    const std::uint32_t last_cx = cell_of(static_cast<float>(x0) + static_cast<float>(side - 1));
    // Every row crosses the same cells: a column's cell and its fraction of it are worked
    // out once, and so are the runs of columns in one cell.
    std::vector<std::uint32_t>& column_cell = buffers.column_cell;
    std::vector<float>& column_u = buffers.column_u;
    column_cell.resize(side);
    column_u.resize(side);
    buffers.runs.clear();
    for (std::uint32_t col = 0; col < side; ++col) {
      const auto x = static_cast<float>(x0 + static_cast<std::int32_t>(col));
      const std::uint32_t cx = cell_of(x);
      column_cell[col] = cx - first_cx;
      column_u[col] = std::clamp(x / kCellLength - static_cast<float>(cx), 0.0F, 1.0F);
      if (buffers.runs.empty() || buffers.runs.back().cell != column_cell[col]) {
        buffers.runs.push_back({column_cell[col], col, col});
      }
      buffers.runs.back().end = col + 1;
    }
    std::vector<CellCorners>& cells = buffers.cells;
    cells.clear();
    cells.reserve(last_cx - first_cx + 1);
    std::uint32_t cell_row = std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t row = 0; row < side; ++row) {
      const auto y = static_cast<float>(y0 + static_cast<std::int32_t>(row));
      const std::uint32_t cy = cell_of(y);
      if (cy != cell_row) {
        cells.clear();
        for (std::uint32_t cx = first_cx; cx <= last_cx; ++cx) {
          cells.emplace_back(Stencil::at(source, cx, cy));
        }
        cell_row = cy;
      }
      const float v = cells.front().v_of(y);
      const bool block_row = row >= inner && row < inner + kFieldSide;
      std::uint8_t* row_flags = flags.data() + static_cast<std::size_t>(row) * side;
      for (const CellRun& run : buffers.runs) {
        const CellCorners& cell = cells[run.cell];
        // A cell with no water corner has no water anywhere, one with four is all water.
        const float wet = cell.w00 + cell.w10 + cell.w01 + cell.w11;
        if (pin_water && wet == 4.0F) {
          if (1.0F >= water_level) {
            std::for_each(row_flags + run.first, row_flags + run.end,
                          [](std::uint8_t& f) { f |= kHardPin; });
          }
        } else if (pin_water && wet != 0.0F) {
          for (std::uint32_t col = run.first; col < run.end; ++col) {
            const float water = cell.water(column_u[col], v);
            if (water > 0.0F && water >= water_level) {
              row_flags[col] |= kHardPin;
            }
          }
        }
        if (pin_roads && cell.roads != 0) {
          for (std::uint32_t col = run.first; col < run.end; ++col) {
            if (cell.on_road(column_u[col], v)) {
              row_flags[col] |= kRoadPin;
            }
          }
        }
      }
      if (block_row) {
        float* retail = field.offsets.data() + static_cast<std::size_t>(row - inner) * kFieldSide;
        for (std::uint32_t x = 0; x < kFieldSide; ++x) {
          const std::uint32_t col = x + inner;
          retail[x] = cells[column_cell[col]].facet(column_u[col], v).height;
        }
      }
    }
  }
  for (const Footprint& footprint : footprints) {
    pin_footprint(footprint, flags, side, static_cast<float>(x0), static_cast<float>(y0));
  }

  // The rounded surface over the work grid and an apron wide enough for its widest Gaussian.
  const float r = std::max(knob(knobs, Knob::round_width), 0.0F);
  const float apron = 7.0F * r + 4.0F;
  const float ox = 2.0F * std::floor((static_cast<float>(x0) - apron) / 2.0F);
  const float oy = 2.0F * std::floor((static_cast<float>(y0) - apron) / 2.0F);
  const float extent = static_cast<float>(2 * margin + 192) + 2.0F * apron + 2.0F;
  build_facets(buffers.facets, source, static_cast<std::int32_t>(std::floor(ox / kCellLength)),
               static_cast<std::int32_t>(std::floor(oy / kCellLength)),
               static_cast<std::int32_t>(std::floor((ox + extent) / kCellLength)) + 1,
               static_cast<std::int32_t>(std::floor((oy + extent) / kCellLength)) + 1);
  const auto samples = static_cast<std::uint32_t>(std::ceil(extent / 2.0F)) + 1;
  const Rounded& rounded = buffers.rounded;
  build_rounded(buffers.rounded, buffers.facets, samples, samples, knobs, ox, oy, buffers.round);

  // The squared distances to the nearest hard pin and the nearest road pin, at the block's
  // own points. Every distance at which a pin's fade is whole weighs the same: pins no nearer
  // than that along their column are left out.
  std::vector<float>& fades = buffers.fades;
  fades.clear();
  if (pin_fade > 0.0F) {
    fade_by_squared_distance(fades, pin_fade);
  }
  const std::int64_t reach = fades.empty() ? std::numeric_limits<std::int64_t>::max()
                                           : static_cast<std::int64_t>(fades.size() - 1);
  buffers.distances.resize(2 * count);
  const std::span<float> hard = std::span<float>(buffers.distances).first(count);
  const std::span<float> road = std::span<float>(buffers.distances).last(count);
  const Window block{inner, inner + kFieldSide, inner, inner + kFieldSide};
  squared_distances_into(flags, side, side, kHardPin, hard, buffers.distance, block, reach);
  squared_distances_into(flags, side, side, kRoadPin, road, buffers.distance, block, reach);

  // Where the block's points read the rounded surface: a column's taps serve every row.
  buffers.column_taps.resize(kFieldSide);
  buffers.row_taps.resize(kFieldSide);
  for (std::uint32_t k = 0; k < kFieldSide; ++k) {
    const auto g = static_cast<float>(x0 + margin + static_cast<std::int32_t>(k));
    buffers.column_taps[k] = tap_of((g - rounded.x) / kSampleSpacing, rounded.width);
    const auto h = static_cast<float>(y0 + margin + static_cast<std::int32_t>(k));
    buffers.row_taps[k] = tap_of((h - rounded.y) / kSampleSpacing, rounded.height);
  }
  const float* smooth = rounded.heights.data();
  const std::size_t smooth_width = rounded.width;
  const auto smooth_at = [smooth, smooth_width](std::uint32_t a, std::uint32_t b) {
    return smooth[static_cast<std::size_t>(b) * smooth_width + a];
  };

  const float keep = knob(knobs, Knob::pin_road_keep);
  const float round = knob(knobs, Knob::round);
  const auto faded = [&fades, pin_fade](float squared) {
    if (fades.empty()) {
      return fade(std::sqrt(squared), pin_fade);
    }
    const std::size_t last = fades.size() - 1;
    return squared < static_cast<float>(last) ? fades[static_cast<std::size_t>(squared)]
                                              : fades[last];
  };
  for (std::uint32_t y = 0; y < kFieldSide; ++y) {
    const Tap& row_tap = buffers.row_taps[y];
    for (std::uint32_t x = 0; x < kFieldSide; ++x) {
      const std::size_t s = static_cast<std::size_t>(y + inner) * side + (x + inner);
      float weight = 0.0F;
      if ((flags[s] & kHardPin) == 0) {
        if (pin_fade > 0.0F) {
          weight = faded(hard[s]) * (faded(road[s]) * (1.0F - keep) + keep);
        } else {
          const float beyond_hard = std::sqrt(hard[s]) >= pin_fade ? 1.0F : 0.0F;
          const float beyond_road = std::sqrt(road[s]) >= pin_fade ? 1.0F : 0.0F;
          weight = beyond_hard * (beyond_road * (1.0F - keep) + keep);
        }
      }
      const std::size_t out = static_cast<std::size_t>(y) * kFieldSide + x;
      const float retail = field.offsets[out];
      field.weights[out] = weight;
      field.offsets[out] =
          weight * round * (blend(smooth_at, buffers.column_taps[x], row_tap) - retail);
    }
  }
  return field;
}

float retail_height(const GroundSource& source, float x, float y) {
  const Stencil stencil = Stencil::at(source, cell_of(x), cell_of(y));
  return Point::from_stencil(stencil, x, y).retail;
}

float sample(std::span<const float> offsets, float x, float y) {
  return bilinear(offsets, kFieldSide, kFieldSide, x, y);
}

float body_offset(const OffsetSampler& sampler, float body_radius, float x, float y) {
  const float r = body_radius / 2.0F;
  if (!(r >= 0.05F)) {
    return sampler(x, y);
  }
  constexpr double kRadiansPerDegree = 0.017453292519943295;
  auto around = [&](float degrees, float distance) {
    const auto a = static_cast<float>(degrees * kRadiansPerDegree);
    return sampler(x + distance * primitives::math::cosf(a),
                   y + distance * primitives::math::sinf(a));
  };
  float sum = 2.0F * sampler(x, y);
  for (const float degrees : {0.0F, 90.0F, 180.0F, 270.0F}) {
    sum += around(degrees, r / 2.0F);
  }
  for (const float degrees : {45.0F, 135.0F, 225.0F, 315.0F}) {
    sum += 0.5F * around(degrees, r);
  }
  return sum / 8.0F;
}

}  // namespace ostrel::terrain
