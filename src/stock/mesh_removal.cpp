#include "stock/mesh_removal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/worker_pool.hpp"
#include "stock/mesh_coverage.hpp"

namespace tarvelo {

namespace {

constexpr int kHalfTurn = 18;  // steps of 10 degrees
constexpr int kTurn = 36;

// A horizontal unit direction.
struct Dir2 {
  double c = 1;
  double s = 0;
};

// cos and sin of every multiple of 10 degrees in a turn, exact at the quarter turns so that
// the axes of a move come out exactly.
struct StepTable {
  std::array<double, kTurn + 1> c{};
  std::array<double, kTurn + 1> s{};
};

const StepTable& steps() {
  static const StepTable table = [] {
    StepTable t;
    for (int k = 0; k <= kTurn; ++k) {
      const double a = k * 10 * std::numbers::pi / 180;
      t.c[k] = std::cos(a);
      t.s[k] = std::sin(a);
      if (k % 9 == 0) {
        const int quarter = (k / 9) % 4;
        t.c[k] = quarter == 0 ? 1 : quarter == 2 ? -1 : 0;
        t.s[k] = quarter == 1 ? 1 : quarter == 3 ? -1 : 0;
      }
    }
    return t;
  }();
  return table;
}

// base turned anticlockwise by the angle of cosine c and sine s.
Dir2 rotated(const Dir2& base, double c, double s) {
  return {base.c * c - base.s * s, base.s * c + base.c * s};
}

// The direction k steps of 10 degrees anticlockwise from base.
Dir2 turned(const Dir2& base, int k) {
  const StepTable& t = steps();
  return rotated(base, t.c[k], t.s[k]);
}

// p + r * u + dz * z
Point3 offset(const Point3& p, double r, const Dir2& u, double dz) {
  return {p.x + r * u.c, p.y + r * u.s, p.z + dz};
}

// What every shape of a move needs to know about it.
struct Move {
  Point3 s, e;
  Point3 v;        // e - s
  Dir2 heading;    // of the horizontal part of v
  bool ascending;  // v.z > 0
  double slope;    // |v.z| per mm of the horizontal part of v, at most 1E300
};

Dir2 rightOf(const Dir2& d) {
  return {d.s, -d.c};
}
Dir2 leftOf(const Dir2& d) {
  return {-d.s, d.c};
}

// Where the half of a tool's outline that sweeps the lowest surface starts, the outline then
// running half a turn anticlockwise: on the right of a rising move (its front half), on the left
// of a descending one (its rear half). A level move starts on the right when it heads between
// -90 (excluded) and 0 degrees, on its left otherwise.
Dir2 lowestHalfStart(const Move& m) {
  if (m.ascending) return rightOf(m.heading);
  if (m.v.z < 0) return leftOf(m.heading);
  const bool quarterBelowX = m.v.x > 0 && m.v.y <= 0;
  return quarterBelowX ? rightOf(m.heading) : leftOf(m.heading);
}

// A descending move's sweep ends under the tool at e on true silhouette points, which lie
// between the corners of the tool's facets there and a little outside them: a piece a-b of the
// silhouette at e is closed by a triangle to the tool's lowest point, depth below e, lest the
// sliver between them stand above the cut.
void capAtEnd(EnvelopeList& list, const Move& m, const Point3& a, const Point3& b, double depth) {
  if (m.v.z < 0) list.add(a, b, {m.e.x, m.e.y, m.e.z - depth});
}

// The lower half of a ball of radius r centred at e.
void ballPlunge(EnvelopeList& list, const Point3& e, double r) {
  const StepTable& t = steps();
  // Each point is shared by up to six triangles: worked out once.
  std::array<std::array<Point3, kTurn + 1>, 10> ring;
  for (int g = 1; g <= 9; ++g) {
    for (int a = 0; a <= kTurn; ++a) {
      ring[g][a] = {e.x + r * t.s[g] * t.c[a], e.y + r * t.s[g] * t.s[a], e.z - r * t.c[g]};
    }
  }
  const auto p = [&](int g, int a) -> const Point3& { return ring[g][a]; };
  const Point3 bottom{e.x, e.y, e.z - r};
  for (int a = 0; a < kTurn; ++a)
    list.add(bottom, p(1, a), p(1, a + 1));
  for (int g = 1; g <= 8; ++g) {
    for (int a = 0; a < kTurn; ++a) {
      list.add(p(g + 1, a), p(g, a), p(g, a + 1));
      list.add(p(g + 1, a), p(g, a + 1), p(g + 1, a + 1));
    }
  }
}

void ballMove(EnvelopeList& list, const Move& m, double r) {
  // The frame of the move: its direction tilted by phi, the elevation of s - e.
  const double h = std::hypot(m.v.x, m.v.y);
  const double len = std::hypot(h, m.v.z);
  const double cphi = h / len;
  const double sphi = -m.v.z / len;
  const double ct = m.heading.c;
  const double st = m.heading.s;
  const StepTable& t = steps();
  // The circle of radius r around the move, perpendicular to it, from its left (k = 0)
  // under the move to its right (k = 18).
  const auto around = [&](int k) {
    const double b = r * t.c[k];
    const double c = -r * t.s[k];
    return Point3{-b * st + c * sphi * ct, b * ct + c * sphi * st, c * cphi};
  };
  for (int k = 0; k < kHalfTurn; ++k) {
    const Point3 a = around(k);
    const Point3 b = around(k + 1);
    list.add(m.e + a, m.e + b, m.s + a);
    list.add(m.s + a, m.s + b, m.e + b);
  }
  ballPlunge(list, m.e, r);
  for (int k = 0; k < kHalfTurn; ++k)
    capAtEnd(list, m, m.e + around(k), m.e + around(k + 1), r);
}

// The corners of a tool's outline around a whole turn, the first one again at the end.
struct Turn {
  std::array<Dir2, kTurn + 3> u;
  int n = 0;
};

// A corner every 10 degrees from base.
Turn gridTurn(const Dir2& base) {
  Turn turn;
  for (int k = 0; k <= kTurn; ++k)
    turn.u[turn.n++] = turned(base, k);
  return turn;
}

void flatPlunge(EnvelopeList& list, const Point3& c, double r, const Turn& turn) {
  for (int a = 1; a < turn.n; ++a)
    list.add(c, offset(c, r, turn.u[a - 1], 0), offset(c, r, turn.u[a], 0));
}

// The lowest half of the outline of a tool whose profile is a flat tip of radius rt level with
// the reference point and a straight flank up to radius r at height h (r = rt or h = 0: a flat
// end of radius r), swept from s to e: the flank's generators where they are the lowest line of
// the tool seen along the move, the tip's edge between them, the rim beyond them. At angle alpha
// from the side where the half starts, a generator is lowest when sin alpha = t (r - rt) / h, t
// being the move's slope; a level move has them at the sides, a move steeper than the flank none.
// Returns the corners of the outline, for the tool at the end of the move to take them: a
// generator between two of its own corners would leave the sliver between them uncut.
Turn sweptOutline(EnvelopeList& list, const Move& m, double rt, double r, double h) {
  const Dir2 start = lowestHalfStart(m);
  // sin alpha of the generators, alpha from start: the rim lowest where a step's sin alpha is
  // below it, the tip's edge where above.
  const double g = h > 0 ? m.slope * (r - rt) / h : std::numeric_limits<double>::infinity();
  const double gc = g < 1 ? std::sqrt(1 - g * g) : 0;
  struct Corner {
    Dir2 u;
    bool rim, tip;
  };
  // The 10 degree steps of the half and the generators between them.
  std::array<Corner, kHalfTurn + 3> corners;
  int n = 0;
  const StepTable& t = steps();
  for (int k = 0; k <= kHalfTurn; ++k) {
    const bool rim = t.s[k] <= g;
    const bool tip = t.s[k] >= g;
    if (n > 0 && ((corners[n - 1].rim && !corners[n - 1].tip && tip && !rim) ||
                  (corners[n - 1].tip && !corners[n - 1].rim && rim && !tip))) {
      corners[n++] = {rotated(start, k <= kHalfTurn / 2 ? gc : -gc, g), true, true};
    }
    corners[n++] = {turned(start, k), rim, tip};
  }
  for (int i = 0; i < n; ++i) {
    if (!corners[i].rim || !corners[i].tip) continue;
    const Dir2& u = corners[i].u;
    list.add(offset(m.s, rt, u, 0), offset(m.e, rt, u, 0), offset(m.s, r, u, h));
    list.add(offset(m.e, rt, u, 0), offset(m.e, r, u, h), offset(m.s, r, u, h));
  }
  const auto strip = [&](const Dir2& ua, const Dir2& ub, double radius, double dz) {
    list.add(offset(m.s, radius, ua, dz), offset(m.s, radius, ub, dz), offset(m.e, radius, ua, dz));
    list.add(offset(m.e, radius, ua, dz), offset(m.e, radius, ub, dz), offset(m.s, radius, ub, dz));
  };
  Turn turn;
  turn.u[turn.n++] = corners[0].u;
  for (int i = 1; i < n; ++i) {
    const Corner& a = corners[i - 1];
    const Corner& b = corners[i];
    if (a.rim && b.rim) strip(a.u, b.u, r, h);
    if (a.tip && b.tip && rt > 0) strip(a.u, b.u, rt, 0);
    turn.u[turn.n++] = b.u;
  }
  for (int k = kHalfTurn + 1; k <= kTurn; ++k)
    turn.u[turn.n++] = turned(start, k);
  return turn;
}

void flatMove(EnvelopeList& list, const Move& m, double r) {
  const Turn turn = sweptOutline(list, m, r, r, 0);
  flatPlunge(list, m.ascending ? m.s : m.e, r, turn);
}

// A point of the corner torus at e: band d (0 at the edge of the flat bottom, 9 at the widest
// circle), in direction u.
Point3 torusPoint(const Point3& e, double rf, double rc, int d, const Dir2& u) {
  const StepTable& t = steps();
  return offset(e, rf + rc * t.s[d], u, -rc * t.c[d]);
}

void torusPlunge(EnvelopeList& list, const Point3& e, double rf, double rc, const Dir2& base = {}) {
  const Point3 bottom{e.x, e.y, e.z - rc};
  for (int a = 0; a < kTurn; ++a)
    list.add(bottom, offset(bottom, rf, turned(base, a), 0),
             offset(bottom, rf, turned(base, a + 1), 0));
  for (int d = 0; d < 9; ++d) {
    for (int a = 0; a < kTurn; ++a) {
      const Dir2 ua = turned(base, a);
      const Dir2 ub = turned(base, a + 1);
      list.add(torusPoint(e, rf, rc, d + 1, ua), torusPoint(e, rf, rc, d, ua),
               torusPoint(e, rf, rc, d, ub));
      list.add(torusPoint(e, rf, rc, d + 1, ua), torusPoint(e, rf, rc, d, ub),
               torusPoint(e, rf, rc, d + 1, ub));
    }
  }
}

// A move whose ends differ in height by less than a micron: the envelope is built level, at
// the end's height.
void torusLevelMove(EnvelopeList& list, const Move& m, double rf, double rc) {
  const Point3 v{m.v.x, m.v.y, 0};
  const Point3& e = m.e;
  const Dir2 right = rightOf(m.heading);
  const Dir2 left = turned(right, kHalfTurn);
  const Point3 f1 = offset(e, rf, right, -rc);
  const Point3 f2 = offset(e, rf, left, -rc);
  list.add(f1, f2, f1 - v);
  list.add(f1 - v, f2 - v, f2);
  const Point3 bottom{e.x, e.y, e.z - rc};
  for (int k = 0; k < kHalfTurn; ++k)
    list.add(bottom, offset(bottom, rf, turned(right, k), 0),
             offset(bottom, rf, turned(right, k + 1), 0));
  const auto flank = [&](int d, const Dir2& side) {
    const Point3 q0 = torusPoint(e, rf, rc, d, side);
    const Point3 q1 = torusPoint(e, rf, rc, d + 1, side);
    list.add(q0, q1, q0 - v);
    list.add(q0 - v, q1 - v, q1);
  };
  for (int d = 0; d < 9; ++d) {
    flank(d, right);
    for (int k = 0; k < kHalfTurn; ++k) {
      const Dir2 ua = turned(right, k);
      const Dir2 ub = turned(right, k + 1);
      list.add(torusPoint(e, rf, rc, d + 1, ua), torusPoint(e, rf, rc, d, ua),
               torusPoint(e, rf, rc, d, ub));
      list.add(torusPoint(e, rf, rc, d + 1, ua), torusPoint(e, rf, rc, d, ub),
               torusPoint(e, rf, rc, d + 1, ub));
    }
    flank(d, left);
  }
}

// The silhouette of the corner torus seen along the move, on its lower half, from one side of the
// move to the other: at angle alpha from the side where it starts, the tube point whose normal
// is perpendicular to the move lies at tube angle beta from the bottom with tan beta = t / sin
// alpha, t being the move's slope. It is sampled at every 10 degrees of alpha and of beta: on a
// gentle slope beta rises from near the bottom to the widest circle within a few degrees of the
// sides, and steps of alpha alone would leave the corner there uncut.
void torusInclinedMove(EnvelopeList& list, const Move& m, double rf, double rc) {
  const Dir2 start = lowestHalfStart(m);
  torusPlunge(list, m.e, rf, rc, start);
  const StepTable& t = steps();
  // A quarter of the silhouette from the side (alpha = 0 from start) to the middle of the half
  // (alpha = 90): sin alpha, cos alpha, sin beta, cos beta, in order of alpha.
  struct Sample {
    double sa, ca, sb, cb;
  };
  std::array<Sample, 10 + 8> quarter;  // the steps of alpha, those of beta between them
  int n = 0;
  int d = 8;  // the next tube angle, downwards: beta falls as alpha rises
  for (int k = 0; k <= 9; ++k) {
    for (; d >= 1; --d) {
      // sin alpha = t / tan beta
      const double sa = m.slope * t.c[d] / t.s[d];
      if (!(sa < t.s[k])) break;
      quarter[n++] = {sa, std::sqrt(1 - sa * sa), t.s[d], t.c[d]};
    }
    const double len = std::hypot(m.slope, t.s[k]);
    quarter[n++] = {t.s[k], t.c[k], m.slope / len, t.s[k] / len};
  }
  const auto point = [&](const Point3& p, const Sample& q, double sideSign) {
    const Dir2 u = rotated(start, sideSign * q.ca, q.sa);
    return offset(p, rf + rc * q.sb, u, -rc * q.cb);
  };
  // sideSign -1: the second quarter, from the middle to the other side.
  const auto strip = [&](const Sample& a, const Sample& b, double sideSign) {
    const Point3 as = point(m.s, a, sideSign);
    const Point3 bs = point(m.s, b, sideSign);
    list.add(as, bs, as + m.v);
    list.add(as + m.v, bs + m.v, bs);
    capAtEnd(list, m, as + m.v, bs + m.v, rc);
  };
  for (int i = 1; i < n; ++i)
    strip(quarter[i - 1], quarter[i], 1);
  for (int i = n - 1; i > 0; --i)
    strip(quarter[i], quarter[i - 1], -1);
}

void conePlunge(EnvelopeList& list, const Point3& e, double rt, double r, double h,
                const Turn& turn) {
  for (int a = 1; a < turn.n; ++a) {
    const Dir2& ua = turn.u[a - 1];
    const Dir2& ub = turn.u[a];
    const Point3 tipA = offset(e, rt, ua, 0);
    const Point3 tipB = offset(e, rt, ub, 0);
    const Point3 topA = offset(e, r, ua, h);
    list.add(e, tipA, tipB);
    list.add(tipA, tipB, topA);
    list.add(topA, offset(e, r, ub, h), tipB);
  }
}

void coneMove(EnvelopeList& list, const Move& m, double rt, double r, double h) {
  conePlunge(list, m.e, rt, r, h, sweptOutline(list, m, rt, r, h));
}

void drillPlunge(EnvelopeList& list, const Point3& e, double r, double h, const Turn& turn) {
  for (int a = 1; a < turn.n; ++a)
    list.add(e, offset(e, r, turn.u[a - 1], h), offset(e, r, turn.u[a], h));
}

void drillMove(EnvelopeList& list, const Move& m, double r, double h) {
  drillPlunge(list, m.e, r, h, sweptOutline(list, m, 0, r, h));
}

bool finite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Ends closer in height than this make a torus move level.
constexpr double kTorusLevelTolerance = 0.001;

}  // namespace

void BuildMeshEnvelope(EnvelopeList& list, const Point3& s, const Point3& e,
                       const ToolShape& shape) {
  list.clear();
  list.reserve(kMaxEnvelopeTriangles);
  const ToolProfile tool = makeToolProfile(shape);
  if (!tool.valid() || !finite(s) || !finite(e)) return;
  const double r = tool.outerRadius;

  if (s.x == e.x && s.y == e.y) {
    if (s.z < e.z) return;
    switch (tool.type) {
      case kToolBall:
        return ballPlunge(list, e, r);
      case kToolFlat:
        return flatPlunge(list, e, r, gridTurn({}));
      case kToolTorus:
        return torusPlunge(list, e, tool.flatRadius, tool.cornerRadius);
      case kToolCone:
        return conePlunge(list, e, tool.tipRadius, r, tool.coneLength, gridTurn({}));
      case kToolDrill:
        return drillPlunge(list, e, r, tool.coneLength, gridTurn({}));
      default:
        return;
    }
  }

  Move m;
  m.s = s;
  m.e = e;
  m.v = e - s;
  const double h = std::hypot(m.v.x, m.v.y);
  // Ends so far apart that their difference overflows describe no move.
  if (!(h > 0) || !std::isfinite(h) || !std::isfinite(m.v.z)) return;
  m.heading = {m.v.x / h, m.v.y / h};
  m.ascending = m.v.z > 0;
  // A move all but vertical keeps a finite slope.
  m.slope = std::min(std::fabs(m.v.z) / h, 1e300);
  switch (tool.type) {
    case kToolBall:
      return ballMove(list, m, r);
    case kToolFlat:
      return flatMove(list, m, r);
    case kToolTorus:
      if (std::fabs(s.z - e.z) < kTorusLevelTolerance) {
        return torusLevelMove(list, m, tool.flatRadius, tool.cornerRadius);
      }
      return torusInclinedMove(list, m, tool.flatRadius, tool.cornerRadius);
    case kToolCone:
      return coneMove(list, m, tool.tipRadius, r, tool.coneLength);
    case kToolDrill:
      return drillMove(list, m, r, tool.coneLength);
    default:
      return;
  }
}

namespace {

// floor and ceil to a node index, for values already kept within a billion.
int32_t floorIndex(double v) {
  const auto i = static_cast<int32_t>(v);
  return i - (v < i ? 1 : 0);
}
int32_t ceilIndex(double v) {
  const auto i = static_cast<int32_t>(v);
  return i + (v > i ? 1 : 0);
}

// Node indices first..end (within 0..last) from lo to hi.
[[gnu::always_inline]] inline bool nodeRange(double lo, double hi, double invInc, int32_t last,
                                             int32_t& first, int32_t& end) {
  constexpr double kFar = 1e9;
  const double a = std::clamp(lo * invInc, -kFar, kFar);
  const double b = std::clamp(hi * invInc, -kFar, kFar);
  first = std::max(ceilIndex(a), 0);
  end = std::min(floorIndex(b), last);
  return first <= end;
}

// A triangle of the envelope whose bounding box holds too many nodes to test them all, as the
// stock update sees it. Whether it covers a node and its height there are TriangleCoverage's;
// where to look for those nodes is its own: its columns and, in each, the rows between its
// edges, both widened by far more than rounding can move a node across an edge and far less
// than a node. A small triangle needs its coverage alone.
class EnvelopeFacet {
 public:
  explicit EnvelopeFacet(const EnvelopeTriangle& t) : cover_(t.a, t.b, t.c) {
    // The vertices in order of x, for the column spans.
    const Point3* v0 = &t.a;
    const Point3* v1 = &t.b;
    const Point3* v2 = &t.c;
    if (v1->x < v0->x) std::swap(v0, v1);
    if (v2->x < v1->x) std::swap(v1, v2);
    if (v1->x < v0->x) std::swap(v0, v1);
    x0_ = v0->x, y0_ = v0->y;
    xm_ = v1->x, ym_ = v1->y;
    xe_ = v2->x, ye_ = v2->y;
    yMin_ = std::min({y0_, ym_, ye_});
    yMax_ = std::max({y0_, ym_, ye_});
    margin_ = 1e-7 + 1e-9 * (std::fabs(x0_) + std::fabs(xe_) + std::fabs(yMin_) + std::fabs(yMax_));
  }

  const TriangleCoverage& cover() const { return cover_; }

  // Node indices first..end (within 0..last) from lo to hi, widened by the margin.
  bool range(double lo, double hi, double invInc, int32_t last, int32_t& first,
             int32_t& end) const {
    return nodeRange(lo - margin_, hi + margin_, invInc, last, first, end);
  }

  double x0() const { return x0_; }
  double xe() const { return xe_; }
  double yMin() const { return yMin_; }
  double yMax() const { return yMax_; }

  // The rows [lo, hi] where the line at x (within the X extent) crosses the triangle.
  void columnSpan(double x, double& lo, double& hi) const {
    lo = yMax_;
    hi = yMin_;
    const auto take = [&](double xa, double ya, double xb, double yb) {
      if (x < xa || x > xb) return;
      if (xa == xb) {
        lo = std::min({lo, ya, yb});
        hi = std::max({hi, ya, yb});
        return;
      }
      const double y = ya + (x - xa) / (xb - xa) * (yb - ya);
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    };
    take(x0_, y0_, xe_, ye_);
    take(x0_, y0_, xm_, ym_);
    take(xm_, ym_, xe_, ye_);
    if (lo > hi) std::swap(lo, hi);
  }

 private:
  TriangleCoverage cover_;
  double x0_ = 0, y0_ = 0, xm_ = 0, ym_ = 0, xe_ = 0, ye_ = 0;
  double yMin_ = 0, yMax_ = 0;
  double margin_ = 0;
};

// Up to this many nodes in its widened bounding box, a triangle tests them all.
constexpr int32_t kSmallFacetNodes = 64;

// Envelopes over fewer nodes than this are not worth sharing among threads: below it the
// threads' meeting costs more than they save (a D6 ball's move at 0.1 mm spans about 4 000).
constexpr double kSharedEnvelopeNodes = 1500;
// Each thread looks at every triangle to find its own rows: sharing pays only where the
// triangles hold many nodes each (a D6 ball's 648 triangles over 4 000 nodes at 0.1 mm are
// 1.8 times slower on two threads than on one, a D3 drill's plunge at 0.05 mm 1.3 times; a
// D10 flat end's long moves twice as fast).
constexpr double kSharedNodesPerTriangle = 64;

// Whether the nodes under the envelope's box are enough to share its triangles' rows. The box
// is taken from at most 64 of the triangles: a choice of speed only, the nodes come out the
// same either way, and looking at every triangle cost the moves that are not shared 5 %.
bool sharedEnvelope(const StockGrid& grid, const EnvelopeList& list) {
  const auto triangles = list.triangles();
  if (triangles.empty()) return false;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double xLo = kInf, xHi = -kInf, yLo = kInf, yHi = -kInf, zLo = kInf;
  const size_t step = std::max<size_t>(1, triangles.size() / 64);
  for (size_t k = 0; k < triangles.size(); k += step) {
    const EnvelopeTriangle& tri = triangles[k];
    for (const Point3* p : {&tri.a, &tri.b, &tri.c}) {
      xLo = std::min(xLo, p->x);
      xHi = std::max(xHi, p->x);
      yLo = std::min(yLo, p->y);
      yHi = std::max(yHi, p->y);
      zLo = std::min(zLo, p->z);
    }
  }
  // An envelope above every node lowers nothing.
  if (!(zLo <= grid.ceiling())) return false;
  const double nodes = (xHi - xLo) * (yHi - yLo) / (grid.increment * grid.increment);
  return nodes >= kSharedEnvelopeNodes && nodes >= kSharedNodesPerTriangle * list.size();
}

}  // namespace

void ApplyEnvelopeToStock(StockGrid& grid, const EnvelopeList& list) {
  const double inc = grid.increment;
  if (!(inc > 0)) return;
  const double invInc = 1 / inc;
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  const uint8_t colour = grid.colourIndex(grid.currentCutColour);
  const StockGrid::NodeArrays nodes = grid.lowerNodes();
  double* heights = nodes.heights;
  uint8_t* colours = nodes.colours;
  int32_t* lines = nodes.lines;
  const int32_t line = grid.currentLinePosition;
  const auto anyAtOrAbove = [&](int32_t i0, int32_t i1, int32_t j0, int32_t j1, double z) {
    for (int32_t i = i0; i <= i1; ++i) {
      const double* row = heights + grid.index(i, 0);
      for (int32_t j = j0; j <= j1; ++j) {
        if (row[j] >= z) return true;
      }
    }
    return false;
  };
  const auto visit = [&](const TriangleCoverage& cover, int32_t i, double x, int32_t j0,
                         int32_t j1) {
    const double lowest = cover.lowestZ();
    const TriangleCoverage::Column column = cover.column(x);
    const int32_t base = grid.index(i, 0);
    for (int32_t j = j0; j <= j1; ++j) {
      const int32_t k = base + j;
      const double h = heights[k];
      // A node below the whole triangle cannot be lowered by it.
      if (h < lowest) continue;
      double z = 0;
      if (!column.heightAt(j * inc, z) || !(h >= z)) continue;
      heights[k] = z;
      colours[k] = colour;
      lines[k] = line;
    }
  };
  // Thread t of `threads` lowers the nodes of its own rows (all of them on one thread). Each
  // node sees the triangles in the list's order whatever the sharing: the same bits.
  const auto applyRows = [&](int t, int threads) {
    for (const EnvelopeTriangle& tri : list.triangles()) {
      // Most small triangles of a move lie wholly above the material already cut: their nodes
      // are looked at before anything else is worked out.
      const double zMin = std::min({tri.a.z, tri.b.z, tri.c.z});
      const double xLo = std::min({tri.a.x, tri.b.x, tri.c.x});
      const double xHi = std::max({tri.a.x, tri.b.x, tri.c.x});
      const double yLo = std::min({tri.a.y, tri.b.y, tri.c.y});
      const double yHi = std::max({tri.a.y, tri.b.y, tri.c.y});
      if (!(xLo <= xHi && yLo <= yHi)) continue;
      const double margin =
          1e-7 + 1e-9 * (std::fabs(xLo) + std::fabs(xHi) + std::fabs(yLo) + std::fabs(yHi));
      int32_t i0 = 0;
      int32_t i1 = 0;
      int32_t j0 = 0;
      int32_t j1 = 0;
      if (!nodeRange(xLo - margin, xHi + margin, invInc, lastX, i0, i1) ||
          !nodeRange(yLo - margin, yHi + margin, invInc, lastY, j0, j1)) {
        continue;
      }
      if ((i1 - i0 + 1) * (j1 - j0 + 1) <= kSmallFacetNodes) {
        bool reached = false;
        forEachOwnedRows(i0, i1, t, threads, [&](int32_t from, int32_t to) {
          reached = reached || anyAtOrAbove(from, to, j0, j1, zMin);
        });
        if (!reached) continue;
        const TriangleCoverage cover(tri.a, tri.b, tri.c);
        if (!cover.coversAnything()) continue;
        forEachOwnedRows(i0, i1, t, threads, [&](int32_t from, int32_t to) {
          for (int32_t i = from; i <= to; ++i)
            visit(cover, i, i * inc, j0, j1);
        });
        continue;
      }
      bool owned = false;
      forEachOwnedRows(i0, i1, t, threads, [&](int32_t, int32_t) { owned = true; });
      if (!owned) continue;
      const EnvelopeFacet facet(tri);
      if (!facet.cover().coversAnything()) continue;
      forEachOwnedRows(i0, i1, t, threads, [&](int32_t from, int32_t to) {
        for (int32_t i = from; i <= to; ++i) {
          const double x = i * inc;
          double lo = 0;
          double hi = 0;
          facet.columnSpan(std::clamp(x, facet.x0(), facet.xe()), lo, hi);
          int32_t c0 = 0;
          int32_t c1 = 0;
          if (facet.range(lo, hi, invInc, lastY, c0, c1)) visit(facet.cover(), i, x, c0, c1);
        }
      });
    }
  };
  const int threads = grid.workers ? grid.workers->threads() : 1;
  if (threads > 1 && sharedEnvelope(grid, list)) {
    auto task = [&](int t) { applyRows(t, threads); };
    grid.workers->runOnEach(task);
  } else {
    applyRows(0, 1);
  }
}

void removeWithMeshEnvelope(StockGrid& grid, EnvelopeList& list, const Point3& s, const Point3& e,
                            const ToolShape& tool) {
  BuildMeshEnvelope(list, s, e, tool);
  ApplyEnvelopeToStock(grid, list);
}

}  // namespace tarvelo
