#pragma once

// The columns a region has places in, so that a scan asked for by an obstacle's or a goal's
// extent visits only columns that can hold a place, however wide the extent.

#include <ostrel/navigation/region.hpp>

#include <algorithm>
#include <cstdint>

namespace ostrel::navigation::detail {

// Columns x0..x1 and y0..y1, bounds included; empty when x1 < x0.
struct ColumnBounds {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = -1;
  std::int64_t y1 = -1;

  ColumnBounds clamp(std::int64_t ax0, std::int64_t ay0, std::int64_t ax1, std::int64_t ay1) const {
    return {std::max(ax0, x0), std::max(ay0, y0), std::min(ax1, x1), std::min(ay1, y1)};
  }
};

// The node columns and the ground grid together.
inline ColumnBounds bounds_of(const Region& region) {
  ColumnBounds b;
  bool any = false;
  const auto widen = [&](std::int64_t x0, std::int64_t y0, std::int64_t w, std::int64_t h) {
    if (w <= 0 || h <= 0) {
      return;
    }
    if (!any) {
      b = {x0, y0, x0 + w - 1, y0 + h - 1};
      any = true;
      return;
    }
    b.x0 = std::min(b.x0, x0);
    b.y0 = std::min(b.y0, y0);
    b.x1 = std::max(b.x1, x0 + w - 1);
    b.y1 = std::max(b.y1, y0 + h - 1);
  };
  // The node columns are kept by chunks of 16 x 16.
  const Columns& c = region.columns;
  widen(std::int64_t{c.x0} * 16, std::int64_t{c.y0} * 16, std::int64_t{c.width} * 16,
        std::int64_t{c.height} * 16);
  if (region.ground) {
    widen(region.ground->origin_x, region.ground->origin_y, region.ground->width,
          region.ground->height);
  }
  return b;
}

}  // namespace ostrel::navigation::detail
