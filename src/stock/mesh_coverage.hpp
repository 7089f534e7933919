#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/point3.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

// A triangle seen from above: which grid nodes it covers and its height over them. A node is
// covered when its barycentric weights a (towards p2) and b (towards p3) satisfy 0 <= a <= 1,
// b >= 0 and a + b <= 1, edges and corners included; a triangle whose doubled area in X-Y is
// under 1E-6 mm^2 (a vertical face, a point) covers nothing.
class TriangleCoverage {
 public:
  static constexpr double kMinDoubleArea = 1e-6;

  TriangleCoverage(const Point3& p1, const Point3& p2, const Point3& p3)
      : x1_(p1.x), y1_(p1.y), z1_(p1.z) {
    dx2_ = p2.x - p1.x;
    dy2_ = p2.y - p1.y;
    dz2_ = p2.z - p1.z;
    dx3_ = p3.x - p1.x;
    dy3_ = p3.y - p1.y;
    dz3_ = p3.z - p1.z;
    d_ = dy2_ * dx3_ - dx2_ * dy3_;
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
    covers_ = finite && std::isfinite(d_) && !(d_ > -kMinDoubleArea && d_ < kMinDoubleArea);
  }

  bool coversAnything() const { return covers_; }
  double lowestZ() const { return zMin_; }

  // The height of the triangle over (x, y) when it covers that point.
  bool heightAt(double x, double y, double& z) const {
    const double a = ((y - y1_) * dx3_ - (x - x1_) * dy3_) / d_;
    const double b = ((x - x1_) * dy2_ - (y - y1_) * dx2_) / d_;
    if (!(a >= 0 && a <= 1 && b >= 0 && a + b <= 1)) return false;
    z = z1_ + a * dz2_ + b * dz3_;
    return true;
  }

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

  double x1_, y1_, z1_;
  double dx2_ = 0, dy2_ = 0, dz2_ = 0;
  double dx3_ = 0, dy3_ = 0, dz3_ = 0;
  double d_ = 0;
  double xs_[3] = {};
  double ys_[3] = {};
  double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0, zMin_ = 0;
  bool covers_ = false;
};

}  // namespace tarvelo
