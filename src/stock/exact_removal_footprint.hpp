#pragma once

// The geometry of a move on the grid: its X-Y footprint, the rows that footprint meets and the
// nodes of each row it may cover. Inline: the scans use it at every row.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "stock/exact_removal.hpp"
#include "stock/stock_grid.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo::exact_engine {

// The pre-tests that pick the nodes worth the exact computation allow for rounding, so that
// they never drop a node that the exact computation would lower: squared distances by this
// much relative, plus as much absolute per mm of the coordinates; heights by as much per mm
// of the move's heights. Both stay far below the start tolerance.
constexpr double kPretestMargin = 1e-12;

struct Margins {
  double r2m;     // squared outer radius, widened
  double height;  // mm

  static Margins of(double r, double sx, double sy, double ex, double ey, double sz, double ez) {
    const double extent = 1 + std::fabs(sx) + std::fabs(sy) + std::fabs(ex) + std::fabs(ey);
    return {r * r * (1 + kPretestMargin) + r * extent * 1e-14,
            1e-14 * (1 + std::fabs(sz) + std::fabs(ez))};
  }
};

// Roots of a*tau^2 - b*tau + c = 0 with a > 0. The tolerance is relative to the terms of the
// discriminant, so a short move is judged like a long one.
inline Crossings solveCrossings(double a, double b, double c) {
  Crossings out;
  if (!(a > 0)) return out;
  const double disc = b * b - 4 * a * c;
  const double tol = 1e-12 * (b * b + 4 * std::fabs(a * c));
  if (disc < -tol) return out;
  if (disc <= tol) {
    out.count = 1;
    out.tau1 = out.tau2 = b / (2 * a);
    return out;
  }
  // The form without cancellation: q and c / q.
  const double q = (b + std::copysign(std::sqrt(disc), b)) / 2;
  double t1 = q / a;
  double t2 = c / q;
  if (t1 > t2) std::swap(t1, t2);
  out.count = 2;
  out.tau1 = t1;
  out.tau2 = t2;
  return out;
}

// The X-Y footprint of a move: the points within r of the segment s-e (a disc when s = e).
// It is convex, so each row of nodes meets it in one interval.
struct Footprint {
  double sx, sy, ex, ey, r;
  // The lowest height the tool reaches over the move.
  double lowest;

  // The Y interval of the footprint on the line at x; false when the line misses it.
  bool span(double x, double& lo, double& hi) const {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    const auto disc = [&](double cx, double cy) {
      const double dx = x - cx;
      const double h2 = r * r - dx * dx;
      if (!(h2 >= 0)) return;
      const double h = std::sqrt(h2);
      lo = std::min(lo, cy - h);
      hi = std::max(hi, cy + h);
    };
    disc(sx, sy);
    disc(ex, ey);
    const double vx = ex - sx;
    const double vy = ey - sy;
    const double l2 = vx * vx + vy * vy;
    if (l2 > 0) {
      // Along the move: 0 <= (x - sx) vx + (y - sy) vy <= l2; across it:
      // |(x - sx) vy - (y - sy) vx| <= r l. Both are linear in y.
      double blo = -std::numeric_limits<double>::infinity();
      double bhi = -blo;
      const auto within = [&](double a, double b, double vmin, double vmax) {
        if (b == 0) {
          if (a < vmin || a > vmax) bhi = blo - 1;
          return;
        }
        double y1 = (vmin - a) / b;
        double y2 = (vmax - a) / b;
        if (y1 > y2) std::swap(y1, y2);
        blo = std::max(blo, y1);
        bhi = std::min(bhi, y2);
      };
      const double l = std::sqrt(l2);
      within((x - sx) * vx - sy * vy, vy, 0, l2);
      within((x - sx) * vy + sy * vx, -vx, -r * l, r * l);
      if (blo <= bhi) {
        lo = std::min(lo, blo);
        hi = std::max(hi, bhi);
      }
    }
    return lo <= hi;
  }
};

// The rows of the stock that a footprint may cover, first and last; empty when last < first.
struct RowRange {
  int32_t first = 0;
  int32_t last = -1;

  static RowRange of(const StockGrid& grid, const Footprint& fp) {
    const double inc = grid.increment;
    if (!(inc > 0) || grid.lastNodeY() < 0) return {};
    const double fi0 = std::max(std::floor((std::min(fp.sx, fp.ex) - fp.r) / inc), 0.0);
    const double fi1 = std::min(std::ceil((std::max(fp.sx, fp.ex) + fp.r) / inc),
                                static_cast<double>(grid.lastNodeX()));
    if (!(fi0 <= fi1)) return {};
    return {static_cast<int32_t>(fi0), static_cast<int32_t>(fi1)};
  }
};

// What the scan of a move's rows needs of the grid, as values: the scan may run on a worker
// while the caller goes on with the grid (posted moves).
struct GridRows {
  double increment;
  int32_t countY;
  int32_t lastY;
  uint8_t colour;  // palette index stamped into the lowered nodes
  int32_t line;
  StockGrid::NodeArrays nodes;

  static GridRows of(StockGrid& grid, bool collision) {
    const uint8_t colour = grid.colourIndex(collision ? kCollisionColour : grid.currentCutColour);
    return {grid.increment,           grid.countY(),     grid.lastNodeY(), colour,
            grid.currentLinePosition, grid.postedNodes()};
  }
  int32_t index(int32_t i, int32_t j) const { return i * countY + j; }
};

// The rows of nodes of a range that meet the footprint, each with the range of its nodes that
// may lie in the footprint: while (rows.next()) uses i, x, j0, j1.
class FootprintRows {
 public:
  FootprintRows(const GridRows& grid, const Footprint& fp, RowRange range)
      : fp_(fp), inc_(grid.increment) {
    lastY_ = grid.lastY;
    i = range.first - 1;
    last_ = range.last;
  }

  [[gnu::always_inline]] bool next() {
    while (i < last_) {
      ++i;
      x = i * inc_;
      double lo = 0;
      double hi = 0;
      if (!fp_.span(x, lo, hi)) continue;
      const double fj0 = std::max(std::floor(lo / inc_), 0.0);
      const double fj1 = std::min(std::ceil(hi / inc_), static_cast<double>(lastY_));
      if (!(fj0 <= fj1)) continue;
      j0 = static_cast<int32_t>(fj0);
      j1 = static_cast<int32_t>(fj1);
      return true;
    }
    return false;
  }

  int32_t i = 0;
  double x = 0;
  int32_t j0 = 0;
  int32_t j1 = 0;
  int32_t lastY() const { return lastY_; }

 private:
  Footprint fp_;
  double inc_;
  int32_t lastY_ = -1;
  int32_t last_ = -1;
};

// The nodes inner0..inner1 of the row at x that lie within `radius` of the footprint's
// segment by far more than rounding can move a distance: radius less a ten-millionth of the
// coordinates' size. None when the row misses them.
inline void innerNodes(const Footprint& fp, double radius, double x, double inc, int32_t lastY,
                       int32_t& inner0, int32_t& inner1) {
  Footprint inner = fp;
  inner.r = radius -
            1e-7 * (1 + std::fabs(fp.sx) + std::fabs(fp.sy) + std::fabs(fp.ex) + std::fabs(fp.ey));
  double lo = 0;
  double hi = 0;
  if (!(inner.r > 0) || !inner.span(x, lo, hi)) return;
  const double a = std::max(std::ceil(lo / inc), 0.0);
  const double b = std::min(std::floor(hi / inc), static_cast<double>(lastY));
  if (!(a <= b)) return;
  inner0 = static_cast<int32_t>(a);
  inner1 = static_cast<int32_t>(b);
}

// A non-vertical straight move, in the terms the per-node geometry uses.
struct Move {
  double sx, sy, sz;
  double vx, vy, dz;
  double l2, l;  // horizontal length, squared and plain
  double slope;  // dz / l: rise per mm of horizontal travel

  Footprint footprint(const ToolProfile& tool) const {
    return {sx, sy, sx + vx, sy + vy, tool.outerRadius, std::min(sz, sz + dz) + tool.lowestPoint()};
  }
  Margins margins(double r) const { return Margins::of(r, sx, sy, sx + vx, sy + vy, sz, sz + dz); }
};

inline double sign(double v) {
  return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

}  // namespace tarvelo::exact_engine
