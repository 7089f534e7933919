#pragma once

#include <optional>
#include <vector>

#include "drafting/entity_outline.hpp"

namespace tarvelo {

// A position in the drawing area, pixels from its top left corner.
struct ScreenPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// The mapping of drawing units to the drawing area: y grows upwards in the drawing and
// downwards on screen, and one unit is as many pixels in x as in y. The visible window asked
// for is kept, so that a resize shows the same part of the drawing.
class DrawingView {
 public:
  DrawingView();
  // The area's size in pixels; the visible window is kept and the scale follows.
  void setAreaSize(int width, int height);
  int areaWidth() const { return areaWidth_; }
  int areaHeight() const { return areaHeight_; }

  // Corners in any order. A window of zero width or height changes nothing (false). The
  // scale is the largest that shows the whole window, centred: the area's extra width or
  // height shows as much more on each side.
  bool setView(DrawingWindow window);
  // What the area shows, in drawing units (wider or taller than the window asked for).
  DrawingWindow visible() const;
  double pixelsPerUnit() const { return pixelsPerUnit_; }

  ScreenPoint toScreen(Vec2 p) const;
  Vec2 toDrawing(ScreenPoint p) const;

 private:
  void updateScale();

  int areaWidth_ = 1;
  int areaHeight_ = 1;
  DrawingWindow window_;
  double pixelsPerUnit_ = 1;
  Vec2 topLeft_;  // the drawing point at the area's top left corner
};

// A chain of drawing points as the area shows them.
std::vector<ScreenPoint> onScreen(const DrawingView& view, const std::vector<Vec2>& chain);

// "Zoom Global": the view frames the extents of drawing 0 (and `extra` points, the tool drawn
// over it). False, and the view unchanged, for an empty drawing.
bool zoomCentre(DrawingView& view, const DrawingSet& set, const std::vector<Vec2>& extra = {});
// "Zoom +" (level 2) and "Zoom -" (level -1.5): the visible window around its centre,
// `level` times narrower, or |level| times wider for a negative level.
void zoomPic(DrawingView& view, double level);
// The wheel: `factor` times narrower (below 1: wider), the drawing point under `anchor`
// staying under it.
void zoomAt(DrawingView& view, ScreenPoint anchor, double factor);
// The drawing follows the mouse: moved by `pixels` on screen.
void panBy(DrawingView& view, ScreenPoint pixels);

// The grid dots (i·gx, j·gy) that lie in the visible area; none when either step is below 2
// pixels or not positive.
std::vector<Vec2> gridPoints(const DrawingView& view, double gx, double gy);

}  // namespace tarvelo
