/*
 * Builds a tool's radial profile from its shape and answers height queries on it. makeToolProfile
 * checks the type and radius, clamps the corner, tip and cone values into range and derives the
 * torus flat radius and the cone slope; heightAt, lowestPoint and flatPartRadius then read only
 * those stored fields, switching on the type.
 */
#include "tools/tool_profile.hpp"

#include <algorithm>
#include <cmath>

namespace tarvelo {

ToolProfile makeToolProfile(const ToolShape& shape) {
  ToolProfile p;
  const double r = shape.Diametre / 2;
  // An unknown type, or a radius that is negative or not finite, returns the empty profile, whose
  // valid() is false.
  if (shape.type < kToolBall || shape.type > kToolDrill || !std::isfinite(r) || r < 0) return p;
  p.type = shape.type;
  p.outerRadius = r;
  switch (shape.type) {
    case kToolBall:
      p.cornerRadius = r;
      break;
    case kToolTorus: {
      const double rc = std::isfinite(shape.RayonCoin) ? shape.RayonCoin : 0;
      p.cornerRadius = std::clamp(rc, 0.0, r);
      p.flatRadius = r - p.cornerRadius;
      break;
    }
    case kToolCone:
    case kToolDrill: {
      const double tip = shape.type == kToolCone ? shape.DiametreBou / 2 : 0;
      p.tipRadius = std::isfinite(tip) ? std::clamp(tip, 0.0, r) : 0;
      p.coneLength = std::isfinite(shape.LgCone) ? std::max(shape.LgCone, 0.0) : 0;
      // A flank of no width (tip as wide as the tool) leaves a flat end of radius R.
      p.flankSlope = r > p.tipRadius ? p.coneLength / (r - p.tipRadius) : 0;
      // Example: Diametre 10, DiametreBou 4 and LgCone 6 give R 5, rt 2 and slope 6 / (5 − 2) = 2.
      // A large length over a very small gap can overflow to infinity, which the slope is reset
      // from.
      if (!std::isfinite(p.flankSlope)) p.flankSlope = 0;
      break;
    }
    default:
      break;
  }
  return p;
}

double ToolProfile::heightAt(double d) const {
  d = std::clamp(d, 0.0, outerRadius);
  switch (type) {
    case kToolBall:
      // The ball's surface below its centre: −√(R² − d²), written as a product; the max keeps
      // rounding from taking the root of a tiny negative.
      return -std::sqrt(std::max(0.0, (outerRadius - d) * (outerRadius + d)));
    case kToolTorus: {
      if (d <= flatRadius) return -cornerRadius;
      const double e = d - flatRadius;
      return -std::sqrt(std::max(0.0, (cornerRadius - e) * (cornerRadius + e)));
    }
    case kToolCone:
    case kToolDrill:
      // Level across the tip, then rising linearly; with the example slope 2 and rt 2, d = 4 gives
      // height 4.
      return d <= tipRadius ? 0.0 : flankSlope * (d - tipRadius);
    default:
      return 0;
  }
}

double ToolProfile::lowestPoint() const {
  switch (type) {
    case kToolBall:
      return -outerRadius;
    case kToolTorus:
      return -cornerRadius;
    default:
      return 0;
  }
}

double ToolProfile::flatPartRadius() const {
  switch (type) {
    case kToolFlat:
      return outerRadius;
    case kToolTorus:
      return flatRadius;
    case kToolCone:
    case kToolDrill:
      return tipRadius;
    default:
      return 0;
  }
}

}  // namespace tarvelo
