#include "stock/exact_removal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "base/text.hpp"

namespace tarvelo {

namespace {

// A node whose lowest height is reached with the tool at its start pose is lowered only when
// the move takes more than this off it. That pose ended the previous move, which cut there
// already; computed again from the other end of a move it may come out a few bits lower, and
// such a difference is no cut.
constexpr double kStartCutTolerance = 1e-9;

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

// Nodes of one row handled per pre-test pass; the flags live on the stack.
constexpr int32_t kChunk = 256;

// min and max by value, in the form the vectoriser turns into selects.
inline double minOf(double a, double b) {
  return b < a ? b : a;
}
inline double maxOf(double a, double b) {
  return a < b ? b : a;
}
inline double clampTo(double v, double lo, double hi) {
  return minOf(maxOf(v, lo), hi);
}

// Roots of a*tau^2 - b*tau + c = 0 with a > 0. The tolerance is relative to the terms of the
// discriminant, so a short move is judged like a long one.
Crossings solveCrossings(double a, double b, double c) {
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

struct NodeHeight {
  bool under = false;
  double z = 0;
  bool startOnly = false;
};

// The grid as the writers see it, and the collision length found so far.
struct Writer {
  double* heights;
  uint32_t* colours;
  int32_t* lines;
  uint32_t colour;
  int32_t line;
  bool collision;
  double length = 0;

  void apply(int32_t k, double h, const NodeHeight& n) {
    if (!n.under) return;
    if (n.startOnly ? !(n.z < h - kStartCutTolerance) : !(n.z <= h)) return;
    heights[k] = n.z;
    colours[k] = colour;
    lines[k] = line;
    if (collision) length = std::max(length, h - n.z);
  }
};

// The X-Y footprint of a move: the points within r of the segment s-e (a disc when s = e).
// It is convex, so each row of nodes meets it in one interval.
struct Footprint {
  double sx, sy, ex, ey, r;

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

// Visits the nodes of the footprint that lie on the stock, row by row. For each row the
// kernel gives a row object with maybe(y, h), a cheap test free of roots and divisions that
// is false only for nodes the move cannot lower, run over a chunk of the row at a time so
// that it vectorises; and exact(y, h), the node's height under the tool, for the nodes that
// passed. Returns the collision length.
template <class Kernel>
__attribute__((target_clones("default", "avx2", "arch=x86-64-v4"))) double scanFootprint(
    StockGrid& grid, const Footprint& fp, bool collision, const Kernel& kernel) {
  const double inc = grid.increment;
  if (!(inc > 0)) return 0;
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  const double fi0 = std::max(std::floor((std::min(fp.sx, fp.ex) - fp.r) / inc), 0.0);
  const double fi1 =
      std::min(std::ceil((std::max(fp.sx, fp.ex) + fp.r) / inc), static_cast<double>(lastX));
  if (!(fi0 <= fi1) || lastY < 0) return 0;
  const auto i0 = static_cast<int32_t>(fi0);
  const auto i1 = static_cast<int32_t>(fi1);

  Writer out{grid.heights().data(),       grid.colours().data(),
             grid.linePositions().data(), collision ? kCollisionColour : grid.currentCutColour,
             grid.currentLinePosition,    collision};
  const double* heights = out.heights;
  // One flag per node, as wide as a height, so that the pre-test loop vectorises.
  alignas(64) int64_t pass[kChunk];
  for (int32_t i = i0; i <= i1; ++i) {
    const double x = i * inc;
    double lo = 0;
    double hi = 0;
    if (!fp.span(x, lo, hi)) continue;
    const double fj0 = std::max(std::floor(lo / inc), 0.0);
    const double fj1 = std::min(std::ceil(hi / inc), static_cast<double>(lastY));
    if (!(fj0 <= fj1)) continue;
    const auto j0 = static_cast<int32_t>(fj0);
    const auto j1 = static_cast<int32_t>(fj1);
    const auto row = kernel.row(x);
    const int32_t base = grid.index(i, 0);
    for (int32_t jc = j0; jc <= j1; jc += kChunk) {
      const int32_t n = std::min(kChunk, j1 - jc + 1);
      const double* h = heights + base + jc;
      for (int32_t t = 0; t < n; ++t)
        pass[t] = row.maybe((jc + t) * inc, h[t]) ? -1 : 0;
      for (int32_t t = 0; t < n; ++t) {
        if (!pass[t]) continue;
        const double ht = h[t];
        out.apply(base + jc + t, ht, row.exact((jc + t) * inc, ht));
      }
    }
  }
  return out.length;
}

// Whether a node at squared distance d2 from the tool's axis, whose height is q above the
// reference point, can lie above the cutting surface there: free of roots, exact up to the
// pre-test margins. One per tool type, so that the pre-test loops hold no branch.
struct BallTest {
  double r2m, hm;
  // above z0 - sqrt(R^2 - d^2)
  bool operator()(double d2, double q) const {
    q += hm;
    return (q >= 0) | (d2 + q * q <= r2m);
  }
};

struct FlatTest {
  double hm;
  bool operator()(double, double q) const { return q + hm >= 0; }
};

struct ConeTest {
  double rt, invSlope, hm;
  // above z0 + slope (d - rt): d <= rt + q / slope
  bool operator()(double d2, double q) const {
    q += hm;
    const double reach = rt + q * invSlope;
    return (q >= 0) & (d2 <= reach * reach * (1 + kPretestMargin) + hm);
  }
};

struct TorusTest {
  double rc, hm;
  // not below the flat bottom, rc under the reference point
  bool operator()(double, double q) const { return q + hm >= -rc; }
};

// Calls f with the pre-test of the tool's type.
template <class F>
double withProfileTest(const ToolProfile& tool, const Margins& m, F&& f) {
  switch (tool.type) {
    case kToolBall:
      return f(BallTest{m.r2m, m.height});
    case kToolCone:
    case kToolDrill:
      if (tool.flankSlope > 0) return f(ConeTest{tool.tipRadius, 1 / tool.flankSlope, m.height});
      return f(FlatTest{m.height});
    case kToolTorus:
      return f(TorusTest{tool.cornerRadius, m.height});
    default:
      return f(FlatTest{m.height});
  }
}

// The tool standing at (cx, cy) with its reference point at z0: the plunge, and the start
// pose of a vertical move upwards (startOnly).
template <class Test>
struct PoseKernel {
  ToolProfile tool;
  Test test;
  double cx, cy, z0, r2, lowestReach;
  bool startOnly;

  struct Row;
  Row row(double x) const;
};

template <class Test>
struct PoseKernel<Test>::Row {
  PoseKernel k;
  double dx2;
  bool maybe(double y, double h) const {
    const double dy = y - k.cy;
    const double d2 = dx2 + dy * dy;
    const double above = (k.startOnly ? h - kStartCutTolerance : h) - k.z0;
    return (h >= k.lowestReach) & (d2 <= k.r2) & k.test(d2, above);
  }
  NodeHeight exact(double y, double) const {
    const double dy = y - k.cy;
    const double d2 = dx2 + dy * dy;
    if (!(d2 <= k.r2)) return {};
    return {true, k.z0 + k.tool.heightAt(std::sqrt(d2)), k.startOnly};
  }
};

template <class Test>
typename PoseKernel<Test>::Row PoseKernel<Test>::row(double x) const {
  return {*this, (x - cx) * (x - cx)};
}

double pose(StockGrid& grid, const ToolProfile& tool, double cx, double cy, double z0,
            bool collision, bool startOnly) {
  const double r = tool.outerRadius;
  const Margins m = Margins::of(r, cx, cy, cx, cy, z0, z0);
  return withProfileTest(tool, m, [&](auto test) {
    const PoseKernel<decltype(test)> k{tool,     test, cx, cy, z0, r * r, z0 + tool.lowestPoint(),
                                       startOnly};
    return scanFootprint(grid, {cx, cy, cx, cy, r}, collision, k);
  });
}

// A non-vertical straight move, in the terms the per-node geometry uses.
struct Move {
  double sx, sy, sz;
  double vx, vy, dz;
  double l2, l;  // horizontal length, squared and plain
  double slope;  // dz / l: rise per mm of horizontal travel

  Footprint footprint(double r) const { return {sx, sy, sx + vx, sy + vy, r}; }
  Margins margins(double r) const { return Margins::of(r, sx, sy, sx + vx, sy + vy, sz, sz + dz); }
};

// A level move of a tool other than the ball: the node's height is the profile at its
// distance from the segment.
template <class Test>
struct LevelKernel {
  ToolProfile tool;
  Test test;
  Move mv;
  double invL2, r2, lowestReach;

  struct Row;
  Row row(double x) const;
};

template <class Test>
struct LevelKernel<Test>::Row {
  LevelKernel k;
  double wx;
  double distance2(double y) const {
    const double wy = y - k.mv.sy;
    const double tau = clampTo((wx * k.mv.vx + wy * k.mv.vy) * k.invL2, 0.0, 1.0);
    const double dx = wx - tau * k.mv.vx;
    const double dy = wy - tau * k.mv.vy;
    return dx * dx + dy * dy;
  }
  bool maybe(double y, double h) const {
    const double d2 = distance2(y);
    return (h >= k.lowestReach) & (d2 <= k.r2) & k.test(d2, h - k.mv.sz);
  }
  NodeHeight exact(double y, double) const {
    const double d2 = distance2(y);
    if (!(d2 <= k.r2)) return {};
    return {true, k.mv.sz + k.tool.heightAt(std::sqrt(d2)), false};
  }
};

template <class Test>
typename LevelKernel<Test>::Row LevelKernel<Test>::row(double x) const {
  return {*this, x - mv.sx};
}

double levelMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double r = tool.outerRadius;
  return withProfileTest(tool, mv.margins(r), [&](auto test) {
    const LevelKernel<decltype(test)> k{tool,      test,  mv,
                                        1 / mv.l2, r * r, mv.sz + tool.lowestPoint()};
    return scanFootprint(grid, mv.footprint(r), collision, k);
  });
}

// The ball on any non-vertical move. Over one node, the height of the ball's surface as its
// centre runs along the move is convex; its lowest point is where the surface normal is
// perpendicular to the move, or the end of the move nearer that point. With a the distance
// along the move from s to the node's foot, rho the node's distance from the line of the move
// and m = sqrt(R^2 - rho^2), that point lies k m before the foot, k = slope / sqrt(1 + slope^2),
// and the height there is s.z + slope a - m sqrt(1 + slope^2).
//
// The pre-test: the node at height H is reached when some centre c(tau) of the move has
// |xy - c.xy|^2 + max(c.z - H, 0)^2 <= R^2, a convex function of tau whose minimum has a
// closed form. A node whose lowest point is the start pose is tested against H minus the
// start tolerance instead.
struct BallKernel {
  Move mv;
  double ex, ey, ez;
  double r2, r2m, hm, invL, invL2, invL2z, k, c1, lowestReach;

  // The start pose is the lowest point over the node: the node is under it and the surface,
  // seen from the node, rises from there (dz sqrt(R^2 - |w|^2) >= w.v).
  static bool startIsLowest(double wv, double s2, double dz) {
    return s2 >= 0 &&
           (wv <= 0 ? (dz >= 0 || dz * dz * s2 <= wv * wv) : (dz > 0 && dz * dz * s2 >= wv * wv));
  }

  struct Row;
  Row row(double x) const;
};

struct BallKernel::Row {
  BallKernel b;
  double wx, ex2;

  bool maybe(double y, double h) const {
    const double vx = b.mv.vx;
    const double vy = b.mv.vy;
    const double dz = b.mv.dz;
    const double wy = y - b.mv.sy;
    const double wv = wx * vx + wy * vy;
    const double w2 = wx * wx + wy * wy;
    const double q0 = b.mv.sz - h;
    // At the start pose, deeper than the tolerance.
    const double qs = maxOf(q0 + kStartCutTolerance - b.hm, 0.0);
    const bool startCut = w2 + qs * qs <= b.r2m;
    // Anywhere along the move.
    const double ta = wv * b.invL2;
    const double tb = (wv - q0 * dz) * b.invL2z;
    const double tau = clampTo(q0 + ta * dz <= 0 ? ta : tb, 0.0, 1.0);
    const double dx = wx - tau * vx;
    const double dy = wy - tau * vy;
    const double dq = maxOf(q0 - b.hm + tau * dz, 0.0);
    const bool moveCut = dx * dx + dy * dy + dq * dq <= b.r2m;
    return h >= b.lowestReach && (startIsLowest(wv, b.r2 - w2, dz) ? startCut : moveCut);
  }

  NodeHeight exact(double y, double) const {
    const Move& mv = b.mv;
    const double wy = y - mv.sy;
    const double wv = wx * mv.vx + wy * mv.vy;
    const double w2 = wx * wx + wy * wy;
    const double s2 = b.r2 - w2;
    if (startIsLowest(wv, s2, mv.dz)) return {true, mv.sz - std::sqrt(s2), true};
    const double cross = wx * mv.vy - wy * mv.vx;
    const double m2 = b.r2 - cross * cross * b.invL2;
    if (!(m2 >= 0)) return {};
    const double m = std::sqrt(m2);
    const double a = wv * b.invL;
    const double t = a - b.k * m;
    if (t <= 0) {
      if (!(s2 >= 0)) return {};
      return {true, mv.sz - std::sqrt(s2), false};
    }
    if (t >= mv.l) {
      const double dy = y - b.ey;
      return {true, b.ez - std::sqrt(std::max(b.r2 - ex2 - dy * dy, 0.0)), false};
    }
    return {true, mv.sz + mv.slope * a - b.c1 * m, false};
  }
};

BallKernel::Row BallKernel::row(double x) const {
  return {*this, x - mv.sx, (x - ex) * (x - ex)};
}

double ballMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double r = tool.outerRadius;
  const double c1 = std::sqrt(1 + mv.slope * mv.slope);
  const Margins m = mv.margins(r);
  const BallKernel k{mv,
                     mv.sx + mv.vx,
                     mv.sy + mv.vy,
                     mv.sz + mv.dz,
                     r * r,
                     m.r2m,
                     m.height,
                     1 / mv.l,
                     1 / mv.l2,
                     1 / (mv.l2 + mv.dz * mv.dz),
                     mv.slope / c1,
                     c1,
                     std::min(mv.sz, mv.sz + mv.dz) - r};
  return scanFootprint(grid, mv.footprint(r), collision, k);
}

// The swept tool of an inclined move of the other tools. Over one node the height of the
// cutting surface, as a function of the axis position along the move, is convex: the profile
// is convex and non-decreasing in the distance, the distance is convex along a line, and the
// rise of the move is linear. Its lowest point is therefore the stationary point of the
// surface (where the tool's silhouette passes over the node) moved into the part of the move
// during which the node lies under the tool. offset(rho, m) gives that stationary point as the
// distance, along the move, from the axis forward to the node; rho is the node's distance from
// the line of the move and m = sqrt(R^2 - rho^2).
//
// The pre-test asks whether the node is within R of the axis at some moment when the tool's
// lowest point is not above the node.
template <class Offset>
struct SweepKernel {
  ToolProfile tool;
  Move mv;
  Offset offset;
  double r2, r2m, hm, invL2, invDz, lowest, lowestReach;

  struct Row {
    const SweepKernel& k;
    double wx;
    // Copied for the pre-test loop, which then reads no memory but the heights.
    double sy, sz, vx, vy, dz, r2m, hm, invL2, invDz, lowest, lowestReach;

    bool maybe(double y, double h) const {
      const double wy = y - sy;
      // The moments at which the lowest point is not above the node: tau dz <= q.
      const double q = h - sz - lowest + hm;
      const double tq = q * invDz;
      const double tlo = dz > 0 ? 0.0 : maxOf(tq, 0.0);
      const double thi = dz > 0 ? minOf(tq, 1.0) : 1.0;
      const double tau = clampTo((wx * vx + wy * vy) * invL2, tlo, maxOf(thi, tlo));
      const double dx = wx - tau * vx;
      const double dy = wy - tau * vy;
      return (h >= lowestReach) & (tlo <= thi) & (dx * dx + dy * dy <= r2m);
    }
    NodeHeight exact(double y, double) const {
      const Move& mv = k.mv;
      const double wy = y - mv.sy;
      const double wv = wx * mv.vx + wy * mv.vy;
      const Crossings cr = solveCrossings(mv.l2, 2 * wv, wx * wx + wy * wy - k.r2);
      if (cr.count == 0) return {};
      const double lo = std::max(cr.tau1, 0.0);
      const double hi = std::min(cr.tau2, 1.0);
      if (!(lo <= hi)) return {};
      const double along = wv / mv.l;
      const double rho = std::fabs(wx * mv.vy - wy * mv.vx) / mv.l;
      const double m = std::sqrt(std::max(0.0, k.r2 - rho * rho));
      const double u = k.offset(rho, m);
      double tau = std::clamp((along - u) / mv.l, lo, hi);
      if (!std::isfinite(tau)) tau = lo;
      const double dx = wx - tau * mv.vx;
      const double dy = wy - tau * mv.vy;
      const double d = std::sqrt(dx * dx + dy * dy);
      return {true, mv.sz + tau * mv.dz + k.tool.heightAt(d), tau == 0};
    }
  };
  Row row(double x) const {
    return {*this, x - mv.sx, mv.sy, mv.sz, mv.vx,  mv.vy,      mv.dz,
            r2m,   hm,        invL2, invDz, lowest, lowestReach};
  }
};

template <class Offset>
double sweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
             Offset offset) {
  const double r = tool.outerRadius;
  const Margins m = mv.margins(r);
  const SweepKernel<Offset> k{tool,
                              mv,
                              offset,
                              r * r,
                              m.r2m,
                              m.height,
                              1 / mv.l2,
                              1 / mv.dz,
                              tool.lowestPoint(),
                              std::min(mv.sz, mv.sz + mv.dz) + tool.lowestPoint()};
  return scanFootprint(grid, mv.footprint(r), collision, k);
}

double sign(double v) {
  return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

// Flat end: the bottom disc is level, so the lowest moment over a node is the first (ascending)
// or the last (descending) moment its rim passes over it.
double flatInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double dir = sign(mv.slope);
  return sweep(grid, tool, mv, collision, [dir](double, double m) { return dir * m; });
}

// Cone and drill: on the flank the silhouette generator stands where its rise per mm of radius
// times the cosine of its angle to the move equals the rise of the move; a move steeper than
// the flank leads with the rim, and on the flat tip the rim of the tip leads.
double coneSweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double k = mv.slope;
  const double ak = std::fabs(k);
  const double c = tool.flankSlope;
  const double rt = tool.tipRadius;
  const double dir = sign(k);
  return sweep(grid, tool, mv, collision, [=](double rho, double m) {
    if (!(ak < c)) return dir * m;
    const double onTip = rho < rt ? std::sqrt((rt - rho) * (rt + rho)) : 0.0;
    const double onFlank = rho * ak / std::sqrt((c - ak) * (c + ak));
    return dir * std::max(onTip, onFlank);
  });
}

// The solver stops on a step size of 1E-3 rad, which leaves heights a few 1E-8 mm high; one
// Newton step on the slope of the surface along the move, -k + p'(r) u / r = 0, squares that.
double polishTorusOffset(double u, double rho, double k, double rf, double rc) {
  const double r = std::sqrt(u * u + rho * rho);
  const double e = r - rf;
  if (!(e > 0 && e < rc && r > 0)) return u;
  const double q = std::sqrt((rc - e) * (rc + e));
  const double slope = e / q;
  const double curvature = rc * rc / (q * q * q);
  const double g1 = -k + slope * u / r;
  const double g2 = curvature * u * u / (r * r) + slope * rho * rho / (r * r * r);
  const double next = u - g1 / g2;
  return std::isfinite(next) ? next : u;
}

// Torus: the silhouette point comes from the contact angle on the corner-centre circle.
double torusInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
                     const RemovalMessageSink& onMessage) {
  // The limit shapes have closed forms; the solver is only needed in between.
  if (tool.cornerRadius <= 0) return flatInclined(grid, tool, mv, collision);
  if (tool.flatRadius <= 0) return ballMove(grid, tool, mv, collision);
  // Only the direction of the move matters: scaled to unit length the solver's tolerances
  // mean the same for every move.
  const double len = std::sqrt(mv.l2 + mv.dz * mv.dz);
  const double ln = mv.l / len;
  const double sn = std::fabs(mv.dz) / len;
  const double dir = sign(mv.dz);
  const double rf = tool.flatRadius;
  const double rc = tool.cornerRadius;
  return sweep(grid, tool, mv, collision, [&](double rho, double) {
    double phi = 0;
    if (rho > 0) {
      const ContactAngle ca = TorusContactAngle(rf, rc, ln, sn, rho);
      phi = ca.phi;
      if (!ca.converged) {
        if (onMessage) onMessage(contactAngleFailureText(ca, rho));
        phi = -std::numbers::pi / 2;
      }
    }
    const double cphi = std::cos(phi);
    const double n = std::sqrt(sn * sn + ln * ln * cphi * cphi);
    const double u = dir * (rf * cphi + rc * sn * cphi / n);
    return polishTorusOffset(u, rho, mv.slope, rf, rc);
  });
}

bool finite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

double ExactRemove(StockGrid& grid, const Point3& s, const Point3& e, const ToolShape& shape,
                   bool collision, const RemovalMessageSink& onMessage) {
  const ToolProfile tool = makeToolProfile(shape);
  if (!tool.valid() || !finite(s) || !finite(e)) return 0;

  Move mv;
  mv.sx = s.x;
  mv.sy = s.y;
  mv.sz = s.z;
  mv.vx = e.x - s.x;
  mv.vy = e.y - s.y;
  mv.dz = e.z - s.z;
  mv.l2 = mv.vx * mv.vx + mv.vy * mv.vy;
  mv.l = std::sqrt(mv.l2);
  mv.slope = mv.dz / mv.l;
  // A horizontal travel too small to divide by is no travel.
  const bool vertical = (s.x == e.x && s.y == e.y) || !(mv.l > 0) || !std::isfinite(mv.slope) ||
                        !std::isfinite(1 / mv.l2);

  double length = 0;
  if (vertical) {
    length = s.z >= e.z ? pose(grid, tool, e.x, e.y, e.z, collision, false)
                        : pose(grid, tool, s.x, s.y, s.z, collision, true);
  } else if (tool.type == kToolBall) {
    length = ballMove(grid, tool, mv, collision);
  } else if (s.z == e.z) {
    length = levelMove(grid, tool, mv, collision);
  } else {
    switch (tool.type) {
      case kToolFlat:
        length = flatInclined(grid, tool, mv, collision);
        break;
      case kToolTorus:
        length = torusInclined(grid, tool, mv, collision, onMessage);
        break;
      case kToolCone:
      case kToolDrill:
        length = coneSweep(grid, tool, mv, collision);
        break;
      default:
        break;
    }
  }
  return collision ? std::max(length, 0.0) : 0.0;
}

double SegmentDistanceXY(const Point3& p, const Point3& s, const Point3& e) {
  const double vx = e.x - s.x;
  const double vy = e.y - s.y;
  const double wx = p.x - s.x;
  const double wy = p.y - s.y;
  const double c = wx * vx + wy * vy;
  if (c <= 0) return std::sqrt(wx * wx + wy * wy);
  const double vv = vx * vx + vy * vy;
  if (c >= vv) {
    const double ex = p.x - e.x;
    const double ey = p.y - e.y;
    return std::sqrt(ex * ex + ey * ey);
  }
  const double t = c / vv;
  const double dx = wx - t * vx;
  const double dy = wy - t * vy;
  return std::sqrt(dx * dx + dy * dy);
}

Crossings CircleCrossings(const Point3& p, const Point3& s, const Point3& e, double radius) {
  const double vx = e.x - s.x;
  const double vy = e.y - s.y;
  const double wx = p.x - s.x;
  const double wy = p.y - s.y;
  return solveCrossings(vx * vx + vy * vy, 2 * (wx * vx + wy * vy),
                        wx * wx + wy * wy - radius * radius);
}

std::optional<double> RayQuadHeight(double x, double y, const Point3& a, const Point3& b,
                                    const Point3& c) {
  const double e1x = b.x - a.x;
  const double e1y = b.y - a.y;
  const double e2x = c.x - a.x;
  const double e2y = c.y - a.y;
  const double det = e1x * e2y - e1y * e2x;
  const double scale = std::hypot(e1x, e1y) * std::hypot(e2x, e2y);
  if (!(std::fabs(det) > 1e-12 * scale)) return std::nullopt;
  const double wx = x - a.x;
  const double wy = y - a.y;
  const double alpha = (wx * e2y - wy * e2x) / det;
  const double beta = (e1x * wy - e1y * wx) / det;
  if (alpha < 0 || alpha > 1 || beta < 0 || beta > 1) return std::nullopt;
  return a.z + alpha * (b.z - a.z) + beta * (c.z - a.z);
}

ContactAngle TorusContactAngle(double rf, double rc, double l, double s, double rho) {
  ContactAngle out;
  const double reach = rf + rc * s / std::sqrt(s * s + l * l);
  double phi;
  if (rho > reach) {
    const double q = rc / (rho - rf);
    phi = std::numbers::pi / 2 - std::sqrt((s / l) * (s / l) * std::max(0.0, q * q - 1));
  } else {
    phi = rho / reach;
  }
  double d = std::sqrt(s * s + l * l * std::cos(phi) * std::cos(phi));
  const double f1Start = rf * std::sin(phi) + rc * s * std::sin(phi) / d - rho;
  out.d = d;
  if (std::fabs(f1Start) < 1e-6) {
    out.phi = phi;
    return out;
  }
  for (;;) {
    const double sn = std::sin(phi);
    const double cs = std::cos(phi);
    const double root = std::sqrt(s * s + l * l * cs * cs);
    const double f1 = rf * sn + rc * s * sn / d - rho;
    const double f2 = root - d;
    const double j11 = rf * cs + rc * s * cs / d;
    const double j12 = -rc * s * sn / (d * d);
    const double j21 = -l * l * cs * sn / root;
    const double j22 = -1;
    const double det = j11 * j22 - j12 * j21;
    const double dphi = (f1 * j22 - j12 * f2) / det;
    const double dd = (j11 * f2 - j21 * f1) / det;
    phi -= dphi;
    d -= dd;
    if (phi < 0) phi = std::atan(std::fabs(std::tan(phi)));
    out.eps = dphi * dphi + dd * dd;
    out.d = d;
    ++out.steps;
    // A step that is not a number never settles: it counts as running out of steps.
    if (out.steps > 100 || !std::isfinite(out.eps) || !std::isfinite(phi)) {
      out.converged = false;
      out.phi = -std::numbers::pi / 2;
      return out;
    }
    if (!(out.eps > 1e-6)) break;
  }
  if (phi > std::numbers::pi / 2) phi = std::numbers::pi - phi;
  out.phi = phi;
  return out;
}

std::string contactAngleFailureText(const ContactAngle& result, double rho) {
  return "Pas de convergence aprés " + std::to_string(result.steps) + " itérations" + "\r\r" +
         "Y=" + numberText(rho) + "  A=" + numberText(-90) + "  D=" + numberText(result.d) +
         "  Eps=" + numberText(result.eps);
}

}  // namespace tarvelo
