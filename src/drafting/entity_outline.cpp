/*
 * Turns the entities of a drawing into chains of points in drawing units and walks a drawing with
 * its inserts expanded. walk maps each entity's chains through the current Placement before
 * handing it to the visitor. For every insert it composes that insert's own Placement with the
 * outer one before descending, so entities of nested blocks arrive in the walked drawing's
 * coordinates. drawingExtents frames zoom to extents from these placed chains, and chainsTouchBox
 * tests them against a box with a Liang-Barsky segment test.
 */
#include "drafting/entity_outline.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kArcChordDegrees = 2.0;
// Deeper than any real drawing nests its blocks; a block that inserts itself stops here.
constexpr int kMaxInsertDepth = 8;
constexpr double kBorderTolerance = 1e-5;

Vec2 at(const PointEntity& p) {
  return {p.x, p.y};
}

double distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// An angle brought into 0..360 by one turn at most, as the drawing files give them.
double oneTurnInto360(double a) {
  // Only one turn is added or taken: -30 gives 330 and 400 gives 40, but 730 gives 370 and stays
  // out of range.
  if (a < 0) return a + 360;
  if (a > 360) return a - 360;
  return a;
}

void appendArc(std::vector<Vec2>& out, const ArcEntity& arc, double from, double to) {
  // An empty span draws nothing, while from == to still makes one piece of two equal points.
  // Pieces are at most kArcChordDegrees wide: 90 degrees gives 45 pieces and 46 points.
  if (to < from) return;
  const int pieces = std::max(1, static_cast<int>(std::ceil((to - from) / kArcChordDegrees)));
  const size_t first = out.empty() ? 0 : 1;  // the pieces meet at 0 degrees
  for (size_t i = first; i <= static_cast<size_t>(pieces); ++i) {
    const double a = (from + (to - from) * static_cast<double>(i) / pieces) * kDegToRad;
    out.push_back(
        {arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a)});
  }
}

// Natural cubic spline through P0..Pm with a uniform parameter step, one coordinate.
std::vector<double> naturalSecondDerivatives(const std::vector<double>& p, double h) {
  const size_t m = p.size() - 1;
  std::vector<double> M(m + 1, 0.0);
  if (m < 2) return M;
  // Tridiagonal system M(i-1) + 4 M(i) + M(i+1) = r(i), i = 1..m-1, with M0 = Mm = 0.
  std::vector<double> diag(m, 4.0), rhs(m, 0.0);
  for (size_t i = 1; i < m; ++i)
    rhs[i] = 6.0 * (p[i + 1] - 2.0 * p[i] + p[i - 1]) / (h * h);
  size_t solved = m;  // rows 1..solved-1 are eliminated
  // Forward elimination of the Thomas algorithm: the off-diagonals are all 1, so each row
  // subtracts 1/pivot of the row above. For m = 3, diag[1] = 4 and diag[2] = 4 - 0.25 = 3.75.
  for (size_t i = 2; i < m; ++i) {
    if (diag[i - 1] == 0) {
      solved = i;
      break;
    }
    const double factor = 1.0 / diag[i - 1];
    diag[i] -= factor;
    rhs[i] -= factor * rhs[i - 1];
  }
  // Back substitution from the last eliminated row. M[m] stays 0 as the natural end condition, and
  // the size_t loop stops after row 1.
  for (size_t i = solved - 1; i >= 1; --i) {
    if (diag[i] == 0) break;
    M[i] = (rhs[i] - (i + 1 < solved ? M[i + 1] : 0.0)) / diag[i];
  }
  return M;
}

void walk(const DrawingSet& set, const Drawing& d, const Placement& place, int depth,
          const PlacedEntity& outer, const std::function<void(const PlacedEntity&)>& visit) {
  // emit maps every chain point through `place`. At depth 0 the entity names itself in topKind and
  // index; deeper, it inherits them from `outer`, so anything inside a block reports the top-level
  // insert of the walked drawing.
  auto emit = [&](EntityKind kind, size_t i, const Attributes& attributes,
                  std::vector<std::vector<Vec2>> chains, const TextEntity* text = nullptr) {
    PlacedEntity e;
    e.kind = kind;
    e.topKind = depth == 0 ? kind : outer.topKind;
    e.index = depth == 0 ? static_cast<int>(i) : outer.index;
    e.attributes = &attributes;
    for (auto& chain : chains)
      for (Vec2& p : chain)
        p = place.apply(p);
    e.chains = std::move(chains);
    e.text = text;
    e.placement = place;
    e.depth = depth;
    visit(e);
  };
  for (size_t i = 0; i < d.points.size(); ++i)
    emit(EntityKind::Point, i, d.points[i].attributes, {{at(d.points[i])}});
  for (size_t i = 0; i < d.lines.size(); ++i)
    emit(EntityKind::Line, i, d.lines[i].attributes, {{at(d.lines[i].start), at(d.lines[i].end)}});
  for (size_t i = 0; i < d.arcs.size(); ++i)
    emit(EntityKind::Arc, i, d.arcs[i].attributes, {arcOutline(d.arcs[i])});
  for (size_t i = 0; i < d.ellipses.size(); ++i)
    emit(EntityKind::Ellipse, i, d.ellipses[i].attributes, {ellipseOutline(d.ellipses[i])});
  for (size_t i = 0; i < d.splines.size(); ++i)
    emit(EntityKind::Spline, i, d.splines[i].attributes, {splineOutline(d.splines[i])});
  for (size_t i = 0; i < d.polylines.size(); ++i) {
    std::vector<Vec2> chain;
    for (const PointEntity& v : d.polylines[i].vertices)
      chain.push_back(at(v));
    emit(EntityKind::PolyLine, i, d.polylines[i].attributes, {std::move(chain)});
  }
  for (size_t i = 0; i < d.texts.size(); ++i)
    emit(EntityKind::Text, i, d.texts[i].attributes, {textOutline(d.texts[i])}, &d.texts[i]);
  for (size_t i = 0; i < d.faces.size(); ++i) {
    const auto& c = d.faces[i].corners;
    emit(EntityKind::Face, i, d.faces[i].attributes, {{at(c[0]), at(c[1]), at(c[2]), at(c[0])}});
  }
  for (size_t i = 0; i < d.inserts.size(); ++i) {
    // The insert is visited itself, with no chains, before its block, so callers see it even when
    // the block is missing or the depth limit stops expansion.
    PlacedEntity self;
    self.kind = EntityKind::Insert;
    self.topKind = depth == 0 ? EntityKind::Insert : outer.topKind;
    self.index = depth == 0 ? static_cast<int>(i) : outer.index;
    self.attributes = &d.inserts[i].attributes;
    self.placement = place;
    self.depth = depth;
    visit(self);
    const Drawing* block = set.block(d.inserts[i].blockName);
    if (block == nullptr || depth >= kMaxInsertDepth) continue;
    // The insert's own placement is applied first and the enclosing one after, so a block point
    // goes through the insert and then the outer drawing.
    walk(set, *block, Placement::of(d.inserts[i]).then(place), depth + 1, self, visit);
  }
}

// Liang-Barsky: does the segment meet the closed box?
bool segmentTouchesBox(Vec2 a, Vec2 b, const DrawingWindow& box) {
  // The segment is a + t(b - a) for t in 0..1, and each of the four box sides narrows [t0, t1]. A
  // zero p means the segment runs parallel to that side and misses only when it starts outside it.
  // With a == b every p is zero, so the test becomes whether the point lies inside the box.
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.x1, box.x2 - a.x, a.y - box.y1, box.y2 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

// The result applies this placement first, then outer: its linear part is outer's matrix times
// this one, and its offset is this offset mapped by outer. Rotations add and height scales
// multiply, so a 30-degree insert inside a 60-degree one turns texts 90 degrees.
Placement Placement::then(const Placement& outer) const {
  Placement r;
  r.xx = outer.xx * xx + outer.yx * xy;
  r.xy = outer.xy * xx + outer.yy * xy;
  r.yx = outer.xx * yx + outer.yx * yy;
  r.yy = outer.xy * yx + outer.yy * yy;
  const Vec2 t = outer.apply({dx, dy});
  r.dx = t.x;
  r.dy = t.y;
  r.rotation = rotation + outer.rotation;
  r.heightScale = heightScale * outer.heightScale;
  return r;
}

Placement Placement::of(const InsertEntity& insert) {
  const double sx = insert.xScale == 0 ? 1.0 : insert.xScale;
  const double sy = insert.yScale == 0 ? 1.0 : insert.yScale;
  const double a = insert.rotation * kDegToRad;
  Placement p;
  // The x column is sx along the rotated x axis and the y column is sy along the rotated y axis.
  // Rotation 90 with sx = 2 sends (1, 0) to (0, 2).
  p.xx = sx * std::cos(a);
  p.xy = sx * std::sin(a);
  p.yx = -sy * std::sin(a);
  p.yy = sy * std::cos(a);
  p.dx = insert.point.x;
  p.dy = insert.point.y;
  p.rotation = insert.rotation;
  p.heightScale = std::abs(sy);
  return p;
}

std::vector<Vec2> arcOutline(const ArcEntity& arc) {
  const double start = oneTurnInto360(arc.startAngle);
  const double end = oneTurnInto360(arc.endAngle);
  std::vector<Vec2> out;
  // A start above the end runs through 0 degrees. 350 to 10 becomes 350..360 (5 pieces), then
  // 0..10 without its repeated first point. A piece of zero width is skipped at either end.
  if (start > end) {
    if (start < 360) appendArc(out, arc, start, 360);
    if (end > 0) appendArc(out, arc, 0, end);
  } else {
    appendArc(out, arc, start, end);
  }
  return out;
}

std::vector<Vec2> ellipseOutline(const EllipseEntity& e) {
  const Vec2 f1 = at(e.focus1), f2 = at(e.focus2), minor = at(e.minorAxisEnd);
  const Vec2 centre{(f1.x + f2.x) / 2, (f1.y + f2.y) / 2};
  // The foci and the minor-axis end fix the ellipse: the focal distances of any point on it sum to
  // 2a, and b follows from a² - f². Foci (-3, 0) and (3, 0) with minor end (0, 4) give a = 5, f =
  // 3 and b = 4.
  const double a = (distance(f1, minor) + distance(f2, minor)) / 2;
  const double f = distance(f1, f2) / 2;
  const double b = std::sqrt(std::max(0.0, a * a - f * f));
  const double axis = f > 0 ? std::atan2(f2.y - f1.y, f2.x - f1.x) : 0.0;
  const Vec2 u{std::cos(axis), std::sin(axis)}, v{-u.y, u.x};
  const double start = e.startParameter;
  // Parameters are degrees. An end below the start goes one turn further, so 300 to 60 spans 120
  // degrees.
  const double end = e.endParameter < start ? e.endParameter + 360.0 : e.endParameter;
  const int pieces = std::max<int>(1, e.segmentCount);
  std::vector<Vec2> out;
  for (int i = 0; i <= pieces; ++i) {
    const double t = (start + (end - start) * i / pieces) * kDegToRad;
    const double ca = a * std::cos(t), sb = b * std::sin(t);
    out.push_back({centre.x + ca * u.x + sb * v.x, centre.y + ca * u.y + sb * v.y});
  }
  return out;
}

std::vector<Vec2> splineOutline(const SplineEntity& spline) {
  const auto& P = spline.points;
  if (P.empty()) return {};
  const size_t m = P.size() - 1;
  // One or two points give the first point alone. The sample count grows as m² up to 19 segments
  // and linearly beyond: m = 4 gives N = 31, and m = 20 gives N = 50. The ends are the first and
  // last points exactly.
  if (m <= 1) return {at(P[0])};
  const size_t N = m >= 20 ? 2 * m + 10 : 15 + m * m;
  std::vector<Vec2> Q(N + 1);
  Q[0] = at(P[0]);
  Q[N] = at(P[m]);
  if (spline.fitPointCount != 0) {
    const double h = 1.0 / static_cast<double>(m);
    std::vector<double> px(m + 1), py(m + 1);
    for (size_t i = 0; i <= m; ++i) {
      px[i] = P[i].x;
      py[i] = P[i].y;
    }
    const auto mx = naturalSecondDerivatives(px, h);
    const auto my = naturalSecondDerivatives(py, h);
    auto value = [h](const std::vector<double>& p, const std::vector<double>& M, size_t k,
                     double s) {
      const double a = p[k - 1];
      // The natural cubic of segment k in power form, with s measured from the segment's start.
      // The coefficients match the values at both ends and the second derivatives M.
      const double b = (p[k] - p[k - 1]) / h - (2 * M[k - 1] + M[k]) * h / 6;
      const double c = M[k - 1] / 2;
      const double d = (M[k] - M[k - 1]) / (6 * h);
      return a + b * s + c * s * s + d * s * s * s;
    };
    for (size_t i = 1; i < N; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(N);
      // k is the 1-based segment holding t, capped at m for t near 1. With m = 4, t = 0.6 lies in
      // segment 3 with s = 0.1.
      const size_t k = std::min(m, static_cast<size_t>(t * static_cast<double>(m)) + 1);
      const double s = t - static_cast<double>(k - 1) / static_cast<double>(m);
      Q[i] = {value(px, mx, k, s), value(py, my, k, s)};
    }
  } else {
    // C(m, j) = (j+1)...m / 2...(m-j).
    std::vector<double> binomial(m + 1);
    // Binomials are computed as ratios of products: C(4, 1) = (2·3·4) / (2·3) = 4.
    for (size_t j = 0; j <= m; ++j) {
      double num = 1, den = 1;
      for (size_t f = j + 1; f <= m; ++f)
        num *= static_cast<double>(f);
      for (size_t f = 2; f <= m - j; ++f)
        den *= static_cast<double>(f);
      binomial[j] = num / den;
    }
    for (size_t i = 1; i < N; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(N);
      Vec2 q;
      for (size_t j = 0; j <= m; ++j) {
        const double w = binomial[j] * std::pow(t, static_cast<double>(j)) *
                         std::pow(1 - t, static_cast<double>(m - j));
        q.x += w * P[j].x;
        q.y += w * P[j].y;
      }
      Q[i] = q;
    }
  }
  return Q;
}

std::vector<Vec2> textOutline(const TextEntity& text) {
  const double r = text.rotation * kDegToRad;
  const Vec2 along{std::cos(r) * text.drawnWidth, std::sin(r) * text.drawnWidth};
  const Vec2 up{-std::sin(r) * text.height, std::cos(r) * text.height};
  const Vec2 p = at(text.position);
  return {p,
          {p.x + along.x, p.y + along.y},
          {p.x + along.x + up.x, p.y + along.y + up.y},
          {p.x + up.x, p.y + up.y},
          p};
}

void walkEntities(const DrawingSet& set, const Drawing& drawing,
                  const std::function<void(const PlacedEntity&)>& visit) {
  walk(set, drawing, Placement{}, 0, PlacedEntity{}, visit);
}

std::optional<DrawingWindow> drawingExtents(const DrawingSet& set) {
  DrawingWindow w{32000, 32000, -32000, -32000};
  bool any = false;
  auto take = [&](Vec2 p) {
    any = true;
    w.x1 = std::min(w.x1, p.x);
    w.y1 = std::min(w.y1, p.y);
    w.x2 = std::max(w.x2, p.x);
    w.y2 = std::max(w.y2, p.y);
  };
  walkEntities(set, set.main(), [&](const PlacedEntity& e) {
    // A text counts only by its placed insertion point, not its rectangle. Inserts carry no chains
    // and add to the extents only through their block's entities.
    if (e.text != nullptr) {
      take(e.placement.apply(at(e.text->position)));
      return;
    }
    for (const auto& chain : e.chains)
      for (Vec2 p : chain)
        take(p);
  });
  if (!any) return std::nullopt;
  // Each high side grows by a twentieth of the span already widened at the low side, so x from 0
  // to 100 becomes -5 to 105.25.
  w.x1 -= (w.x2 - w.x1) / 20;
  w.x2 += (w.x2 - w.x1) / 20;
  w.y1 -= (w.y2 - w.y1) / 20;
  w.y2 += (w.y2 - w.y1) / 20;
  return w;
}

bool chainsTouchBox(const std::vector<std::vector<Vec2>>& chains, const DrawingWindow& exact) {
  // Coordinates are single precision: a point typed on the border stays on it.
  const DrawingWindow box{exact.x1 - kBorderTolerance, exact.y1 - kBorderTolerance,
                          exact.x2 + kBorderTolerance, exact.y2 + kBorderTolerance};
  for (const auto& chain : chains) {
    if (chain.size() == 1 && segmentTouchesBox(chain[0], chain[0], box)) return true;
    for (size_t i = 1; i < chain.size(); ++i)
      if (segmentTouchesBox(chain[i - 1], chain[i], box)) return true;
  }
  return false;
}

}  // namespace tarvelo
