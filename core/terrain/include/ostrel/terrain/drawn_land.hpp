#pragma once

// The drawn ground. The game's ground is a field of flat facets, 24 units on a side, that
// walking and collision follow exactly; the renderer draws a softer ground over it: the creases
// rounded by Gaussians of three widths, capped by how far the rounding may leave the facets,
// and held at the game's own height on roads, at water and its shore and round buildings and
// static objects, from where it rises smoothly to its full offset. `block_field` computes one
// landblock of that shape as height offsets and their weights; `sample` and `body_offset` lift
// bodies and scenery onto it. Pure functions, safe on the renderer's streaming threads.
//
// Coordinates are global units: vertex (vx, vy) of the world lies at (24·vx, 24·vy), vx and vy
// from 0 to 2040; block (bx, by) covers [192·bx, 192·bx + 192] × [192·by, 192·by + 192].

#include <ostrel/terrain/knobs.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ostrel::terrain {

inline constexpr std::uint32_t kLastVertex = 2040;
inline constexpr std::uint32_t kLastCell = 2039;

struct GroundVertex {
  float height = 0.0F;
  std::uint16_t word = 0;  // the terrain word
  friend bool operator==(const GroundVertex&, const GroundVertex&) = default;
};

// What a vertex that is not there counts as: height 0 and terrain word 80 (type 20, a water
// type, no road).
inline constexpr GroundVertex kMissingVertex{0.0F, 80};

// The landscape vertices as the drawn shape reads them; the renderer's streaming implements it
// over its loaded blocks. Several streaming workers call it at once.
class GroundSource {
 public:
  virtual ~GroundSource() = default;
  // Vertex (vx, vy), each 0–2040, or none when it is not loaded. `last_height` is the height
  // last read in the same scan (0 at its start).
  virtual std::optional<GroundVertex> vertex(std::uint32_t vx, std::uint32_t vy,
                                             float last_height) const = 0;
};

// The 6 × 6 vertices round a centre vertex: columns vx−2 … vx+3 and rows vy−2 … vy+3, each
// clamped to 0–2040; row r and column c at index r·6 + c.
struct Stencil {
  std::array<GroundVertex, 36> vertices{};
  std::uint32_t vx = 0;
  std::uint32_t vy = 0;

  static Stencil at(const GroundSource& source, std::uint32_t vx, std::uint32_t vy);
  // The centre vertex moved by (dx, dy), each −2 to 3.
  const GroundVertex& near(int dx, int dy) const { return vertices[(dy + 2) * 6 + (dx + 2)]; }
  friend bool operator==(const Stencil&, const Stencil&) = default;
};

// What the drawn shape knows at one spot.
struct Point {
  float gradient_x = 0.0F;  // height change per unit of the facet under the point
  float gradient_y = 0.0F;
  float retail = 0.0F;  // the game's own height
  float smooth = 0.0F;  // the rounded surface's height, filled in by block_field
  float water = 0.0F;   // the share of water, 0 to 1
  bool walkable = false;
  bool on_road = false;

  // The point (x, y) in the stencil's centre cell.
  static Point from_stencil(const Stencil& stencil, float x, float y);
  friend bool operator==(const Point&, const Point&) = default;
};

// The game's heights of a rectangle of vertices, rows along y; a missing vertex holds 0.
struct Facets {
  std::vector<float> heights;
  std::int32_t x = 0;  // the first vertex
  std::int32_t y = 0;
  std::uint32_t width = 0;  // in vertices
  std::uint32_t height = 0;

  // The vertices first_x … last_x by first_y … last_y, each read clamped to 0–2040.
  static Facets build(const GroundSource& source, std::int32_t first_x, std::int32_t first_y,
                      std::int32_t last_x, std::int32_t last_y);
  // The faceted height at a global point.
  float facet(float x, float y) const;
};

// The rounded surface: heights every 2 units from an origin.
struct Rounded {
  std::vector<float> heights;
  float x = 0.0F;  // the origin, in units
  float y = 0.0F;
  std::uint32_t width = 0;  // in samples
  std::uint32_t height = 0;

  static Rounded build(const Facets& facets, std::uint32_t width, std::uint32_t height,
                       const Knobs& knobs, float origin_x, float origin_y);
  // Bilinear at a global point, clamped into the grid.
  float at(float x, float y) const;
};

// A building's or static object's footprint: a rectangle round its centre, along its unit
// direction, grown by a margin.
struct Footprint {
  float half_length = 0.0F;
  float half_width = 0.0F;
  float direction_x = 1.0F;
  float direction_y = 0.0F;
  float centre_x = 0.0F;
  float centre_y = 0.0F;
  float margin = 0.0F;
  friend bool operator==(const Footprint&, const Footprint&) = default;
};

// 193 values a side: one per unit from 0 to 192.
inline constexpr std::uint32_t kFieldSide = 193;

struct BlockField {
  std::vector<float> offsets;  // index y·193 + x
  std::vector<float> weights;
  std::uint32_t block_x = 0;
  std::uint32_t block_y = 0;
  friend bool operator==(const BlockField&, const BlockField&) = default;
};

class BlockFieldWork;

// The drawn shape of block (bx, by). Every knob is read clamped into its range, a NaN as the
// range's low end, so that the work grid stays as large as the ranges allow.
BlockField block_field(const GroundSource& source, std::uint32_t block_x, std::uint32_t block_y,
                       std::span<const Footprint> footprints, const Knobs& knobs);
// The same, its working memory taken from `work` and left there for the next block: a
// streaming worker keeps one and allocates nothing beyond the result's lists once it has
// grown.
BlockField block_field(const GroundSource& source, std::uint32_t block_x, std::uint32_t block_y,
                       std::span<const Footprint> footprints, const Knobs& knobs,
                       BlockFieldWork& work);

// The working memory of block_field, reused from one block to the next. It holds nothing a
// result depends on; one is used by one call at a time.
class BlockFieldWork {
 public:
  BlockFieldWork();
  ~BlockFieldWork();
  BlockFieldWork(BlockFieldWork&&) noexcept;
  BlockFieldWork& operator=(BlockFieldWork&&) noexcept;
  BlockFieldWork(const BlockFieldWork&) = delete;
  BlockFieldWork& operator=(const BlockFieldWork&) = delete;

 private:
  friend BlockField block_field(const GroundSource& source, std::uint32_t block_x,
                                std::uint32_t block_y, std::span<const Footprint> footprints,
                                const Knobs& knobs, BlockFieldWork& work);
  struct Buffers;
  std::unique_ptr<Buffers> buffers_;
};

// The game's faceted height at a global point.
float retail_height(const GroundSource& source, float x, float y);

// The offset at a block-local point, bilinear over one block's offsets: x and y clamped to
// 0–192, the cell to 0–191; a value beyond the list reads 0.
float sample(std::span<const float> offsets, float x, float y);

// Where a body's offset is read from: the land field over the loaded blocks, or `sample` over
// one block's offsets.
using OffsetSampler = std::function<float(float x, float y)>;

// The offset under a body of that sphere radius at (x, y), averaged over a footprint of half
// the radius.
float body_offset(const OffsetSampler& sampler, float body_radius, float x, float y);

// For every point of a width × height grid, the squared distance in grid steps to the nearest
// point whose flags hold any of the mask's bits; 10¹⁸ where there is none. Exact.
std::vector<float> squared_distances(std::span<const std::uint8_t> flags, std::uint32_t width,
                                     std::uint32_t height, std::uint8_t mask);

}  // namespace ostrel::terrain
