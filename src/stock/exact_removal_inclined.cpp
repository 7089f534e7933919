#include "stock/exact_removal_kernels.hpp"

// Inclined moves of the flat end, the cone and the drill: the stationary point of the swept
// surface over each node in closed form.

#include <cmath>
#include <cstdint>

#include "stock/exact_removal_lifts.hpp"
#include "stock/exact_removal_scan.hpp"

namespace tarvelo::exact_engine {

namespace {

// The swept flat, cone or drill of an inclined move, a vector of nodes at a time, as the torus's
// sweep: the moments the node lies under the tool, tau1..tau2 = (a -+ m) / l within 0..1, and
// the stationary point a - offset(rho, m) moved into them.
template <class Lift, class Offset>
struct InclinedKernel {
  Lift lift;
  Offset offset;
  Move mv;
  double r2, invL, invL2, lowestReach, ey;

  struct Row {
    const InclinedKernel k;
    double wx, ex2;
    template <class V>
    TARVELO_INLINE V cut(int32_t, V y, V h, MaskOf<V>& write) const {
      using M = MaskOf<V>;
      const Move& mv = k.mv;
      const V wy = y - mv.sy;
      const V a = (wx * mv.vx + wy * mv.vy) * k.invL;
      const V cross = wx * mv.vy - wy * mv.vx;
      const V rho2 = cross * cross * k.invL2;
      const V m2 = k.r2 - rho2;
      // Under the start or the end pose as the plunge there decides it, so that a node on the
      // rim of either is not lost to the rounding of the crossings.
      const M inStart = le<V>(wx * wx + wy * wy, k.r2);
      const V dyE = y - k.ey;
      const M inEnd = le<V>(ex2 + dyE * dyE, k.r2);
      const M near = andM(orM(le<V>(0.0, m2), orM(inStart, inEnd)), le<V>(k.lowestReach, h));
      if (!anyLane(near)) {
        write = M{};
        return V{};
      }
      const V m = root(vmax(m2, V{}));
      V lo = pick(inStart, V{}, vmax((a - m) * k.invL, V{}));
      V hi = pick(inEnd, splat<V>(1), vmin((a + m) * k.invL, splat<V>(1)));
      lo = pick(inEnd, vmin(lo, splat<V>(1)), lo);
      hi = pick(inStart, vmax(hi, V{}), hi);
      const V u = k.offset(root(rho2), m);
      const V tau = vmin(vmax((a - u) * k.invL, lo), hi);
      const V dx = wx - tau * mv.vx;
      const V dy = wy - tau * mv.vy;
      const V z = mv.sz + tau * mv.dz + k.lift(dx * dx + dy * dy);
      write = andM(andM(near, le<V>(lo, hi)), lowers(z, h, le<V>(tau, 0.0)));
      return z;
    }
  };
  TARVELO_INLINE Row row(double x) const {
    return {*this, x - mv.sx, (x - mv.sx - mv.vx) * (x - mv.sx - mv.vx)};
  }
};

template <class Lift, class Offset>
double inclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision, Lift lift,
                Offset offset) {
  const double r = tool.outerRadius;
  const InclinedKernel<Lift, Offset> k{lift,
                                       offset,
                                       mv,
                                       r * r,
                                       1 / mv.l,
                                       1 / mv.l2,
                                       std::min(mv.sz, mv.sz + mv.dz) + tool.lowestPoint(),
                                       mv.sy + mv.vy};
  return scanFused(grid, mv.footprint(tool), collision, k);
}

// Flat end: the bottom disc is level, so the lowest moment over a node is the first (ascending)
// or the last (descending) moment its rim passes over it.
struct FlatOffset {
  double dir;
  template <class V>
  TARVELO_INLINE V operator()(V, V m) const {
    return dir * m;
  }
};

// Cone and drill: on the flank the silhouette generator stands where its rise per mm of radius
// times the cosine of its angle to the move equals the rise of the move; a move steeper than
// the flank leads with the rim, and on the flat tip the rim of the tip leads.
struct ConeOffset {
  double dir, rt2, flank;  // flank: |k| / sqrt(c^2 - k^2), the flank's lead per mm of rho
  template <class V>
  TARVELO_INLINE V operator()(V rho, V) const {
    const V onTip = root(vmax(rt2 - rho * rho, V{}));
    return dir * vmax(onTip, rho * flank);
  }
};

}  // namespace

double flatInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  return inclined(grid, tool, mv, collision, FlatLift{}, FlatOffset{sign(mv.slope)});
}

double coneSweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double k = mv.slope;
  const double ak = std::fabs(k);
  const double c = tool.flankSlope;
  const double dir = sign(k);
  const ConeLift lift{tool.tipRadius, c};
  if (!(ak < c)) return inclined(grid, tool, mv, collision, lift, FlatOffset{dir});
  const double rt = tool.tipRadius;
  return inclined(grid, tool, mv, collision, lift,
                  ConeOffset{dir, rt * rt, ak / std::sqrt((c - ak) * (c + ak))});
}

}  // namespace tarvelo::exact_engine
