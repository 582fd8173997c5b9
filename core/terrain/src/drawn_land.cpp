#include "grid.hpp"

#include <ostrel/primitives/math.hpp>
#include <ostrel/terrain/drawn_land.hpp>
#include <ostrel/terrain/land.hpp>
#include <ostrel/terrain/scenery.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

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

// The faceted height at cell fractions (u, v) of cell (cx, cy) with its corner heights, and
// the facet's gradient.
struct Facet {
  float height = 0.0F;
  float gradient_x = 0.0F;
  float gradient_y = 0.0F;
};

Facet faceted(std::uint32_t cx, std::uint32_t cy, float h00, float h10, float h01, float h11,
              float u, float v) {
  u = std::clamp(u, 0.0F, 1.0F);
  v = std::clamp(v, 0.0F, 1.0F);
  if (sw_to_ne_cut(cx, cy)) {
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

// Line filters over the rows or the columns of a row-major grid. Each reads a line through a
// padded copy so that the inner loops run without edge tests (and vectorise).
class Lines {
 public:
  Lines(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

  // out[k] = (w0·s[k] + Σ wi·(s[k−i] + s[k+i])) / (w0 + 2·Σ wi), ends clamped.
  void gaussian(std::span<const float> in, std::span<float> out, std::span<const float> weights,
                std::vector<float>& scratch) const {
    const auto radius = static_cast<std::uint32_t>(weights.size() - 1);
    float sum = 0.0F;
    for (std::uint32_t i = 1; i <= radius; ++i) {
      sum += weights[i];
    }
    const float norm = weights[0] + 2.0F * sum;
    rows(in, out, radius, Pad::Edge, scratch, [&](const float* p, float* o, std::uint32_t n) {
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] = weights[0] * p[k];
      }
      for (std::uint32_t i = 1; i <= radius; ++i) {
        const float w = weights[i];
        const float* left = p - i;
        const float* right = p + i;
        for (std::uint32_t k = 0; k < n; ++k) {
          o[k] += w * (left[k] + right[k]);
        }
      }
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] /= norm;
      }
    });
  }

  // out[k] = the least of s[k−r … k+r], the window cut at the ends.
  void minimum(std::span<const float> in, std::span<float> out, std::uint32_t radius,
               std::vector<float>& scratch) const {
    rows(in, out, radius, Pad::Infinity, scratch, [&](const float* p, float* o, std::uint32_t n) {
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] = p[k];
      }
      for (std::uint32_t i = 1; i <= radius; ++i) {
        const float* left = p - i;
        const float* right = p + i;
        for (std::uint32_t k = 0; k < n; ++k) {
          const float m = right[k] < left[k] ? right[k] : left[k];
          o[k] = m < o[k] ? m : o[k];
        }
      }
    });
  }

  // out[k] = the mean of s[k−r … k+r] over the full window, ends clamped.
  void mean(std::span<const float> in, std::span<float> out, std::uint32_t radius,
            std::vector<float>& scratch) const {
    const auto window = static_cast<float>(2 * radius + 1);
    rows(in, out, radius, Pad::Edge, scratch, [&](const float* p, float* o, std::uint32_t n) {
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] = p[k];
      }
      for (std::uint32_t i = 1; i <= radius; ++i) {
        const float* left = p - i;
        const float* right = p + i;
        for (std::uint32_t k = 0; k < n; ++k) {
          o[k] += left[k] + right[k];
        }
      }
      for (std::uint32_t k = 0; k < n; ++k) {
        o[k] /= window;
      }
    });
  }

  // The same filters along the columns: the grid is transposed, filtered by rows and
  // transposed back.
  Lines transposed() const { return Lines(height_, width_); }
  static void transpose(std::span<const float> in, std::span<float> out, std::uint32_t width,
                        std::uint32_t height) {
    for (std::uint32_t j = 0; j < height; ++j) {
      for (std::uint32_t k = 0; k < width; ++k) {
        out[static_cast<std::size_t>(k) * height + j] = in[static_cast<std::size_t>(j) * width + k];
      }
    }
  }

 private:
  enum class Pad : std::uint8_t { Edge, Infinity };

  template <class Filter>
  void rows(std::span<const float> in, std::span<float> out, std::uint32_t radius, Pad pad,
            std::vector<float>& scratch, Filter&& filter) const {
    scratch.resize(static_cast<std::size_t>(width_) + 2 * radius);
    for (std::uint32_t j = 0; j < height_; ++j) {
      const float* line = in.data() + static_cast<std::size_t>(j) * width_;
      const float first = pad == Pad::Edge ? line[0] : std::numeric_limits<float>::infinity();
      const float last =
          pad == Pad::Edge ? line[width_ - 1] : std::numeric_limits<float>::infinity();
      std::fill_n(scratch.begin(), radius, first);
      std::copy_n(line, width_, scratch.begin() + radius);
      std::fill_n(scratch.begin() + radius + width_, radius, last);
      filter(scratch.data() + radius, out.data() + static_cast<std::size_t>(j) * width_, width_);
    }
  }

  std::uint32_t width_;
  std::uint32_t height_;
};

// A separable filter over the whole grid: rows, then columns (through a transposed copy).
template <class Step>
void rows_then_columns(std::span<float> grid, std::span<float> spare, std::uint32_t width,
                       std::uint32_t height, Step&& step) {
  const Lines lines(width, height);
  step(lines, std::span<const float>(grid), spare);
  Lines::transpose(spare, grid, width, height);
  step(lines.transposed(), std::span<const float>(grid), spare);
  Lines::transpose(spare, grid, height, width);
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
  const GroundVertex& c00 = stencil.near(0, 0);
  const GroundVertex& c10 = stencil.near(1, 0);
  const GroundVertex& c01 = stencil.near(0, 1);
  const GroundVertex& c11 = stencil.near(1, 1);
  const float u = std::clamp(x / kCellLength - static_cast<float>(stencil.vx), 0.0F, 1.0F);
  const float v = std::clamp(y / kCellLength - static_cast<float>(stencil.vy), 0.0F, 1.0F);
  const Facet facet =
      faceted(stencil.vx, stencil.vy, c00.height, c10.height, c01.height, c11.height, u, v);
  Point point;
  point.gradient_x = facet.gradient_x;
  point.gradient_y = facet.gradient_y;
  point.retail = facet.height;
  point.smooth = facet.height;
  point.walkable =
      facet.gradient_x * facet.gradient_x + facet.gradient_y * facet.gradient_y <= kWalkableSlope;
  std::uint8_t roads = 0;
  roads |= road_of(c00.word) != 0 ? kRoadSw : 0;
  roads |= road_of(c10.word) != 0 ? kRoadSe : 0;
  roads |= road_of(c11.word) != 0 ? kRoadNe : 0;
  roads |= road_of(c01.word) != 0 ? kRoadNw : 0;
  point.on_road = !clear_of_road(roads, kCellLength * u, kCellLength * v);
  auto wet = [](const GroundVertex& c) {
    return is_water_type(terrain_type_of(c.word)) ? 1.0F : 0.0F;
  };
  const float south = wet(c00) + u * (wet(c10) - wet(c00));
  const float north = wet(c01) + u * (wet(c11) - wet(c01));
  point.water = south + v * (north - south);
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

float Facets::facet(float px, float py) const {
  const std::uint32_t cx = cell_of(px);
  const std::uint32_t cy = cell_of(py);
  auto corner = [&](std::uint32_t vx, std::uint32_t vy) {
    if (width == 0 || height == 0) {
      return 0.0F;
    }
    const auto col = std::clamp<std::int64_t>(static_cast<std::int64_t>(vx) - x, 0, width - 1);
    const auto row = std::clamp<std::int64_t>(static_cast<std::int64_t>(vy) - y, 0, height - 1);
    const auto index = static_cast<std::size_t>(row * width + col);
    return index < heights.size() ? heights[index] : 0.0F;
  };
  const float u = px / kCellLength - static_cast<float>(cx);
  const float v = py / kCellLength - static_cast<float>(cy);
  return faceted(cx, cy, corner(cx, cy), corner(cx + 1, cy), corner(cx, cy + 1),
                 corner(cx + 1, cy + 1), u, v)
      .height;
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
  for (std::uint32_t j = 0; j < height; ++j) {
    const float y = origin_y + kSampleSpacing * static_cast<float>(j);
    for (std::uint32_t k = 0; k < width; ++k) {
      rounded.heights[static_cast<std::size_t>(j) * width + k] =
          facets.facet(origin_x + kSampleSpacing * static_cast<float>(k), y);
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
    rows_then_columns(copies[c], spare, width, height,
                      [&](const Lines& lines, std::span<const float> in, std::span<float> out) {
                        lines.gaussian(in, out, weights, scratch);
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
  rows_then_columns(levels, spare, width, height,
                    [&](const Lines& lines, std::span<const float> in, std::span<float> out) {
                      lines.minimum(in, out, reach, scratch);
                    });
  for (int pass = 0; pass < 2; ++pass) {
    rows_then_columns(levels, spare, width, height,
                      [&](const Lines& lines, std::span<const float> in, std::span<float> out) {
                        lines.mean(in, out, reach / 2, scratch);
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
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<float> out(count, kUnreached);
  if (count == 0 || flags.size() < count) {
    return out;
  }
  // Along the rows: the distance to the nearest pinned point of the same row.
  constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
  std::vector<std::int64_t> along(count, kNone);
  for (std::uint32_t j = 0; j < height; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * width;
    std::int64_t nearest = kNone;
    for (std::uint32_t k = 0; k < width; ++k) {
      if ((flags[row + k] & mask) != 0) {
        nearest = k;
      }
      if (nearest != kNone) {
        along[row + k] = k - nearest;
      }
    }
    nearest = kNone;
    for (std::uint32_t k = width; k-- > 0;) {
      if ((flags[row + k] & mask) != 0) {
        nearest = k;
      }
      if (nearest != kNone) {
        along[row + k] = std::min(along[row + k], nearest - k);
      }
    }
  }
  // Along the columns: the lower envelope of the parabolas (q − p)² + f(p) over the rows p
  // that reach a pin, every quantity an integer worked exactly in double precision.
  std::vector<std::int64_t> sites(height);
  std::vector<double> bounds(static_cast<std::size_t>(height) + 1);
  for (std::uint32_t k = 0; k < width; ++k) {
    auto f = [&](std::int64_t p) {
      const std::int64_t a = along[static_cast<std::size_t>(p) * width + k];
      return static_cast<double>(a * a);
    };
    std::size_t top = 0;
    for (std::int64_t p = 0; p < static_cast<std::int64_t>(height); ++p) {
      if (along[static_cast<std::size_t>(p) * width + k] == kNone) {
        continue;
      }
      const double fp = f(p) + static_cast<double>(p * p);
      while (top > 0) {
        const std::int64_t q = sites[top - 1];
        const double s =
            (fp - (f(q) + static_cast<double>(q * q))) / static_cast<double>(2 * (p - q));
        if (s <= bounds[top - 1]) {
          --top;
        } else {
          bounds[top] = s;
          break;
        }
      }
      if (top == 0) {
        bounds[0] = -std::numeric_limits<double>::infinity();
      }
      sites[top++] = p;
    }
    if (top == 0) {
      continue;
    }
    bounds[top] = std::numeric_limits<double>::infinity();
    std::size_t at = 0;
    for (std::int64_t q = 0; q < static_cast<std::int64_t>(height); ++q) {
      while (bounds[at + 1] < static_cast<double>(q)) {
        ++at;
      }
      const std::int64_t p = sites[at];
      out[static_cast<std::size_t>(q) * width + k] =
          static_cast<float>(static_cast<double>((q - p) * (q - p)) + f(p));
    }
  }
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
  const float last = static_cast<float>(side - 1);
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

  // The work grid's points, a row of cells' stencils at a time.
  std::vector<Point> points(count);
  {
    const std::uint32_t first_cx = cell_of(static_cast<float>(x0));
    const std::uint32_t last_cx = cell_of(static_cast<float>(x0) + static_cast<float>(side - 1));
    std::vector<Stencil> stencils(last_cx - first_cx + 1);
    std::uint32_t stencil_row = std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t row = 0; row < side; ++row) {
      const auto y = static_cast<float>(y0 + static_cast<std::int32_t>(row));
      const std::uint32_t cy = cell_of(y);
      if (cy != stencil_row) {
        for (std::uint32_t cx = first_cx; cx <= last_cx; ++cx) {
          stencils[cx - first_cx] = Stencil::at(source, cx, cy);
        }
        stencil_row = cy;
      }
      for (std::uint32_t col = 0; col < side; ++col) {
        const auto x = static_cast<float>(x0 + static_cast<std::int32_t>(col));
        points[static_cast<std::size_t>(row) * side + col] =
            Point::from_stencil(stencils[cell_of(x) - first_cx], x, y);
      }
    }
  }

  // The rounded surface over the work grid and an apron wide enough for its widest Gaussian.
  {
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
    for (std::uint32_t row = 0; row < side; ++row) {
      const auto y = static_cast<float>(y0 + static_cast<std::int32_t>(row));
      for (std::uint32_t col = 0; col < side; ++col) {
        const auto x = static_cast<float>(x0 + static_cast<std::int32_t>(col));
        points[static_cast<std::size_t>(row) * side + col].smooth = rounded.at(x, y);
      }
    }
  }

  // Pins: water and footprints hold hard, roads as far as `pin_road_keep` lets them.
  std::vector<std::uint8_t> flags(count, 0);
  {
    const bool pin_water = knobs.on(Knob::pin_water);
    const float water_level = knob(knobs, Knob::pin_water_level);
    const bool pin_roads = knobs.on(Knob::pin_roads);
    for (std::size_t s = 0; s < count; ++s) {
      const Point& p = points[s];
      if (pin_water && p.water > 0.0F && p.water >= water_level) {
        flags[s] |= kHardPin;
      }
      if (pin_roads && p.on_road) {
        flags[s] |= kRoadPin;
      }
    }
    for (const Footprint& footprint : footprints) {
      pin_footprint(footprint, flags, side, static_cast<float>(x0), static_cast<float>(y0));
    }
  }
  const std::vector<float> hard = squared_distances(flags, side, side, kHardPin);
  const std::vector<float> road = squared_distances(flags, side, side, kRoadPin);

  BlockField field;
  field.block_x = block_x;
  field.block_y = block_y;
  field.offsets.resize(static_cast<std::size_t>(kFieldSide) * kFieldSide);
  field.weights.resize(static_cast<std::size_t>(kFieldSide) * kFieldSide);
  const float keep = knob(knobs, Knob::pin_road_keep);
  const float round = knob(knobs, Knob::round);
  for (std::uint32_t y = 0; y < kFieldSide; ++y) {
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
      const Point& p = points[s];
      const std::size_t out = static_cast<std::size_t>(y) * kFieldSide + x;
      field.weights[out] = weight;
      field.offsets[out] = weight * round * (p.smooth - p.retail);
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
