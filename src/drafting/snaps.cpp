/*
 * Finds the points a drafting cursor snaps to, and moves a point onto them. Each entity becomes
 * straight segments or exact circle arcs with a bounding box, and every pair of entities whose
 * boxes overlap is intersected piece by piece with closed-form formulas. End, middle and defining
 * points are gathered by kind, then intersections; nearestSnap picks among them, so their order
 * decides ties. gridSnapCoordinate handles one coordinate on its own.
 */
#include "drafting/snaps.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tarvelo {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
// Parameter slack at the ends of segments and arcs: a line ending on another still meets it.
constexpr double kEndSlack = 1e-9;
// A meeting point computed a hair past an arc's end angle still counts as on the arc.
constexpr double kAngleSlackDegrees = 1e-6;

Vec2 at(const PointEntity& p) {
  return {p.x, p.y};
}

Vec2 onCircle(Vec2 c, double r, double degrees) {
  return {c.x + r * std::cos(degrees * kDegToRad), c.y + r * std::sin(degrees * kDegToRad)};
}

// std::fmod keeps the sign of its first argument, so -30 stays -30 and the correction makes it
// 330; 720 gives 0.
double into360(double a) {
  a = std::fmod(a, 360.0);
  return a < 0 ? a + 360.0 : a;
}

// An arc as the intersections see it: its circle and the angles it covers.
struct ArcPiece {
  Vec2 centre;
  double radius = 0;
  double start = 0;  // degrees, 0..360
  double sweep = 360;

  // `from` is the counterclockwise angle from the arc's start to p. With start 350 and sweep 20, a
  // point at 5 degrees gives from 15 and is covered.
  bool covers(Vec2 p) const {
    if (sweep >= 360) return true;
    const double a = into360(std::atan2(p.y - centre.y, p.x - centre.x) / kDegToRad);
    const double from = into360(a - start);
    return from <= sweep + kAngleSlackDegrees || from >= 360 - kAngleSlackDegrees;
  }
};

struct Segment {
  Vec2 a, b;
};

// What one entity offers to the intersections, with its bounding box.
struct Pieces {
  std::vector<Segment> segments;
  std::vector<ArcPiece> arcs;
  // The box starts inverted, so the first grow sets it; an entity that gets no segment keeps it
  // and overlaps nothing, since max never lies below a finite bound.
  DrawingWindow box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};

  void grow(Vec2 p) {
    box.x1 = std::min(box.x1, p.x);
    box.y1 = std::min(box.y1, p.y);
    box.x2 = std::max(box.x2, p.x);
    box.y2 = std::max(box.y2, p.y);
  }
  void addChain(const std::vector<Vec2>& chain) {
    for (size_t i = 1; i < chain.size(); ++i) {
      segments.push_back({chain[i - 1], chain[i]});
      grow(chain[i - 1]);
      grow(chain[i]);
    }
  }
  bool overlaps(const Pieces& o) const {
    return box.x1 <= o.box.x2 && o.box.x1 <= box.x2 && box.y1 <= o.box.y2 && o.box.y1 <= box.y2;
  }
};

ArcPiece arcPiece(const ArcEntity& arc) {
  // A full circle runs from 0 to 360: the same angle at both ends covers the whole turn.
  const double start = into360(arc.startAngle);
  // Example: start 300, end 30 gives 30 - 300 = -270, then sweep 90, running through 0.
  double sweep = into360(arc.endAngle) - start;
  if (sweep <= 0) sweep += 360;
  return {at(arc.centre), arc.radius, start, sweep};
}

std::vector<Pieces> piecesOf(const Drawing& d) {
  std::vector<Pieces> out;
  for (const LineEntity& l : d.lines) {
    Pieces p;
    p.addChain({at(l.start), at(l.end)});
    out.push_back(std::move(p));
  }
  for (const ArcEntity& a : d.arcs) {
    Pieces p;
    p.arcs.push_back(arcPiece(a));
    // The box is the full circle's square even for a short arc; that only lets more pairs through
    // to the exact test.
    p.grow({a.centre.x - a.radius, a.centre.y - a.radius});
    p.grow({a.centre.x + a.radius, a.centre.y + a.radius});
    out.push_back(std::move(p));
  }
  for (const EllipseEntity& e : d.ellipses) {
    Pieces p;
    p.addChain(ellipseOutline(e));
    out.push_back(std::move(p));
  }
  for (const SplineEntity& s : d.splines) {
    Pieces p;
    p.addChain(splineOutline(s));
    out.push_back(std::move(p));
  }
  for (const PolylineEntity& pl : d.polylines) {
    Pieces p;
    std::vector<Vec2> chain;
    for (const PointEntity& v : pl.vertices)
      chain.push_back(at(v));
    p.addChain(chain);
    out.push_back(std::move(p));
  }
  for (const FaceEntity& f : d.faces) {
    Pieces p;
    p.addChain({at(f.corners[0]), at(f.corners[1]), at(f.corners[2]), at(f.corners[0])});
    out.push_back(std::move(p));
  }
  return out;
}

void meet(const Segment& s, const Segment& t, std::vector<Vec2>& out) {
  const double rx = s.b.x - s.a.x, ry = s.b.y - s.a.y;
  const double qx = t.b.x - t.a.x, qy = t.b.y - t.a.y;
  const double denom = rx * qy - ry * qx;
  if (denom == 0) return;  // parallel: overlapping collinear pieces offer no single point
  const double ax = t.a.x - s.a.x, ay = t.a.y - s.a.y;
  const double u = (ax * qy - ay * qx) / denom;
  const double v = (ax * ry - ay * rx) / denom;
  if (u < -kEndSlack || u > 1 + kEndSlack || v < -kEndSlack || v > 1 + kEndSlack) return;
  out.push_back({s.a.x + u * rx, s.a.y + u * ry});
}

void meet(const Segment& s, const ArcPiece& c, std::vector<Vec2>& out) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double fx = s.a.x - c.centre.x, fy = s.a.y - c.centre.y;
  // Solves |s.a + t·(s.b - s.a) - centre|² = r² for t; a zero-length segment has no direction and
  // is skipped.
  const double a = dx * dx + dy * dy;
  if (a == 0) return;
  const double b = 2 * (fx * dx + fy * dy);
  const double k = fx * fx + fy * fy - c.radius * c.radius;
  const double disc = b * b - 4 * a * k;
  if (disc < 0) return;
  const double root = std::sqrt(disc);
  for (double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
    if (t < -kEndSlack || t > 1 + kEndSlack) continue;
    const Vec2 p{s.a.x + t * dx, s.a.y + t * dy};
    if (c.covers(p)) out.push_back(p);
    if (root == 0) break;  // a tangent touches once
  }
}

void meet(const ArcPiece& c1, const ArcPiece& c2, std::vector<Vec2>& out) {
  const double dx = c2.centre.x - c1.centre.x, dy = c2.centre.y - c1.centre.y;
  const double d = std::hypot(dx, dy);
  // Concentric circles, circles apart, and one circle inside the other give nothing.
  if (d == 0 || d > c1.radius + c2.radius || d < std::abs(c1.radius - c2.radius)) return;
  // `along` is the distance from c1's centre to the chord through both meeting points, and h is
  // half that chord. Example: centres (0,0) and (8,0), radii 5: d 8, along 4, h 3, points (4,-3)
  // and (4,3).
  const double along = (c1.radius * c1.radius - c2.radius * c2.radius + d * d) / (2 * d);
  const double h = std::sqrt(std::max(0.0, c1.radius * c1.radius - along * along));
  const Vec2 mid{c1.centre.x + along * dx / d, c1.centre.y + along * dy / d};
  const Vec2 p1{mid.x + h * dy / d, mid.y - h * dx / d};
  const Vec2 p2{mid.x - h * dy / d, mid.y + h * dx / d};
  if (c1.covers(p1) && c2.covers(p1)) out.push_back(p1);
  if (h > 0 && c1.covers(p2) && c2.covers(p2)) out.push_back(p2);
}

}  // namespace

// Walks the chain a second time, taking each piece from half the length until one piece holds the
// rest. Example: (0,0),(3,0),(3,4): length 7, half 3.5; the first piece leaves 0.5, so the point
// is 0.5 up the second, (3,0.5).
Vec2 halfWayAlong(const std::vector<Vec2>& chain) {
  if (chain.empty()) return {};
  double length = 0;
  for (size_t i = 1; i < chain.size(); ++i)
    length += std::hypot(chain[i].x - chain[i - 1].x, chain[i].y - chain[i - 1].y);
  double left = length / 2;
  for (size_t i = 1; i < chain.size(); ++i) {
    const double piece = std::hypot(chain[i].x - chain[i - 1].x, chain[i].y - chain[i - 1].y);
    // piece > 0 skips repeated points; a chain of one point, or of points all alike, falls through
    // to its last point.
    if (piece >= left && piece > 0) {
      const double f = left / piece;
      return {chain[i - 1].x + f * (chain[i].x - chain[i - 1].x),
              chain[i - 1].y + f * (chain[i].y - chain[i - 1].y)};
    }
    left -= piece;
  }
  return chain.back();
}

std::vector<Vec2> intersectionPoints(const Drawing& drawing) {
  const std::vector<Pieces> pieces = piecesOf(drawing);
  std::vector<Vec2> out;
  // Only pairs of different entities are tried, so a polyline crossing itself yields no point; a
  // crossing at a polyline vertex can come once per segment.
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j) {
      const Pieces& p = pieces[i];
      const Pieces& q = pieces[j];
      if (!p.overlaps(q)) continue;
      for (const Segment& s : p.segments) {
        for (const Segment& t : q.segments)
          meet(s, t, out);
        for (const ArcPiece& c : q.arcs)
          meet(s, c, out);
      }
      for (const ArcPiece& c : p.arcs) {
        for (const Segment& t : q.segments)
          meet(t, c, out);
        for (const ArcPiece& c2 : q.arcs)
          meet(c, c2, out);
      }
    }
  return out;
}

// No duplicates are removed: a line end comes from both endMid and edit, and all of them feed
// nearestSnap.
std::vector<Vec2> snapPoints(const Drawing& d, const SnapOptions& options) {
  std::vector<Vec2> out;
  auto endsAndMiddle = [&out](const std::vector<Vec2>& chain) {
    if (chain.empty()) return;
    out.push_back(chain.front());
    out.push_back(halfWayAlong(chain));
    out.push_back(chain.back());
  };
  if (options.endMid) {
    for (const LineEntity& l : d.lines) {
      out.push_back(at(l.start));
      out.push_back({(l.start.x + l.end.x) / 2.0, (l.start.y + l.end.y) / 2.0});
      out.push_back(at(l.end));
    }
    for (const ArcEntity& a : d.arcs) {
      // The normalised arc is used, so a full circle gives its start twice, with the opposite
      // point between.
      const ArcPiece piece = arcPiece(a);
      out.push_back(onCircle(piece.centre, piece.radius, piece.start));
      out.push_back(onCircle(piece.centre, piece.radius, piece.start + piece.sweep / 2));
      out.push_back(onCircle(piece.centre, piece.radius, piece.start + piece.sweep));
    }
    for (const EllipseEntity& e : d.ellipses)
      endsAndMiddle(ellipseOutline(e));
    for (const PolylineEntity& p : d.polylines) {
      std::vector<Vec2> chain;
      for (const PointEntity& v : p.vertices)
        chain.push_back(at(v));
      endsAndMiddle(chain);
    }
    for (const SplineEntity& s : d.splines)
      endsAndMiddle(splineOutline(s));
    for (const InsertEntity& i : d.inserts)
      out.push_back(at(i.point));
  }
  if (options.edit) {
    for (const PointEntity& p : d.points)
      out.push_back(at(p));
    for (const LineEntity& l : d.lines) {
      out.push_back(at(l.start));
      out.push_back(at(l.end));
    }
    for (const ArcEntity& a : d.arcs) {
      out.push_back(at(a.centre));
      out.push_back(onCircle(at(a.centre), a.radius, a.startAngle));
      out.push_back(onCircle(at(a.centre), a.radius, a.endAngle));
    }
    for (const EllipseEntity& e : d.ellipses) {
      out.push_back(at(e.focus1));
      out.push_back(at(e.focus2));
      out.push_back(at(e.minorAxisEnd));
      const auto outline = ellipseOutline(e);
      out.push_back(outline.front());
      out.push_back(outline.back());
    }
    for (const PolylineEntity& p : d.polylines)
      for (const PointEntity& v : p.vertices)
        out.push_back(at(v));
    for (const SplineEntity& s : d.splines)
      for (const PointEntity& v : s.points)
        out.push_back(at(v));
    for (const TextEntity& t : d.texts)
      out.push_back(at(t.position));
    for (const InsertEntity& i : d.inserts)
      out.push_back(at(i.point));
  }
  if (options.intersect) {
    const auto crossings = intersectionPoints(d);
    out.insert(out.end(), crossings.begin(), crossings.end());
  }
  return out;
}

std::optional<double> gridSnapCoordinate(double v, double step) {
  // Both v and step are rounded for the index, but the result is built from the unrounded step.
  // Example: v 7.4, step 2.5: whole 3, ix 7/3 = 2, low 5, high 7.5; 7.5 is nearer. For v -3.6,
  // step 1: ix -4, low -4, high -3, giving -4.
  const long long whole = std::llround(step);
  if (whole == 0 || !std::isfinite(v)) return std::nullopt;
  const long long ix = std::llround(v) / whole;  // truncated towards zero
  const double low = static_cast<double>(ix) * step;
  const double high = low + step;
  return std::abs(v - low) < std::abs(high - v) ? low : high;
}

Vec2 nearestSnap(Vec2 p, const std::vector<Vec2>& points, double tolerance) {
  Vec2 best = p;
  // Starting at the tolerance lets a point exactly that far still count, and <= lets a later equal
  // point replace an earlier one.
  double bestDistance = tolerance;
  for (Vec2 q : points) {
    const double d = std::hypot(q.x - p.x, q.y - p.y);
    if (d <= bestDistance) {
      bestDistance = d;
      best = q;
    }
  }
  return best;
}

}  // namespace tarvelo
