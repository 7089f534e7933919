#include "iso/cutter_compensation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "motion/geometry.hpp"

namespace tarvelo {

namespace {

// Turns closer to straight than this (radians) are neither filled by an arc nor cut back,
// as RS274NGC does.
constexpr double kStraightCorner = 0.05;
// How much further than programmed (radians) a compensated arc may turn before it counts as
// backed up past its start: RS274NGC compares the turn with a length tolerance, a thousandth
// of an inch.
constexpr double kArcOvershoot = 0.0254;
// A move shorter than this in XY has no XY motion.
constexpr double kNoMotion = 1e-9;

Point3 flat(const Point3& p) {
  return {p.x, p.y, 0};
}
Point3 leftOf(const Point3& v) {
  return {-v.y, v.x, 0};
}
double cross(const Point3& a, const Point3& b) {
  return a.x * b.y - a.y * b.x;
}
Point3 at(const Point3& xy, double z) {
  return {xy.x, xy.y, z};
}

// Where the line through p along the unit d meets the circle.
std::vector<Point3> lineCircle(const Point3& p, const Point3& d, const Point3& centre,
                               double radius) {
  const Point3 w = p - centre;
  const double b = Vec_Produit_Scalaire(w, d);
  double disc = b * b - (Vec_Produit_Scalaire(w, w) - radius * radius);
  // A tangent line misses by a rounding step.
  if (disc < 0 && disc > -1e-9 * radius * radius) disc = 0;
  if (disc < 0) return {};
  const double root = std::sqrt(disc);
  return {p + d * (-b - root), p + d * (-b + root)};
}

std::vector<Point3> circleCircle(const Point3& c1, double r1, const Point3& c2, double r2) {
  const Point3 between = c2 - c1;
  const double d = Vec_Longueur(between);
  if (d == 0) return {};
  const double along = (d * d + r1 * r1 - r2 * r2) / (2 * d);
  double h2 = r1 * r1 - along * along;
  if (h2 < 0 && h2 > -1e-9 * r1 * r1) h2 = 0;
  if (h2 < 0) return {};
  const Point3 u = between * (1 / d);
  const Point3 foot = c1 + u * along;
  const Point3 side = leftOf(u) * std::sqrt(h2);
  return {foot + side, foot - side};
}

// A programmed element beside which the tool runs, in XY.
struct OffsetElement {
  Point3 start;
  Point3 end;
  Point3 startTangent;  // the programmed direction at the start and at the end
  Point3 endTangent;
  double turn = 0;  // +1 counter-clockwise arc, -1 clockwise, 0 straight
  Point3 centre;    // arcs
};

bool inXyPlane(const ProgramMove& arc) {
  return std::abs(std::abs(arc.axis.z) - 1) < 1e-9;
}

// The element of `m` offset by `radius` on `side` (+1 left); nothing when an arc cut on its
// inside is not wider than the tool.
std::optional<OffsetElement> offsetOf(const ProgramMove& m, double side, double radius) {
  OffsetElement e;
  const Point3 from = flat(m.from);
  const Point3 to = flat(m.to);
  if (m.kind != MoveKind::Arc) {
    const Point3 d = Vec_Normer(to - from);
    const Point3 n = leftOf(d) * (side * radius);
    e.start = from + n;
    e.end = to + n;
    e.startTangent = e.endTangent = d;
    return e;
  }
  e.turn = m.axis.z > 0 ? 1 : -1;
  e.centre = flat(m.centre);
  // The tool is inside an arc that turns towards its side.
  const bool inside = e.turn == side;
  if (inside && Distance_Points(to, e.centre) <= radius) return std::nullopt;
  const double k = inside ? -radius : radius;
  const Point3 us = Vec_Normer(from - e.centre);
  const Point3 ue = Vec_Normer(to - e.centre);
  e.start = from + us * k;
  e.end = to + ue * k;
  e.startTangent = leftOf(us) * e.turn;
  e.endTangent = leftOf(ue) * e.turn;
  return e;
}

}  // namespace

CutterCompensation::CutterCompensation(Emit emit) : emit_(std::move(emit)) {}

bool CutterCompensation::start(Side side, double radius) {
  if (active()) return false;
  side_ = side == Side::Left ? 1 : -1;
  if (radius < 0) side_ = -side_;
  radius_ = std::abs(radius);
  mode_ = Mode::Entry;
  return true;
}

bool CutterCompensation::stop(int32_t lineNumber, int32_t linePosition) {
  if (error_) return false;
  const bool on = mode_ == Mode::On;
  mode_ = Mode::Off;
  if (!on) return true;
  ProgramMove g40;
  g40.lineNumber = lineNumber;
  g40.linePosition = linePosition;
  if (!flushChecked(g40)) return false;
  exitFrom_ = tool_;
  return true;
}

bool CutterCompensation::add(const ProgramMove& programmed) {
  if (error_) return false;
  if (mode_ == Mode::Off) {
    if (!exitFrom_) return hand(programmed);
    if (programmed.kind == MoveKind::Arc) return fail(Fault::ExitMoveNotStraight, programmed);
    ProgramMove exit = programmed;
    exit.from = *std::exchange(exitFrom_, std::nullopt);
    return hand(exit);
  }
  if (radius_ == 0) return hand(programmed);
  if (programmed.kind == MoveKind::Arc && !inXyPlane(programmed)) {
    return fail(Fault::ArcNotInPlane, programmed);
  }
  return mode_ == Mode::Entry ? enter(programmed) : follow(programmed);
}

bool CutterCompensation::fail(Fault fault, const ProgramMove& programmed) {
  error_ = Error{fault, programmed.lineNumber, programmed.linePosition};
  held_.reset();
  heldAfter_.clear();
  return false;
}

bool CutterCompensation::enter(const ProgramMove& programmed) {
  const Point3 from = flat(programmed.from);
  if (Distance_Points(from, flat(programmed.to)) <= radius_) {
    return fail(Fault::EntryTooShort, programmed);
  }
  const std::optional<OffsetElement> offset = offsetOf(programmed, side_, radius_);
  if (!offset) return fail(Fault::ArcTooTight, programmed);
  ProgramMove entry = programmed;
  if (exitFrom_) entry.from = *std::exchange(exitFrom_, std::nullopt);
  entry.to = at(offset->end, programmed.to.z);
  if (programmed.kind == MoveKind::Arc) {
    // The entry arc runs from the tool to the offset end, tangent there to the offset arc:
    // its centre is on the end's radius, as far from the start as from the end.
    const Point3 u = Vec_Normer(offset->centre - offset->end);
    const double towards = Vec_Produit_Scalaire(u, from - offset->end);
    if (std::abs(towards) < kNoMotion) {
      entry.kind = MoveKind::Feed;
    } else {
      const double k = Vec_Produit_Scalaire(from - offset->end, from - offset->end) / (2 * towards);
      entry.centre = at(offset->end + u * k, entry.from.z);
    }
  }
  mode_ = Mode::On;
  hold(entry, programmed, offset->endTangent, offset->turn);
  heldIsEntry_ = true;
  return true;
}

bool CutterCompensation::follow(const ProgramMove& programmed) {
  if (programmed.kind != MoveKind::Arc &&
      Distance_Points(flat(programmed.from), flat(programmed.to)) < kNoMotion) {
    ProgramMove vertical = programmed;
    vertical.from = tool_;
    vertical.to = at(tool_, programmed.to.z);
    tool_ = vertical.to;
    heldAfter_.push_back(vertical);
    return true;
  }
  const std::optional<OffsetElement> next = offsetOf(programmed, side_, radius_);
  if (!next) return fail(Fault::ArcTooTight, programmed);

  const Point3 t1 = endTangent_;
  const Point3 t2 = next->startTangent;
  // How far the path turns away from the tool's side: 0 straight on, π back on itself;
  // from −π/2 to 3π/2.
  double beta = -side_ * std::atan2(cross(t1, t2), Vec_Produit_Scalaire(t1, t2));
  if (beta < -Pi / 2) beta += 2 * Pi;
  // Back on itself, the corner is concave when the arc on one side bends away from the tool.
  const double bend = programmed.kind == MoveKind::Arc ? next->turn : heldTurn_;
  const bool reversal = beta > Pi - kStraightCorner && side_ * bend < 0;
  const bool concave =
      held_ && (beta < -kStraightCorner || beta > Pi + kStraightCorner || reversal);

  const Point3 corner = flat(tool_);
  Point3 start = corner;
  if (concave) {
    std::vector<Point3> meets;
    const bool heldArc = held_->kind == MoveKind::Arc;
    const Point3 heldCentre = flat(held_->centre);
    const double heldRadius = Distance_Points(heldCentre, corner);
    if (programmed.kind != MoveKind::Arc) {
      if (heldArc) {
        meets = lineCircle(next->start, t2, heldCentre, heldRadius);
      } else {
        // Not parallel: a concave corner turns by more than kStraightCorner.
        meets = {corner + t1 * (cross(next->start - corner, t2) / cross(t1, t2))};
      }
    } else {
      const double radius = Distance_Points(next->centre, next->start);
      meets = heldArc ? circleCircle(heldCentre, heldRadius, next->centre, radius)
                      : lineCircle(corner, t1, next->centre, radius);
    }
    if (meets.empty()) return fail(Fault::ConcaveCornerNoFit, programmed);
    // The meeting the held element reaches first when backed up from its end.
    const auto backing = [&](const Point3& p) {
      if (heldArc) {
        double a = heldTurn_ * (Angle_Plan(corner.x - heldCentre.x, corner.y - heldCentre.y) -
                                Angle_Plan(p.x - heldCentre.x, p.y - heldCentre.y));
        a = std::fmod(a + 4 * Pi, 2 * Pi);
        return a > 2 * Pi - 1e-9 ? 0 : a;
      }
      const double ahead = Vec_Produit_Scalaire(p - corner, t1);
      return ahead <= 1e-9 ? -ahead : 1e300;
    };
    const Point3 meet = *std::min_element(
        meets.begin(), meets.end(), [&](auto& a, auto& b) { return backing(a) < backing(b); });
    moveHeldEnd(meet);
    if (!flushChecked(programmed)) return false;
    start = meet;
  } else if (beta > kStraightCorner) {
    if (!(programmed.kind == MoveKind::Arc ? flush() : flushChecked(programmed))) return false;
    ProgramMove around = programmed;
    around.from = tool_;
    around.to = at(next->start, tool_.z);
    around.turns = 0;
    // No arc traverse exists: a rapid cuts the corner short.
    if (programmed.kind != MoveKind::Rapid) {
      around.kind = MoveKind::Arc;
      around.centre = at(flat(programmed.from), tool_.z);
      around.axis = {0, 0, -side_};
    }
    if (!hand(around)) return false;
    start = next->start;
  } else if (!flush()) {
    return false;
  }
  ProgramMove element = programmed;
  element.from = at(start, tool_.z);
  element.to = at(next->end, programmed.to.z);
  if (programmed.kind == MoveKind::Arc) element.centre = at(next->centre, tool_.z);
  hold(element, programmed, next->endTangent, next->turn);
  return true;
}

void CutterCompensation::hold(const ProgramMove& element, const ProgramMove& programmed,
                              const Point3& endTangent, double turn) {
  held_ = element;
  heldAfter_.clear();
  heldIsEntry_ = false;
  heldDirection_ = flat(programmed.to - programmed.from);
  heldSweep_ = element.kind == MoveKind::Arc ? programmed.arc().sweep() : 0;
  endTangent_ = endTangent;
  heldTurn_ = element.kind == MoveKind::Arc ? turn : 0;
  tool_ = element.to;
}

void CutterCompensation::moveHeldEnd(const Point3& p) {
  held_->to = at(p, held_->to.z);
  for (ProgramMove& m : heldAfter_) {
    m.from = at(p, m.from.z);
    m.to = at(p, m.to.z);
  }
  tool_ = at(p, tool_.z);
}

bool CutterCompensation::flushChecked(const ProgramMove& programmed) {
  // Backed up past its start by a concave corner, the held move would run the other way,
  // through the part: a straight move against its programmed direction, an arc further
  // than its programmed one. RS274NGC looks at it in a concave corner, in a convex one
  // before a straight move and at G40 only, and trusts the entry move, longer than the
  // radius.
  if (held_ && !heldIsEntry_) {
    const bool reversed =
        held_->kind == MoveKind::Arc
            ? held_->arc().sweep() > heldSweep_ + kArcOvershoot
            : Vec_Produit_Scalaire(flat(held_->to - held_->from), heldDirection_) < 0;
    if (reversed) return fail(Fault::ConcaveCornerGouge, programmed);
  }
  return flush();
}

bool CutterCompensation::flush() {
  if (held_ && !hand(*std::exchange(held_, std::nullopt))) return false;
  for (const ProgramMove& m : std::exchange(heldAfter_, {})) {
    if (!hand(m)) return false;
  }
  return true;
}

bool CutterCompensation::hand(const ProgramMove& move) {
  return emit_(move);
}

}  // namespace tarvelo
