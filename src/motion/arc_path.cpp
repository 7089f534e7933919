#include "motion/arc_path.hpp"

#include <algorithm>
#include <cmath>

namespace tarvelo {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

double dot(const Point3& a, const Point3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point3 cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(const Point3& a) {
  return std::sqrt(dot(a, a));
}
// The part of v in the arc's plane.
Point3 inPlane(const Point3& v, const Point3& axis) {
  return v - axis * dot(v, axis);
}

}  // namespace

double ArcPath::startRadius() const {
  return norm(inPlane(from - centre, axis));
}

double ArcPath::endRadius() const {
  return norm(inPlane(to - centre, axis));
}

double ArcPath::sweep() const {
  const Point3 u = inPlane(from - centre, axis);
  const Point3 w = inPlane(to - centre, axis);
  double angle = std::atan2(dot(cross(u, w), axis), dot(u, w));
  // The end on the start's ray is a full circle, never an arc of nothing.
  if (angle <= 1e-12) angle += kTwoPi;
  return angle + kTwoPi * std::max(turns, 0);
}

Point3 ArcPath::pointAt(double t) const {
  if (t <= 0) return from;
  if (t >= 1) return to;
  const Point3 u0 = inPlane(from - centre, axis);
  const double r0 = norm(u0);
  const double r1 = endRadius();
  if (r0 == 0) return from + (to - from) * t;
  const Point3 u = u0 * (1 / r0);
  const Point3 v = cross(axis, u);
  const double a = sweep() * t;
  const double r = r0 + (r1 - r0) * t;
  const double h = dot(to - from, axis) * t;
  // The start's height along the axis, not the centre's: the centre lies at the start's level.
  const Point3 base = centre + axis * dot(from - centre, axis);
  return base + u * (r * std::cos(a)) + v * (r * std::sin(a)) + axis * h;
}

double ArcPath::length() const {
  const double r = (startRadius() + endRadius()) / 2;
  const double planar = r * sweep();
  const double h = dot(to - from, axis);
  return std::sqrt(planar * planar + h * h);
}

int32_t ArcPath::chordCount(double tolerance) const {
  const double r = std::max(startRadius(), endRadius());
  const double a = sweep();
  if (r <= 0 || !(a > 0)) return 1;
  // A chord of angle s stands r (1 - cos(s/2)) from its arc.
  double step = tolerance > 0 && tolerance < r ? 2 * std::acos(1 - tolerance / r) : a;
  // At least a chord per 45 degrees: a coarse tolerance must not cut a circle as a square.
  step = std::min(step, kTwoPi / 8);
  const double n = std::ceil(a / step);
  return static_cast<int32_t>(std::clamp(n, 1.0, 1e6));
}

}  // namespace tarvelo
