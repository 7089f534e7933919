#include "stock/exact_reference.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo {

namespace {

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

struct ScanBox {
  double x0, x1, y0, y1;
};

// Visits the nodes of the box that lie on the stock, skips those below the lowest point the
// tool reaches, and writes the heights that heightAt gives. Returns the collision length.
template <class HeightAt>
double scanNodes(StockGrid& grid, const ScanBox& box, double lowestReach, bool collision,
                 HeightAt&& heightAt) {
  const double inc = grid.increment;
  if (!(inc > 0)) return 0;
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  // One node more on each side than the box needs: the range is widened, never rounded in.
  const double fi0 = std::max(std::floor(box.x0 / inc), 0.0);
  const double fi1 = std::min(std::ceil(box.x1 / inc), static_cast<double>(lastX));
  const double fj0 = std::max(std::floor(box.y0 / inc), 0.0);
  const double fj1 = std::min(std::ceil(box.y1 / inc), static_cast<double>(lastY));
  if (!(fi0 <= fi1) || !(fj0 <= fj1)) return 0;
  const auto i0 = static_cast<int32_t>(fi0);
  const auto i1 = static_cast<int32_t>(fi1);
  const auto j0 = static_cast<int32_t>(fj0);
  const auto j1 = static_cast<int32_t>(fj1);

  const uint8_t colour = grid.colourIndex(collision ? kCollisionColour : grid.currentCutColour);
  double* heights = grid.heights().data();
  uint8_t* colours = grid.colourIndices().data();
  int32_t* lines = grid.linePositions().data();
  const int32_t line = grid.currentLinePosition;
  double length = 0;
  for (int32_t i = i0; i <= i1; ++i) {
    const double x = i * inc;
    const int32_t base = grid.index(i, 0);
    for (int32_t j = j0; j <= j1; ++j) {
      const int32_t k = base + j;
      const double h = heights[k];
      if (h < lowestReach) continue;
      const NodeHeight n = heightAt(x, j * inc);
      if (!n.under || !(n.z <= h)) continue;
      if (n.startOnly && !(n.z < h)) continue;
      heights[k] = n.z;
      colours[k] = colour;
      lines[k] = line;
      if (collision) length = std::max(length, h - n.z);
    }
  }
  return length;
}

// The tool standing at (cx, cy) with its reference point at z0.
double pose(StockGrid& grid, const ToolProfile& tool, double cx, double cy, double z0,
            bool collision, bool startOnly) {
  const double r = tool.outerRadius;
  return scanNodes(grid, {cx - r, cx + r, cy - r, cy + r}, z0 + tool.lowestPoint(), collision,
                   [&](double x, double y) {
                     const double dx = x - cx;
                     const double dy = y - cy;
                     const double d = std::sqrt(dx * dx + dy * dy);
                     if (!(d <= r)) return NodeHeight{};
                     return NodeHeight{true, z0 + tool.heightAt(d), startOnly};
                   });
}

// A non-vertical straight move, in the terms the per-node geometry uses.
struct Move {
  double sx, sy, sz;
  double vx, vy, dz;
  double l2, l;  // horizontal length, squared and plain
  double slope;  // dz / l: rise per mm of horizontal travel

  ScanBox box(double r) const {
    return {std::min(sx, sx + vx) - r, std::max(sx, sx + vx) + r, std::min(sy, sy + vy) - r,
            std::max(sy, sy + vy) + r};
  }
};

double levelMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double r = tool.outerRadius;
  const Point3 s{mv.sx, mv.sy, 0};
  const Point3 e{mv.sx + mv.vx, mv.sy + mv.vy, 0};
  return scanNodes(grid, mv.box(r), mv.sz + tool.lowestPoint(), collision, [&](double x, double y) {
    const double d = SegmentDistanceXY({x, y, 0}, s, e);
    if (!(d <= r)) return NodeHeight{};
    return NodeHeight{true, mv.sz + tool.heightAt(d), false};
  });
}

// The swept tool of an inclined move (and of every move of a ball). Over one node the height
// of the cutting surface, as a function of the axis position along the move, is convex: the
// profile is convex and non-decreasing in the distance, the distance is convex along a line, and
// the rise of the move is linear. Its lowest point is therefore the stationary point of the
// surface (where the tool's silhouette passes over the node) moved into the part of the move
// during which the node lies under the tool. offset(rho, m) gives that stationary point as the
// distance, along the move, from the axis forward to the node; rho is the node's distance from
// the line of the move and m = sqrt(R^2 - rho^2).
template <class Offset>
double sweep(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision,
             Offset&& offset) {
  const double r = tool.outerRadius;
  const double r2 = r * r;
  return scanNodes(grid, mv.box(r), std::min(mv.sz, mv.sz + mv.dz) + tool.lowestPoint(), collision,
                   [&](double x, double y) {
                     const double wx = x - mv.sx;
                     const double wy = y - mv.sy;
                     const double wv = wx * mv.vx + wy * mv.vy;
                     const Crossings cr = solveCrossings(mv.l2, 2 * wv, wx * wx + wy * wy - r2);
                     if (cr.count == 0) return NodeHeight{};
                     const double lo = std::max(cr.tau1, 0.0);
                     const double hi = std::min(cr.tau2, 1.0);
                     if (!(lo <= hi)) return NodeHeight{};
                     const double along = wv / mv.l;
                     const double rho = std::fabs(wx * mv.vy - wy * mv.vx) / mv.l;
                     const double m = std::sqrt(std::max(0.0, r2 - rho * rho));
                     const double u = offset(rho, m);
                     double tau = std::clamp((along - u) / mv.l, lo, hi);
                     if (!std::isfinite(tau)) tau = lo;
                     const double dx = wx - tau * mv.vx;
                     const double dy = wy - tau * mv.vy;
                     const double d = std::sqrt(dx * dx + dy * dy);
                     return NodeHeight{true, mv.sz + tau * mv.dz + tool.heightAt(d), tau == 0};
                   });
}

double sign(double v) {
  return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
}

// Ball: the lowest point of a sphere moving along a line lies where the surface normal is
// perpendicular to the move.
double ballMove(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  const double k = mv.slope / std::sqrt(1 + mv.slope * mv.slope);
  return sweep(grid, tool, mv, collision, [k](double, double m) { return k * m; });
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

double coneInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  return coneSweep(grid, tool, mv, collision);
}

double drillInclined(StockGrid& grid, const ToolProfile& tool, const Move& mv, bool collision) {
  return coneSweep(grid, tool, mv, collision);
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

double referenceExactRemove(StockGrid& grid, const Point3& s, const Point3& e,
                            const ToolShape& shape, bool collision,
                            const RemovalMessageSink& onMessage) {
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
  const bool vertical = (s.x == e.x && s.y == e.y) || !(mv.l > 0) || !std::isfinite(mv.slope);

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
        length = coneInclined(grid, tool, mv, collision);
        break;
      case kToolDrill:
        length = drillInclined(grid, tool, mv, collision);
        break;
      default:
        break;
    }
  }
  return collision ? std::max(length, 0.0) : 0.0;
}

}  // namespace tarvelo
