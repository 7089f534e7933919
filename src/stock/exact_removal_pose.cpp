#include "stock/exact_removal_kernels.hpp"

// The cases every tool shape takes alike, its profile given as a lift: the tool standing (a
// plunge, the start pose of a retract) and a level move of a tool other than the ball.

#include <cstdint>

#include "stock/exact_removal_lifts.hpp"
#include "stock/exact_removal_scan.hpp"

namespace tarvelo::exact_engine {

namespace {

// The tool standing at (cx, cy) with its reference point at z0: the plunge, and the start
// pose of a vertical move upwards (startOnly).
template <class Lift>
struct PoseKernel {
  Lift lift;
  double cx, cy, z0, r2, lowestReach;
  bool startOnly;

  struct Row {
    const PoseKernel k;
    double dx2;
    template <class V>
    TARVELO_INLINE V cut(int32_t, V y, V h, MaskOf<V>& write) const {
      return cutWithPretest(*this, y, h, write);
    }
    template <class V>
    TARVELO_INLINE MaskOf<V> maybe(V y, V h) const {
      const V dy = y - k.cy;
      return andM(le<V>(dx2 + dy * dy, k.r2), le<V>(k.lowestReach, h));
    }
    template <class V>
    TARVELO_INLINE V node(V y, V h, MaskOf<V>& write) const {
      using M = MaskOf<V>;
      const V dy = y - k.cy;
      const V d2 = dx2 + dy * dy;
      const V z = k.z0 + k.lift(d2);
      const M start = lt<V>(0.0, k.startOnly ? 1.0 : -1.0);
      write = andM(andM(le<V>(d2, k.r2), le<V>(k.lowestReach, h)), lowers(z, h, start));
      return z;
    }
  };
  TARVELO_INLINE Row row(double x) const { return {*this, (x - cx) * (x - cx)}; }
};

// A level move of a tool other than the ball: the node's height is the profile at its
// distance from the segment.
template <class Lift>
struct LevelKernel {
  Lift lift;
  Move mv;
  double invL2, r2, lowestReach;
  double flat;  // the profile's flat part radius

  // Within this distance of the move the tool cuts one height: the nodes well inside it need
  // no distance (cutInside).
  double flatRadius() const { return flat; }

  struct Row {
    const LevelKernel k;
    double wx;
    template <class V>
    TARVELO_INLINE V cut(int32_t, V y, V h, MaskOf<V>& write) const {
      using M = MaskOf<V>;
      const V d2 = distance2(y);
      const M under = andM(le<V>(d2, k.r2), le<V>(k.lowestReach, h));
      if (!anyLane(under)) {
        write = M{};
        return V{};
      }
      const V z = k.mv.sz + k.lift(d2);
      write = andM(under, le<V>(z, h));
      return z;
    }
    // cut() for nodes known to lie within the flat radius of the move.
    template <class V>
    TARVELO_INLINE V cutInside(V h, MaskOf<V>& write) const {
      const V z = k.mv.sz + k.lift(V{});
      write = andM(le<V>(k.lowestReach, h), le<V>(z, h));
      return z;
    }
    template <class V>
    TARVELO_INLINE V distance2(V y) const {
      const Move& mv = k.mv;
      const V wy = y - mv.sy;
      const V tau = vmin(vmax((wx * mv.vx + wy * mv.vy) * k.invL2, V{}), splat<V>(1));
      const V dx = wx - tau * mv.vx;
      const V dy = wy - tau * mv.vy;
      return dx * dx + dy * dy;
    }
  };
  TARVELO_INLINE Row row(double x) const { return {*this, x - mv.sx}; }
};

}  // namespace

double pose(StockGrid& grid, const ToolProfile& tool, double cx, double cy, double z0,
            bool collision, bool startOnly) {
  const double r = tool.outerRadius;
  return withLift(tool, [&](auto lift) {
    const PoseKernel<decltype(lift)> k{lift, cx, cy, z0, r * r, z0 + tool.lowestPoint(), startOnly};
    return scanFused(grid, {cx, cy, cx, cy, r, k.lowestReach}, collision, k);
  });
}

double levelMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double r = tool.outerRadius;
  return withLift(tool, [&](auto lift) {
    const LevelKernel<decltype(lift)> k{
        lift, mv, 1 / mv.l2, r * r, mv.sz + tool.lowestPoint(), tool.flatPartRadius()};
    return scanFused(grid, mv.footprint(tool), collision, k);
  });
}

}  // namespace tarvelo::exact_engine
