#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/point3.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

// A triangle seen from above: which grid nodes it covers and its height over them. A node is
// covered when it lies inside the triangle or on its edges and corners; a triangle whose doubled
// area in X-Y is under 1E-6 mm^2 (a vertical face, a point) covers nothing.
//
// Each edge is measured from the same one of its two ends whichever triangle it belongs to, so
// that two triangles sharing an edge find exactly opposite values at a node on it: the node is
// covered by at least one of them, where measuring from different ends could round it out of
// both and leave a needle of material standing.
class TriangleCoverage {
 public:
  static constexpr double kMinDoubleArea = 1e-6;

  TriangleCoverage(const Point3& p1, const Point3& p2, const Point3& p3)
      : z1_(p1.z), dz2_(p2.z - p1.z), dz3_(p3.z - p1.z) {
    const double d = (p2.y - p1.y) * (p3.x - p1.x) - (p2.x - p1.x) * (p3.y - p1.y);
    xs_[0] = p1.x, xs_[1] = p2.x, xs_[2] = p3.x;
    ys_[0] = p1.y, ys_[1] = p2.y, ys_[2] = p3.y;
    xMin_ = std::min({p1.x, p2.x, p3.x});
    xMax_ = std::max({p1.x, p2.x, p3.x});
    yMin_ = std::min({p1.y, p2.y, p3.y});
    yMax_ = std::max({p1.y, p2.y, p3.y});
    zMin_ = std::min({p1.z, p2.z, p3.z});
    // Coordinates that are not numbers would reach the node ranges as indices.
    const bool finite = std::isfinite(xMin_) && std::isfinite(xMax_) && std::isfinite(yMin_) &&
                        std::isfinite(yMax_) && std::isfinite(zMin_) &&
                        std::isfinite(std::max({p1.z, p2.z, p3.z}));
    covers_ = finite && std::isfinite(d) && !(d > -kMinDoubleArea && d < kMinDoubleArea);
    invArea_ = covers_ ? 1 / std::fabs(d) : 0;
    // 1 when the corners run anticlockwise seen from above, -1 when clockwise (d > 0).
    const double anticlockwise = d > 0 ? -1 : 1;
    for (int e = 0; e < 3; ++e) {
      // From the end lower in x, then in y; turned so that the inside is positive.
      const int f = (e + 1) % 3;
      const bool fromE = xs_[e] < xs_[f] || (xs_[e] == xs_[f] && ys_[e] <= ys_[f]);
      const int a = fromE ? e : f;
      const int b = fromE ? f : e;
      const double turn = fromE ? anticlockwise : -anticlockwise;
      ox_[e] = xs_[a];
      oy_[e] = ys_[a];
      ex_[e] = turn * (xs_[b] - xs_[a]);
      ey_[e] = turn * (ys_[b] - ys_[a]);
    }
  }

  bool coversAnything() const { return covers_; }
  double lowestZ() const { return zMin_; }

  // The triangle over the nodes of the column at x, what depends on x alone worked out once, in
  // a copy of its own that a caller's stores into its heights cannot alias.
  class Column {
   public:
    // The height of the triangle over (x, y) when it covers that point.
    bool heightAt(double y, double& z) const {
      // Twice the areas facing p3, p1 and p2: their weights times twice the triangle's area.
      const double w3 = ex_[0] * (y - oy_[0]) - across_[0];
      const double w1 = ex_[1] * (y - oy_[1]) - across_[1];
      const double w2 = ex_[2] * (y - oy_[2]) - across_[2];
      if (!(w1 >= 0 && w2 >= 0 && w3 >= 0)) return false;
      z = z1_ + (w2 * dz2_ + w3 * dz3_) * invArea_;
      return true;
    }

   private:
    friend class TriangleCoverage;
    double ex_[3], oy_[3], across_[3];
    double z1_, dz2_, dz3_, invArea_;
  };

  Column column(double x) const {
    Column c;
    for (int e = 0; e < 3; ++e) {
      c.ex_[e] = ex_[e];
      c.oy_[e] = oy_[e];
      c.across_[e] = ey_[e] * (x - ox_[e]);
    }
    c.z1_ = z1_;
    c.dz2_ = dz2_;
    c.dz3_ = dz3_;
    c.invArea_ = invArea_;
    return c;
  }

  // The height of the triangle over (x, y) when it covers that point.
  bool heightAt(double x, double y, double& z) const { return column(x).heightAt(y, z); }

  // Calls visit(k, x, y) for every node of the grid within the stock that the triangle may
  // cover: the columns of its X extent and, in each, the rows between its edges, both widened
  // by one node on each side so that rounding never hides a node that heightAt accepts.
  template <class Visit>
  void forEachCandidate(const StockGrid& grid, Visit&& visit) const {
    if (!covers_) return;
    const double inc = grid.increment;
    if (!(inc > 0)) return;
    const int32_t lastX = grid.lastNodeX();
    const int32_t lastY = grid.lastNodeY();
    int32_t i0 = 0;
    int32_t i1 = 0;
    if (!nodeRange(xMin_, xMax_, inc, lastX, i0, i1)) return;
    for (int32_t i = i0; i <= i1; ++i) {
      const double x = i * inc;
      double lo = 0;
      double hi = 0;
      columnSpan(std::clamp(x, xMin_, xMax_), lo, hi);
      int32_t j0 = 0;
      int32_t j1 = 0;
      if (!nodeRange(lo, hi, inc, lastY, j0, j1)) continue;
      const int32_t base = grid.index(i, 0);
      for (int32_t j = j0; j <= j1; ++j)
        visit(base + j, x, j * inc);
    }
  }

 private:
  // The nodes 0..last from one below lo to one above hi; false when none.
  static bool nodeRange(double lo, double hi, double inc, int32_t last, int32_t& first,
                        int32_t& end) {
    const double a = std::floor(lo / inc) - 1;
    const double b = std::ceil(hi / inc) + 1;
    if (!(b >= 0) || !(a <= last) || last < 0) return false;
    first = static_cast<int32_t>(std::max(a, 0.0));
    end = static_cast<int32_t>(std::min(b, static_cast<double>(last)));
    return true;
  }

  // The rows [lo, hi] where the vertical line at x (within the triangle's X extent) crosses
  // the triangle.
  void columnSpan(double x, double& lo, double& hi) const {
    lo = yMax_;
    hi = yMin_;
    for (int e = 0; e < 3; ++e) {
      const int f = (e + 1) % 3;
      const double xa = xs_[e];
      const double xb = xs_[f];
      if (x < std::min(xa, xb) || x > std::max(xa, xb)) continue;
      if (xa == xb) {
        lo = std::min({lo, ys_[e], ys_[f]});
        hi = std::max({hi, ys_[e], ys_[f]});
        continue;
      }
      const double t = std::clamp((x - xa) / (xb - xa), 0.0, 1.0);
      const double y = ys_[e] + t * (ys_[f] - ys_[e]);
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    if (lo > hi) std::swap(lo, hi);
  }

  double z1_, dz2_, dz3_;
  double invArea_ = 0;
  // Edge e, from corner e to the next, measured from (ox, oy) along (ex, ey): twice the area of
  // the triangle on its inner side as far as (x, y) is ex (y - oy) - ey (x - ox).
  double ox_[3] = {}, oy_[3] = {}, ex_[3] = {}, ey_[3] = {};
  double xs_[3] = {};
  double ys_[3] = {};
  double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0, zMin_ = 0;
  bool covers_ = false;
};

}  // namespace tarvelo
