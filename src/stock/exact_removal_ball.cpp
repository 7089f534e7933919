#include "stock/exact_removal_kernels.hpp"

// The ball on any non-vertical move.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "stock/exact_removal_lifts.hpp"
#include "stock/exact_removal_scan.hpp"

namespace tarvelo::exact_engine {

namespace {

// u <= sigma sqrt(v2) for sigma = +1 or -1, without the root.
template <class V>
TARVELO_INLINE MaskOf<V> belowSignedRoot(V u, V v2, double sigma) {
  return le<V>(sigma * vmin(sigma * u, u * u - v2), 0.0);
}

// The ball on any non-vertical move. Over one node, the height of the ball's surface as its
// centre runs along the move is convex; its lowest point is where the surface normal is
// perpendicular to the move, or the end of the move nearer that point. With a the distance
// along the move from s to the node's foot, rho the node's distance from the line of the move
// and m = sqrt(R^2 - rho^2), that point lies k m before the foot, k = slope / sqrt(1 + slope^2),
// and the height there is s.z + slope a - m sqrt(1 + slope^2). Which of the three places holds
// is decided on squares, so that each node takes one root.
//
// The start pose is the lowest point over a node under it when the surface, seen from the
// node, rises from there: dz sqrt(R^2 - |w|^2) >= w.v; such a node is written only when cut
// deeper than the start tolerance.
//
// Most of the footprint of a short move lies behind its start (a <= min(k, 0) R) or beyond
// its end (a >= l + max(k, 0) R), where the lowest point over a node is surely the start or
// the end pose (k m lies between -|k| R and |k| R). Each row finds those stretches first and
// tests their nodes against that pose alone.
struct BallKernel {
  Move mv;
  double ex, ey, ez;
  double r2, invL, invL2, k2, c1, lowestReach, dz2, sigma;
  double r2m, hm, invL2z;  // for the pre-test
  double inc, rearReach, frontReach;
  // The move starts where the tool rests (StockGrid::toolRest): the stretches behind the start
  // hold nothing it can lower.
  bool fromRest;

  struct Row;
  TARVELO_INLINE Row row(double x) const;
};

struct BallKernel::Row {
  const BallKernel b;
  double wx, ex2;
  int32_t rear0, rear1, front0, front1;
  double reach;  // no node of the row is lowered below this

  // Behind the start only the start pose reaches a node, and it writes a node only where it
  // takes more than the start tolerance off it: where the tool rests, no node is above it.
  // The stretch lies at one end of the row (or is all of it).
  TARVELO_INLINE bool narrow(int32_t& j0, int32_t& j1) const {
    if (!b.fromRest || rear0 > rear1) return true;
    if (rear0 <= j0) {
      if (rear1 >= j1) return false;
      j0 = std::max(j0, rear1 + 1);
    } else if (rear1 >= j1) {
      j1 = std::min(j1, rear0 - 1);
    }
    return j0 <= j1;
  }

  template <class V>
  TARVELO_INLINE V cut(int32_t j, V y, V h, MaskOf<V>& write) const {
    using M = MaskOf<V>;
    const int32_t last = j + kLanes<V> - 1;
    if (j >= rear0 && last <= rear1) {
      const V wy = y - b.mv.sy;
      const V w2 = wx * wx + wy * wy;
      const V qs = vmax(b.mv.sz - h + (kStartCutTolerance - b.hm), V{});
      const M reach = le<V>(b.lowestReach, h);
      if (!anyLane(andM(reach, le<V>(w2 + qs * qs, b.r2m)))) {
        write = M{};
        return V{};
      }
      const V s2 = b.r2 - w2;
      const V z = b.mv.sz - root(vmax(s2, V{}));
      write = andM(andM(le<V>(0.0, s2), reach), lowers(z, h, lt<V>(0.0, 1.0)));
      return z;
    }
    if (j >= front0 && last <= front1) {
      const V dy = y - b.ey;
      const V e2r = ex2 + dy * dy;
      const V qe = vmax(b.ez - h - b.hm, V{});
      const M reach = le<V>(b.lowestReach, h);
      if (!anyLane(andM(reach, le<V>(e2r + qe * qe, b.r2m)))) {
        write = M{};
        return V{};
      }
      const V e2 = b.r2 - e2r;
      const V z = b.ez - root(vmax(e2, V{}));
      write = andM(andM(le<V>(0.0, e2), reach), le<V>(z, h));
      return z;
    }
    return cutWithPretest(*this, y, h, write);
  }

  // The node at height H is reached when some centre c(tau) of the move has
  // |xy - c.xy|^2 + max(c.z - H, 0)^2 <= R^2, a convex function of tau whose minimum has a
  // closed form; when the start pose is the lowest point over the node, when the start pose
  // alone reaches H minus the start tolerance. Root-free, and looser than the exact
  // computation by the pre-test margins.
  template <class V>
  TARVELO_INLINE MaskOf<V> maybe(V y, V h) const {
    using M = MaskOf<V>;
    const Move& mv = b.mv;
    const V wy = y - mv.sy;
    const V wv = wx * mv.vx + wy * mv.vy;
    const V w2 = wx * wx + wy * wy;
    const V s2 = b.r2 - w2;
    const M fromStart = andM(le<V>(0.0, s2), belowSignedRoot(wv, b.dz2 * s2, b.sigma));
    const V q0 = mv.sz - h;
    const V qs = vmax(q0 + (kStartCutTolerance - b.hm), V{});
    const M startCut = le<V>(w2 + qs * qs, b.r2m);
    const V ta = wv * b.invL2;
    const V tb = (wv - q0 * mv.dz) * b.invL2z;
    const V tau = vmin(vmax(pick(le<V>(q0 + ta * mv.dz, 0.0), ta, tb), V{}), splat<V>(1));
    const V dx = wx - tau * mv.vx;
    const V dy = wy - tau * mv.vy;
    const V dq = vmax(q0 - b.hm + tau * mv.dz, V{});
    const M moveCut = le<V>(dx * dx + dy * dy + dq * dq, b.r2m);
    return andM(le<V>(b.lowestReach, h), pick(fromStart, startCut, moveCut));
  }

  template <class V>
  TARVELO_INLINE V node(V y, V h, MaskOf<V>& write) const {
    using M = MaskOf<V>;
    const Move& mv = b.mv;
    const V wy = y - mv.sy;
    const V wv = wx * mv.vx + wy * mv.vy;
    const V s2 = b.r2 - (wx * wx + wy * wy);
    const M fromStart = andM(le<V>(0.0, s2), belowSignedRoot(wv, b.dz2 * s2, b.sigma));
    const V cross = wx * mv.vy - wy * mv.vx;
    const V m2 = b.r2 - cross * cross * b.invL2;
    const V a = wv * b.invL;
    const V km2 = b.k2 * m2;
    // Lowest at the start (a <= k m) or at the end (l - a <= -k m), else on the way.
    const M atStart = orM(fromStart, belowSignedRoot(a, km2, b.sigma));
    const M atEnd = andM(notM(atStart), belowSignedRoot(mv.l - a, km2, -b.sigma));
    const V dy = y - b.ey;
    const V e2 = b.r2 - (ex2 + dy * dy);
    const V radicand = pick(atStart, s2, pick(atEnd, e2, m2));
    const V base =
        pick(atStart, splat<V>(mv.sz), pick(atEnd, splat<V>(b.ez), mv.sz + mv.slope * a));
    const V scale = pick(orM(atStart, atEnd), splat<V>(1), splat<V>(b.c1));
    const V z = base - scale * root(vmax(radicand, V{}));
    const M under = pick(atStart, le<V>(0.0, s2), pick(atEnd, le<V>(0.0, e2), le<V>(0.0, m2)));
    write = andM(andM(under, le<V>(b.lowestReach, h)), lowers(z, h, fromStart));
    return z;
  }
};

TARVELO_INLINE BallKernel::Row BallKernel::row(double x) const {
  Row r{*this, x - mv.sx, (x - ex) * (x - ex), 0, -1, 0, -1, lowestReach};
  // a(y) = (wx vx + (y - sy) vy) / l; the stretches a <= rearReach and a >= frontReach,
  // each narrowed by a node so that rounding never puts a node on the wrong side.
  constexpr double kFar = 1e9;
  const double a0 = r.wx * mv.vx * invL;
  if (mv.vy == 0) {
    if (a0 <= rearReach) r.rear1 = std::numeric_limits<int32_t>::max();
    if (a0 >= frontReach) {
      r.front1 = std::numeric_limits<int32_t>::max();
      // The whole row lies beyond the end, where the end pose alone reaches: no node of it
      // lower than the one nearest the axis (every step of a node's height is monotonic in
      // its distance, so this holds of the computed heights too).
      r.reach = std::max(lowestReach, ez - std::sqrt(std::max(r2 - r.ex2, 0.0)));
    }
    return r;
  }
  const auto nodeAt = [&](double a) {
    const double y = mv.sy + (a - a0) * mv.l / mv.vy;
    return std::clamp(y / inc, -kFar, kFar);
  };
  const double rearEdge = nodeAt(rearReach);
  const double frontEdge = nodeAt(frontReach);
  if (mv.vy > 0) {
    r.rear1 = static_cast<int32_t>(std::floor(rearEdge)) - 1;
    r.front0 = static_cast<int32_t>(std::ceil(frontEdge)) + 1;
    r.front1 = std::numeric_limits<int32_t>::max();
  } else {
    r.rear0 = static_cast<int32_t>(std::ceil(rearEdge)) + 1;
    r.rear1 = std::numeric_limits<int32_t>::max();
    r.front1 = static_cast<int32_t>(std::floor(frontEdge)) - 1;
  }
  return r;
}

}  // namespace

double ballMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
                bool fromRest) {
  const double r = tool.outerRadius;
  const double c1 = std::sqrt(1 + mv.slope * mv.slope);
  const double k = mv.slope / c1;
  const Margins m = mv.margins(r);
  // Keeps the sure stretches clear of the places where the lowest point changes.
  const double margin = 1e-9 * (1 + r + mv.l);
  const BallKernel b{mv,
                     mv.sx + mv.vx,
                     mv.sy + mv.vy,
                     mv.sz + mv.dz,
                     r * r,
                     1 / mv.l,
                     1 / mv.l2,
                     k * k,
                     c1,
                     std::min(mv.sz, mv.sz + mv.dz) - r,
                     mv.dz * mv.dz,
                     mv.dz < 0 ? -1.0 : 1.0,
                     m.r2m,
                     m.height,
                     1 / (mv.l2 + mv.dz * mv.dz),
                     grid.increment,
                     std::min(k, 0.0) * r - margin,
                     mv.l + std::max(k, 0.0) * r + margin,
                     fromRest};
  return scanFused(grid, mv.footprint(tool), collision, b);
}

}  // namespace tarvelo::exact_engine
