#pragma once

#include <cstdint>

namespace tarvelo {

// Tool types of the tool record; 0 is an empty slot.
inline constexpr int16_t kToolEmpty = 0;
inline constexpr int16_t kToolBall = 1;
inline constexpr int16_t kToolFlat = 2;
inline constexpr int16_t kToolTorus = 3;
inline constexpr int16_t kToolCone = 4;
inline constexpr int16_t kToolDrill = 5;

// The five values of a tool (or of a holder section) that shape its cutting surface, in the
// order the removal engines receive them, named as the tool record names them. Millimetres.
struct ToolShape {
  int16_t type = kToolEmpty;
  double Diametre = 0;
  double RayonCoin = 0;
  double DiametreBou = 0;
  double LgCone = 0;
  friend bool operator==(const ToolShape&, const ToolShape&) = default;
};

// The radial profile of a tool: the height of its cutting surface above the tool's reference
// point at horizontal distance d from the axis, for 0 <= d <= outerRadius. The reference point
// is the ball centre (ball), the height of the corner-radius centres on the axis (torus) and the
// tip (flat, cone, drill).
//
// Dimensions that would make the surface meaningless are brought into range when the profile
// is made: a corner radius between 0 and the radius, a tip radius between 0 and the radius, a
// cone length of at least 0. With them every profile is non-decreasing and convex in d, which
// the removal engine relies on.
struct ToolProfile {
  int16_t type = kToolEmpty;  // kToolEmpty when the shape cannot cut anything
  double outerRadius = 0;     // R = Diametre / 2
  double cornerRadius = 0;    // torus rc
  double flatRadius = 0;      // torus Rf = R - rc
  double tipRadius = 0;       // cone rt (0 for a drill)
  double coneLength = 0;      // cone and drill h: height of the flank top above the tip
  double flankSlope = 0;      // cone and drill: rise of the flank per mm of radius

  bool valid() const { return type != kToolEmpty; }
  // Height above the reference point at distance d; d is taken within [0, outerRadius].
  double heightAt(double d) const;
  // Height of the tool's lowest point above the reference point.
  double lowestPoint() const;
  // Radius of the level part of the surface around the axis, at the lowest point: the whole end
  // of a flat, the flat of a torus, the tip of a cone; 0 for a ball and a drill.
  double flatPartRadius() const;
};

ToolProfile makeToolProfile(const ToolShape& shape);

}  // namespace tarvelo
