#pragma once

#include <functional>
#include <vector>

#include "drafting/drawing.hpp"

namespace tarvelo {

struct Vec2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

// Where an insert puts its block: scales, then a rotation about the origin, then the move to
// the insertion point. Composed for inserts inside blocks.
struct Placement {
  double xx = 1, xy = 0, yx = 0, yy = 1;  // linear part, columns x and y
  double dx = 0, dy = 0;
  double rotation = 0;  // degrees, for texts
  double heightScale = 1;

  Vec2 apply(Vec2 p) const { return {xx * p.x + yx * p.y + dx, xy * p.x + yy * p.y + dy}; }
  Placement then(const Placement& outer) const;
  static Placement of(const InsertEntity& insert);
};

// The outline of the curves as chains of points in drawing units.
// Arc: start and end brought into 0..360; when the start exceeds the end the arc runs through
// 0 degrees. Chords of at most 2 degrees.
std::vector<Vec2> arcOutline(const ArcEntity& arc);
// Ellipse: `segmentCount` pieces from the start to the end parameter.
std::vector<Vec2> ellipseOutline(const EllipseEntity& ellipse);
// Spline: the fit points' natural cubic spline or the control points' Bezier curve; one point
// for fewer than three points.
std::vector<Vec2> splineOutline(const SplineEntity& spline);
// Text: its rectangle (position, drawn width, height, rotation), closed.
std::vector<Vec2> textOutline(const TextEntity& text);

// One entity as the walk sees it: placed chains (a single point for a point entity), the
// entity's attributes and, for texts, the record and its placement.
struct PlacedEntity {
  EntityKind kind = EntityKind::Point;  // the entity's own kind
  // The entity of the walked drawing it belongs to: itself, or the insert that holds it.
  EntityKind topKind = EntityKind::Point;
  int index = 0;
  const Attributes* attributes = nullptr;
  std::vector<std::vector<Vec2>> chains;
  const TextEntity* text = nullptr;
  Placement placement;
  int depth = 0;  // 0 for the walked drawing's own entities
};

// Every entity of `drawing`, kinds in display order, each insert as itself (no chains) and
// then expanded into its block's entities (a block that inserts itself stops a few levels
// down).
void walkEntities(const DrawingSet& set, const Drawing& drawing,
                  const std::function<void(const PlacedEntity&)>& visit);

// The window of drawing 0 as zoom to extents frames it: every defining and outline point, then
// a margin of a twentieth on each side. Nullopt for an empty drawing.
struct DrawingWindow {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width() const { return x2 - x1; }
  double height() const { return y2 - y1; }
  friend bool operator==(const DrawingWindow&, const DrawingWindow&) = default;
};
std::optional<DrawingWindow> drawingExtents(const DrawingSet& set);

// Box test: any part of the chains inside the box or crossing it, borders included.
bool chainsTouchBox(const std::vector<std::vector<Vec2>>& chains, const DrawingWindow& box);

}  // namespace tarvelo
