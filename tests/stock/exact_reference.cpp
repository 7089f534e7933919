#include "stock/exact_reference.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace tarvelo {

namespace {

// The tool's cutting surface as its radial profile, made here from the tool record's own
// dimensions: the height above the reference point at distance d from the axis. The reference
// point is the ball's centre (ball), the corner centres' height on the axis (torus) and the tip
// (flat, cone, drill).
struct Profile {
  int16_t type = kToolEmpty;
  double radius = 0;
  double corner = 0;  // torus: the corner radius
  double tip = 0;     // cone: the radius of the flat tip
  double flank = 0;   // cone and drill: the height of the flank's top above the tip

  static Profile of(const ToolShape& shape) {
    Profile p;
    const double r = shape.Diametre / 2;
    if (shape.type < kToolBall || shape.type > kToolDrill || !(r >= 0) || !std::isfinite(r))
      return p;
    const auto within = [](double v, double lo, double hi) {
      return std::isfinite(v) ? std::min(std::max(v, lo), hi) : lo;
    };
    p.type = shape.type;
    p.radius = r;
    if (shape.type == kToolBall) p.corner = r;
    if (shape.type == kToolTorus) p.corner = within(shape.RayonCoin, 0, r);
    if (shape.type == kToolCone) p.tip = within(shape.DiametreBou / 2, 0, r);
    if (shape.type == kToolCone || shape.type == kToolDrill)
      p.flank = within(shape.LgCone, 0, HUGE_VAL);
    return p;
  }

  // A quarter circle of radius `corner` whose centre stands `radius - corner` off the axis,
  // flat inside it (a ball is the torus with no flat, a flat end the one with no corner); a
  // straight flank from the tip's rim to the top of the cone.
  double height(double d) const {
    d = std::min(std::max(d, 0.0), radius);
    switch (type) {
      case kToolBall:
      case kToolTorus: {
        const double e = std::max(d - (radius - corner), 0.0);
        return -std::sqrt(std::max((corner - e) * (corner + e), 0.0));
      }
      case kToolCone:
      case kToolDrill:
        return d <= tip ? 0.0 : flank * (d - tip) / (radius - tip);
      default:
        return 0;
    }
  }
  double lowest() const { return height(0); }
};

// The lowest height the tool's surface reaches over the node at (px, py) while its reference
// point runs from s to e, found by search rather than by any closed form: the part of the move
// during which the node lies under the tool, bounded by bisection on the node's distance from
// the axis; the height over the node sampled evenly across that part; a golden-section search
// around the lowest sample. The height along the move is convex over that part (a convex,
// non-decreasing profile of a distance convex in the move, plus a linear rise), so the search
// ends at its minimum; the samples keep a fault of that argument from hiding one.
struct Lowest {
  bool under = false;
  double z = 0;
  bool atStart = false;  // the lowest height is reached at the start pose
};

constexpr int kSamples = 40;
constexpr int kGoldenSteps = 80;  // 0.618^80 of the sample spacing: below a double's precision
constexpr int kBisections = 60;

Lowest lowestOver(const Profile& tool, double px, double py, const Point3& s, const Point3& e) {
  const double vx = e.x - s.x;
  const double vy = e.y - s.y;
  const auto distance = [&](double t) {
    return std::hypot(px - (s.x + t * vx), py - (s.y + t * vy));
  };
  const auto surface = [&](double t) { return s.z + t * (e.z - s.z) + tool.height(distance(t)); };
  // The moment of the axis' nearest approach; the distance falls until then and rises after.
  const double l2 = vx * vx + vy * vy;
  const double nearest =
      l2 > 0 ? std::min(std::max(((px - s.x) * vx + (py - s.y) * vy) / l2, 0.0), 1.0) : 0.0;
  const double r = tool.radius;
  if (!(distance(nearest) <= r)) return {};
  // The moment the distance crosses the radius between `outside` and `inside`.
  const auto rim = [&](double outside, double inside) {
    for (int k = 0; k < kBisections; ++k) {
      const double mid = (outside + inside) / 2;
      (distance(mid) <= r ? inside : outside) = mid;
    }
    return inside;
  };
  const double t0 = distance(0) <= r ? 0.0 : rim(0, nearest);
  const double t1 = distance(1) <= r ? 1.0 : rim(1, nearest);

  double bestT = t0;
  double best = surface(t0);
  const auto consider = [&](double t) {
    const double z = surface(t);
    if (z < best) {
      best = z;
      bestT = t;
    }
  };
  int bestSample = 0;
  for (int k = 1; k <= kSamples; ++k) {
    const double before = best;
    consider(t0 + (t1 - t0) * k / kSamples);
    if (best < before) bestSample = k;
  }
  // Golden section on the samples either side of the lowest.
  const double step = (t1 - t0) / kSamples;
  double a = std::max(t0, t0 + (bestSample - 1) * step);
  double b = std::min(t1, t0 + (bestSample + 1) * step);
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a);
  double d = a + g * (b - a);
  double fc = surface(c);
  double fd = surface(d);
  for (int k = 0; k < kGoldenSteps; ++k) {
    if (fc <= fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - g * (b - a);
      fc = surface(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + g * (b - a);
      fd = surface(d);
    }
  }
  consider(c);
  consider(d);
  return {true, best, bestT == 0};
}

bool finite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

double referenceExactRemove(StockGrid& grid, const Point3& s, const Point3& e,
                            const ToolShape& shape, bool collision) {
  const Profile tool = Profile::of(shape);
  const double inc = grid.increment;
  if (tool.type == kToolEmpty || !finite(s) || !finite(e) || !(inc > 0)) return 0;
  const double r = tool.radius;
  // The nodes of the move's bounding box, one more on each side.
  const auto first = [&](double v) {
    return static_cast<int32_t>(std::max(std::floor(v / inc), 0.0));
  };
  const auto last = [&](double v, int32_t count) {
    return static_cast<int32_t>(std::min(std::ceil(v / inc), static_cast<double>(count)));
  };
  const int32_t i0 = first(std::min(s.x, e.x) - r);
  const int32_t i1 = last(std::max(s.x, e.x) + r, grid.lastNodeX());
  const int32_t j0 = first(std::min(s.y, e.y) - r);
  const int32_t j1 = last(std::max(s.y, e.y) + r, grid.lastNodeY());
  const double reach = std::min(s.z, e.z) + tool.lowest();

  const uint8_t colour = grid.colourIndex(collision ? kCollisionColour : grid.currentCutColour);
  const std::span<double> heights = grid.heights();
  const std::span<uint8_t> colours = grid.colourIndices();
  const std::span<int32_t> lines = grid.linePositions();
  double length = 0;
  for (int32_t i = i0; i <= i1; ++i) {
    for (int32_t j = j0; j <= j1; ++j) {
      const int32_t k = grid.index(i, j);
      const double h = heights[k];
      if (h < reach) continue;
      const Lowest n = lowestOver(tool, i * inc, j * inc, s, e);
      // A node cut only by the start pose was cut by the move that ended there: written only
      // when lowered.
      if (!n.under || !(n.atStart ? n.z < h : n.z <= h)) continue;
      heights[k] = n.z;
      colours[k] = colour;
      lines[k] = grid.currentLinePosition;
      if (collision) length = std::max(length, h - n.z);
    }
  }
  return length;
}

}  // namespace tarvelo
