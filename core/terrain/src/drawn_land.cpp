#include "grid.hpp"

#include <ostrel/primitives/math.hpp>
#include <ostrel/terrain/drawn_land.hpp>
#include <ostrel/terrain/land.hpp>
#include <ostrel/terrain/scenery.hpp>

#include <algorithm>
#include <cmath>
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

// Bilinear over a row-major grid at fractional sample coordinates, clamped into it (the cell
// at most the one before the last); a value beyond the list reads 0.
float bilinear(std::span<const float> grid, std::uint32_t width, std::uint32_t height, float fx,
               float fy) {
  if (width == 0 || height == 0) {
    return 0.0F;
  }
  auto axis = [](float f, std::uint32_t size, std::uint32_t& first, float& t) {
    const auto last = static_cast<float>(size - 1);
    f = std::isnan(f) ? 0.0F : std::clamp(f, 0.0F, last);
    first = size < 2 ? 0 : std::min(static_cast<std::uint32_t>(f), size - 2);
    t = f - static_cast<float>(first);
  };
  std::uint32_t i = 0;
  std::uint32_t j = 0;
  float t = 0.0F;
  float s = 0.0F;
  axis(fx, width, i, t);
  axis(fy, height, j, s);
  const std::uint32_t i1 = std::min(i + 1, width - 1);
  const std::uint32_t j1 = std::min(j + 1, height - 1);
  auto at = [&](std::uint32_t a, std::uint32_t b) {
    const std::size_t index = static_cast<std::size_t>(b) * width + a;
    return index < grid.size() ? grid[index] : 0.0F;
  };
  const float low = at(i, j) + t * (at(i1, j) - at(i, j));
  const float high = at(i, j1) + t * (at(i1, j1) - at(i, j1));
  return low + s * (high - low);
}

// A knob clamped into its range, a NaN as the range's low end.
float knob(const Knobs& knobs, Knob which) {
  const KnobInfo& info = knob_info(which);
  const float value = knobs[which];
  return std::isnan(value) ? info.low : std::clamp(value, info.low, info.high);
}

// The line filters of the rounded surface over a row-major grid, along its rows or along its
// columns. Every output is the same sum in the same order either way; the inner loops run over
// contiguous values without edge tests, so that they vectorise.
class Lines {
 public:
  enum class Along : std::uint8_t { Rows, Columns };

  Lines(std::uint32_t width, std::uint32_t height, std::vector<float>& scratch)
      : width_(width), height_(height), scratch_(scratch) {}

  // out[k] = (w0·s[k] + Σ wi·(s[k−i] + s[k+i])) / (w0 + 2·Σ wi), ends clamped.
  void gaussian(Along along, std::span<const float> in, std::span<float> out,
                std::span<const float> weights) {
    const auto radius = static_cast<std::uint32_t>(weights.size() - 1);
    float sum = 0.0F;
    for (std::uint32_t i = 1; i <= radius; ++i) {
      sum += weights[i];
    }
    const float norm = weights[0] + 2.0F * sum;
    run(along, in, out, radius, Ends::Clamped, [&](auto&& line, float* o, std::uint32_t n) {
      sweep(
          line, o, n, radius, [&](float c) { return weights[0] * c; },
          [&](float acc, float l, float r, std::uint32_t i) { return acc + weights[i] * (l + r); });
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] /= norm;
      }
    });
  }

  // out[k] = the least of s[k−r … k+r], the window cut at the ends.
  void minimum(Along along, std::span<const float> in, std::span<float> out, std::uint32_t radius) {
    run(along, in, out, radius, Ends::Cut, [&](auto&& line, float* o, std::uint32_t n) {
      sweep(
          line, o, n, radius, [](float c) { return c; },
          [](float acc, float l, float r, std::uint32_t) {
            const float m = r < l ? r : l;
            return m < acc ? m : acc;
          });
    });
  }

  // out[k] = the mean of s[k−r … k+r] over the full window, ends clamped.
  void mean(Along along, std::span<const float> in, std::span<float> out, std::uint32_t radius) {
    const auto window = static_cast<float>(2 * radius + 1);
    run(along, in, out, radius, Ends::Clamped, [&](auto&& line, float* o, std::uint32_t n) {
      sweep(
          line, o, n, radius, [](float c) { return c; },
          [](float acc, float l, float r, std::uint32_t) { return acc + (l + r); });
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] /= window;
      }
    });
  }

 private:
  // o[k] = start(line(0)[k]), then for i = 1 … radius in turn
  // o[k] = step(o[k], line(−i)[k], line(+i)[k], i).
  template <class Line, class Start, class Step>
  static void sweep(Line&& line, float* o, std::uint32_t n, std::uint32_t radius, Start start,
                    Step step) {
    const float* centre = line(0);
    for (std::uint32_t k = 0; k < n; ++k) {
      o[k] = start(centre[k]);
    }
    for (std::uint32_t i = 1; i <= radius; ++i) {
      const float* left = line(-static_cast<std::int32_t>(i));
      const float* right = line(static_cast<std::int32_t>(i));
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] = step(o[k], left[k], right[k], i);
      }
    }
  }

  // Beyond a line's ends: its first or last value, or (for the minimum) nothing at all,
  // which reads as +infinity.
  enum class Ends : std::uint8_t { Clamped, Cut };

  // Along rows, `line(i)` is the padded row shifted by i; along columns, it is the row i away,
  // clamped into the grid or, cut, a row of +infinity.
  template <class Filter>
  void run(Along along, std::span<const float> in, std::span<float> out, std::uint32_t radius,
           Ends ends, Filter&& filter) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (along == Along::Rows) {
      scratch_.resize(static_cast<std::size_t>(width_) + 2 * radius);
      for (std::uint32_t j = 0; j < height_; ++j) {
        const float* row = in.data() + static_cast<std::size_t>(j) * width_;
        std::fill_n(scratch_.begin(), radius, ends == Ends::Clamped ? row[0] : kInfinity);
        std::copy_n(row, width_, scratch_.begin() + radius);
        std::fill_n(scratch_.begin() + radius + width_, radius,
                    ends == Ends::Clamped ? row[width_ - 1] : kInfinity);
        const float* centre = scratch_.data() + radius;
        filter([centre](std::int32_t i) { return centre + i; },
               out.data() + static_cast<std::size_t>(j) * width_, width_);
      }
      return;
    }
    scratch_.assign(width_, kInfinity);
    const float* beyond = scratch_.data();
    const auto last = static_cast<std::int64_t>(height_) - 1;
    for (std::uint32_t j = 0; j < height_; ++j) {
      auto line = [&](std::int32_t i) {
        const std::int64_t r = static_cast<std::int64_t>(j) + i;
        if (ends == Ends::Cut && (r < 0 || r > last)) {
          return beyond;
        }
        return in.data() + static_cast<std::size_t>(std::clamp<std::int64_t>(r, 0, last)) * width_;
      };
      filter(line, out.data() + static_cast<std::size_t>(j) * width_, width_);
    }
  }

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<float>& scratch_;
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

void squared_distances_into(std::span<const std::uint8_t> flags, std::uint32_t width,
                            std::uint32_t height, std::uint8_t mask, std::span<float> out,
                            DistanceWork& work) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::fill(out.begin(), out.end(), kUnreached);
  if (count == 0 || flags.size() < count || out.size() < count) {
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
  for (std::uint32_t j = 0; j < height; ++j) {
    const std::int32_t* f = vertical.data() + static_cast<std::size_t>(j) * width;
    auto parabola = [f](std::int64_t p) {
      const std::int64_t d = f[p];
      return d * d + p * p;
    };
    std::size_t top = 0;
    for (std::int64_t p = 0; p < static_cast<std::int64_t>(width); ++p) {
      if (f[p] >= kNone) {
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
    std::size_t at = 0;
    float* o = out.data() + static_cast<std::size_t>(j) * width;
    for (std::int64_t q = 0; q < static_cast<std::int64_t>(width); ++q) {
      while (at + 1 < top && work.numerators[at + 1] < q * work.denominators[at + 1]) {
        ++at;
      }
      const std::int64_t p = work.sites[at];
      const std::int64_t d = f[p];
      o[q] = static_cast<float>((q - p) * (q - p) + d * d);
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

Facets Facets::build(const GroundSource& source, std::int32_t first_x, std::int32_t first_y,
                     std::int32_t last_x, std::int32_t last_y) {
  Facets facets;
  facets.x = first_x;
  facets.y = first_y;
  if (last_x < first_x || last_y < first_y) {
    return facets;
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
  return facets;
}

namespace {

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

}  // namespace

float Facets::facet(float px, float py) const {
  return stored_cell(*this, cell_of(px), cell_of(py)).height_at(px, py);
}

Rounded Rounded::build(const Facets& facets, std::uint32_t width, std::uint32_t height,
                       const Knobs& knobs, float origin_x, float origin_y) {
  Rounded rounded;
  rounded.x = origin_x;
  rounded.y = origin_y;
  rounded.width = width;
  rounded.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  rounded.heights.resize(count);
  // Sample (k, j) is the facet height at (origin x + 2k, origin y + 2j); a cell's corners are
  // read again only when the samples move into the next cell.
  for (std::uint32_t j = 0; j < height; ++j) {
    const float y = origin_y + kSampleSpacing * static_cast<float>(j);
    const std::uint32_t cy = cell_of(y);
    std::optional<CellHeights> cell;
    for (std::uint32_t k = 0; k < width; ++k) {
      const float x = origin_x + kSampleSpacing * static_cast<float>(k);
      const std::uint32_t cx = cell_of(x);
      if (!cell || cell->cx != cx) {
        cell = stored_cell(facets, cx, cy);
      }
      rounded.heights[static_cast<std::size_t>(j) * width + k] = cell->height_at(x, y);
    }
  }
  const float round_width = knob(knobs, Knob::round_width);
  if (!(round_width >= 2.0F) || count == 0) {
    return rounded;
  }
  const std::span<const float> samples(rounded.heights);

  // One block of work memory: the three copies, the levels and a spare grid.
  std::vector<float> work(5 * count);
  std::vector<float> scratch;
  Lines lines(width, height, scratch);
  std::array<std::span<float>, 3> copies{};
  for (std::size_t c = 0; c < 3; ++c) {
    copies[c] = std::span<float>(work).subspan(c * count, count);
  }
  const std::span<float> levels = std::span<float>(work).subspan(3 * count, count);
  const std::span<float> spare = std::span<float>(work).subspan(4 * count, count);

  std::vector<float> weights;
  for (std::size_t c = 0; c < 3; ++c) {
    const float sigma = kCopyWidths[c] * round_width;
    const auto radius = static_cast<std::uint32_t>(std::max(0.0F, std::ceil(1.25F * sigma)));
    const float spread = std::max(2.0F * sigma * sigma, 0.000001F);
    weights.resize(radius + 1);
    for (std::uint32_t i = 0; i <= radius; ++i) {
      const auto reach = kSampleSpacing * static_cast<float>(i);
      weights[i] = primitives::math::expf(-(reach * reach) / spread);
    }
    std::copy(samples.begin(), samples.end(), copies[c].begin());
    rows_then_columns(copies[c], spare,
                      [&](Lines::Along along, std::span<const float> in, std::span<float> out) {
                        lines.gaussian(along, in, out, weights);
                      });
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
  return rounded;
}

float Rounded::at(float px, float py) const {
  return bilinear(heights, width, height, (px - x) / kSampleSpacing, (py - y) / kSampleSpacing);
}

std::vector<float> squared_distances(std::span<const std::uint8_t> flags, std::uint32_t width,
                                     std::uint32_t height, std::uint8_t mask) {
  std::vector<float> out(static_cast<std::size_t>(width) * height, kUnreached);
  DistanceWork work;
  squared_distances_into(flags, width, height, mask, out, work);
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

}  // namespace

BlockField block_field(const GroundSource& source, std::uint32_t block_x, std::uint32_t block_y,
                       std::span<const Footprint> footprints, const Knobs& knobs) {
  const float pin_fade = knob(knobs, Knob::pin_fade);
  const std::int32_t margin =
      std::min(static_cast<std::int32_t>(std::ceil(std::max(pin_fade, 0.0F))) + 2, kMostMargin);
  const auto side = static_cast<std::uint32_t>(static_cast<std::int32_t>(kFieldSide) + 2 * margin);
  const std::size_t count = static_cast<std::size_t>(side) * side;
  const auto x0 = static_cast<std::int32_t>(block_x * 192) - margin;
  const auto y0 = static_cast<std::int32_t>(block_y * 192) - margin;

  BlockField field;
  field.block_x = block_x;
  field.block_y = block_y;
  field.offsets.resize(static_cast<std::size_t>(kFieldSide) * kFieldSide);
  field.weights.resize(static_cast<std::size_t>(kFieldSide) * kFieldSide);

  // The work grid's points, a row of cells at a time: each cell's stencil is read once, when
  // the scan enters its row of cells. The pins need every point's water and road; the block's
  // own points keep their retail height, held in the offsets until the end.
  std::vector<std::uint8_t> flags(count, 0);
  {
    const bool pin_water = knobs.on(Knob::pin_water);
    const float water_level = knob(knobs, Knob::pin_water_level);
    const bool pin_roads = knobs.on(Knob::pin_roads);
    const std::uint32_t first_cx = cell_of(static_cast<float>(x0));
    const std::uint32_t last_cx = cell_of(static_cast<float>(x0) + static_cast<float>(side - 1));
    // Every row crosses the same cells: a column's cell and its fraction of it are worked
    // out once.
    std::vector<std::uint32_t> column_cell(side);
    std::vector<float> column_u(side);
    for (std::uint32_t col = 0; col < side; ++col) {
      const auto x = static_cast<float>(x0 + static_cast<std::int32_t>(col));
      const std::uint32_t cx = cell_of(x);
      column_cell[col] = cx - first_cx;
      column_u[col] = std::clamp(x / kCellLength - static_cast<float>(cx), 0.0F, 1.0F);
    }
    std::vector<CellCorners> cells;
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
      const bool block_row = row >= static_cast<std::uint32_t>(margin) &&
                             row < static_cast<std::uint32_t>(margin) + kFieldSide;
      std::uint8_t* row_flags = flags.data() + static_cast<std::size_t>(row) * side;
      for (std::uint32_t col = 0; col < side; ++col) {
        const CellCorners& cell = cells[column_cell[col]];
        const float u = column_u[col];
        const float water = cell.water(u, v);
        if (pin_water && water > 0.0F && water >= water_level) {
          row_flags[col] |= kHardPin;
        }
        if (pin_roads && cell.on_road(u, v)) {
          row_flags[col] |= kRoadPin;
        }
      }
      if (block_row) {
        float* retail = field.offsets.data() + static_cast<std::size_t>(row - margin) * kFieldSide;
        for (std::uint32_t x = 0; x < kFieldSide; ++x) {
          const std::uint32_t col = x + static_cast<std::uint32_t>(margin);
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
  const Facets facets =
      Facets::build(source, static_cast<std::int32_t>(std::floor(ox / kCellLength)),
                    static_cast<std::int32_t>(std::floor(oy / kCellLength)),
                    static_cast<std::int32_t>(std::floor((ox + extent) / kCellLength)) + 1,
                    static_cast<std::int32_t>(std::floor((oy + extent) / kCellLength)) + 1);
  const auto samples = static_cast<std::uint32_t>(std::ceil(extent / 2.0F)) + 1;
  const Rounded rounded = Rounded::build(facets, samples, samples, knobs, ox, oy);

  // The squared distances to the nearest hard pin and the nearest road pin.
  std::vector<float> distances(2 * count);
  const std::span<float> hard = std::span<float>(distances).first(count);
  const std::span<float> road = std::span<float>(distances).last(count);
  DistanceWork work;
  squared_distances_into(flags, side, side, kHardPin, hard, work);
  squared_distances_into(flags, side, side, kRoadPin, road, work);

  const float keep = knob(knobs, Knob::pin_road_keep);
  const float round = knob(knobs, Knob::round);
  for (std::uint32_t y = 0; y < kFieldSide; ++y) {
    const auto gy = static_cast<float>(y0 + margin + static_cast<std::int32_t>(y));
    for (std::uint32_t x = 0; x < kFieldSide; ++x) {
      const std::size_t s = static_cast<std::size_t>(y + margin) * side + (x + margin);
      float weight = 0.0F;
      if ((flags[s] & kHardPin) == 0) {
        const float d_hard = std::sqrt(hard[s]);
        const float d_road = std::sqrt(road[s]);
        if (pin_fade > 0.0F) {
          weight = fade(d_hard, pin_fade) * (fade(d_road, pin_fade) * (1.0F - keep) + keep);
        } else {
          const float beyond_hard = d_hard >= pin_fade ? 1.0F : 0.0F;
          const float beyond_road = d_road >= pin_fade ? 1.0F : 0.0F;
          weight = beyond_hard * (beyond_road * (1.0F - keep) + keep);
        }
      }
      const std::size_t out = static_cast<std::size_t>(y) * kFieldSide + x;
      const float retail = field.offsets[out];
      const auto gx = static_cast<float>(x0 + margin + static_cast<std::int32_t>(x));
      field.weights[out] = weight;
      field.offsets[out] = weight * round * (rounded.at(gx, gy) - retail);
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
