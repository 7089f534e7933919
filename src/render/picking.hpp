#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/point3.hpp"

namespace tarvelo {

struct ViewModel;
class Scene;

// One selection pass of the paint through a 1 x 1 pixel region at window pixel (x, y), y
// counted downwards as the mouse gives it: the first name of the nearest hit record with a
// name (minimum depths compared as unsigned numbers, the earlier record kept on a tie), or 0
// when nothing was hit. Needs the scene's context current.
uint32_t selectNearestName(Scene& scene, const ViewModel& model, double x, double y);

// The pick of a left click: which triangle of the stock (or facet of the part) lies under the
// cursor. The point under the cursor in the last frame gives the stock column, and only the
// triangles of that square and its eight neighbours are named in one selection pass; where that
// finds nothing (the background, a side wall) two passes find it, the columns of the stock
// first, then the triangles of the hit columns. Either gives the name a one-pass selection of
// every triangle would give, at a fraction of its cost. A name below 100 is taken as one less.
// The picked element is set and the current stock list rebuilt, which finds the picked line
// and marks it red. Returns the element.
int32_t PickElement(Scene& scene, const ViewModel& model, double x, double y);
// The element PickElement picks, found and nothing else changed.
int32_t FindPickedElement(Scene& scene, const ViewModel& model, double x, double y);

// The point of the last frame under window pixel (x, y): the depth there unprojected with the
// matrices the last paint captured. `onSomething`, when given, tells whether the pixel shows
// something rather than the background (the far plane, or a point 10 000 mm or more away).
// Needs the scene's context current.
Point3 UnprojectCursor(const Scene& scene, double x, double y, bool* onSomething = nullptr);

// A point 10 000 mm or more away came from the background: it moves neither the rotation
// centre nor the marker.
bool isOnSomething(const Point3& point);

}  // namespace tarvelo
