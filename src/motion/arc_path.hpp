#pragma once

#include <cstdint>

#include "base/point3.hpp"

namespace tarvelo {

// An arc as a controller's canonical command gives it: it runs counter-clockwise about
// `axis` (a unit vector) from `from` to `to`, around `centre` (in the arc's plane at the
// start's height), `turns` full turns beyond the first; the part along the axis is a helix.
// When the radius at the end differs from the radius at the start, the radius changes
// linearly with the angle (a spiral), so the path always ends exactly at `to`.
struct ArcPath {
  Point3 from;
  Point3 to;
  Point3 centre;
  Point3 axis{0, 0, 1};
  int32_t turns = 0;

  double startRadius() const;
  double endRadius() const;
  // The angle swept, in radians: in (0, 2π] for the first turn (a full circle when the end
  // lies on the start's ray), plus 2π per further turn.
  double sweep() const;
  // The point at a fraction t in [0, 1] of the sweep.
  Point3 pointAt(double t) const;
  // The length of the path (helix and spiral included).
  double length() const;
  // How many chords keep every chord within `tolerance` of the arc (at least 1).
  int32_t chordCount(double tolerance) const;
};

}  // namespace tarvelo
