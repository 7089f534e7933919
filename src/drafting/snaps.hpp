#pragma once

#include <optional>
#include <vector>

#include "drafting/drawing.hpp"
#include "drafting/entity_outline.hpp"

namespace tarvelo {

// The snap check boxes and the grid snap.
struct SnapOptions {
  bool endMid = false;     // "Accroche Fin/Millieu"
  bool edit = true;        // "Accroche Point Edition"
  bool intersect = false;  // "Accroche Intersection"
  bool grid = false;       // "Accroche Grille"
  double gridX = 1;
  double gridY = 1;
};

// The markers the cursor is drawn to, from the entities of the drawing (not the blocks' own):
// ends and half-way points, defining points, intersections, as the options ask.
std::vector<Vec2> snapPoints(const Drawing& drawing, const SnapOptions& options);

// The point half-way along a chain of points (its only point for a single point).
Vec2 halfWayAlong(const std::vector<Vec2>& chain);

// Where every pair of entities meets: lines, polyline segments and face sides exactly, arcs
// and circles exactly, ellipses and splines by their outlines. Points, texts and inserts have
// no part in it.
std::vector<Vec2> intersectionPoints(const Drawing& drawing);

// One coordinate on a grid anchored at 0: ix = round(v) / round(step), truncated towards zero;
// the nearer of ix·step and ix·step + step (the upper on a tie). Nullopt when the step rounds
// to 0, which turns the grid snap off.
std::optional<double> gridSnapCoordinate(double v, double step);

// The point moved to the nearest of `points` within `tolerance` (the later one among equal
// distances); unchanged when none is that near.
Vec2 nearestSnap(Vec2 p, const std::vector<Vec2>& points, double tolerance);

}  // namespace tarvelo
