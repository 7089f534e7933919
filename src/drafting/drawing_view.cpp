/*
 * Maps drawing coordinates to pixels and back for a drawing area of a given size, and provides the
 * zoom, pan and grid helpers built on that mapping. DrawingView keeps the window it was last given
 * together with the area size. updateScale derives pixelsPerUnit_ and topLeft_ from those two, and
 * toScreen, toDrawing and visible read only the derived values. The free zoom and pan functions
 * each start from visible(), compute a new window and hand it to setView, which recentres and
 * rescales.
 */
#include "drafting/drawing_view.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvelo {

namespace {

// Each grid step must span at least this many pixels on screen; otherwise gridPoints returns no
// dots.
constexpr double kMinGridPixels = 2.0;

}  // namespace

DrawingView::DrawingView() : window_{0, 0, 100, 100} {
  updateScale();
}

void DrawingView::setAreaSize(int width, int height) {
  // Holding both sizes at 1 or more keeps the scale positive, so the divisions in updateScale,
  // visible and toDrawing never divide by zero.
  areaWidth_ = std::max(1, width);
  areaHeight_ = std::max(1, height);
  updateScale();
}

bool DrawingView::setView(DrawingWindow w) {
  if (w.x1 > w.x2) std::swap(w.x1, w.x2);
  if (w.y1 > w.y2) std::swap(w.y1, w.y2);
  // The comparisons are negated so that a NaN width or height also fails, since NaN > 0 is false.
  if (!(w.width() > 0) || !(w.height() > 0) || !std::isfinite(w.width()) ||
      !std::isfinite(w.height()))
    return false;
  window_ = w;
  updateScale();
  return true;
}

void DrawingView::updateScale() {
  // The window's aspect against the area's: the side that fills the area sets the scale.
  const double byWidth = areaWidth_ / window_.width();
  const double byHeight = areaHeight_ / window_.height();
  // For example, an area of 200×100 pixels and a 10×10 window give byWidth 20 and byHeight 10, so
  // the scale is 10. spareX is then 200/10 − 10 = 10, which shows 5 more units on each side, and
  // spareY is 0.
  pixelsPerUnit_ = std::min(byWidth, byHeight);
  const double spareX = areaWidth_ / pixelsPerUnit_ - window_.width();
  const double spareY = areaHeight_ / pixelsPerUnit_ - window_.height();
  // The top edge is y2 because screen y grows downwards, while drawing y grows upwards.
  topLeft_ = {window_.x1 - spareX / 2, window_.y2 + spareY / 2};
}

DrawingWindow DrawingView::visible() const {
  return {topLeft_.x, topLeft_.y - areaHeight_ / pixelsPerUnit_,
          topLeft_.x + areaWidth_ / pixelsPerUnit_, topLeft_.y};
}

ScreenPoint DrawingView::toScreen(Vec2 p) const {
  // toScreen and toDrawing invert each other exactly, apart from rounding.
  return {(p.x - topLeft_.x) * pixelsPerUnit_, (topLeft_.y - p.y) * pixelsPerUnit_};
}

Vec2 DrawingView::toDrawing(ScreenPoint p) const {
  return {topLeft_.x + p.x / pixelsPerUnit_, topLeft_.y - p.y / pixelsPerUnit_};
}

std::vector<ScreenPoint> onScreen(const DrawingView& view, const std::vector<Vec2>& chain) {
  std::vector<ScreenPoint> out;
  out.reserve(chain.size());
  for (Vec2 p : chain)
    out.push_back(view.toScreen(p));
  return out;
}

bool zoomCentre(DrawingView& view, const DrawingSet& set, const std::vector<Vec2>& extra) {
  // The set is copied only when there are extra points, so the usual call measures the drawing in
  // place.
  DrawingSet withExtra;
  const DrawingSet* measured = &set;
  if (!extra.empty()) {
    // The extra points count as points of drawing 0 before the margin is added.
    withExtra = set;
    for (Vec2 p : extra)
      withExtra.main().points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), 0, {}});
    measured = &withExtra;
  }
  const auto extents = drawingExtents(*measured);
  // Extents of zero width or height, such as a single point or one horizontal line, make setView
  // return false, and the view is then left as it was.
  return extents && view.setView(*extents);
}

void zoomPic(DrawingView& view, double level) {
  if (level == 0) return;
  const DrawingWindow v = view.visible();
  // Level 2 gives factor 0.5, which halves the width and height. Level −1.5 gives factor 1.5.
  const double factor = level > 0 ? 1.0 / level : -level;
  const double cx = (v.x1 + v.x2) / 2, cy = (v.y1 + v.y2) / 2;
  const double hw = v.width() * factor / 2, hh = v.height() * factor / 2;
  view.setView({cx - hw, cy - hh, cx + hw, cy + hh});
}

void zoomAt(DrawingView& view, ScreenPoint anchor, double factor) {
  if (!(factor > 0)) return;
  const DrawingWindow v = view.visible();
  const Vec2 a = view.toDrawing(anchor);
  // Each distance from the anchor to an edge shrinks by the same factor, so the anchor keeps its
  // fraction of the width. For example, with x1 0, x2 10, anchor 3 and factor 2, the new window
  // runs from 1.5 to 6.5, and 3 is still 30% across.
  view.setView({a.x - (a.x - v.x1) / factor, a.y - (a.y - v.y1) / factor,
                a.x + (v.x2 - a.x) / factor, a.y + (v.y2 - a.y) / factor});
}

void panBy(DrawingView& view, ScreenPoint pixels) {
  const DrawingWindow v = view.visible();
  const double dx = pixels.x / view.pixelsPerUnit(), dy = pixels.y / view.pixelsPerUnit();
  // Screen y points down, so a downward drag (positive pixels.y) raises the window. The drawing
  // then appears to move down with the mouse.
  view.setView({v.x1 - dx, v.y1 + dy, v.x2 - dx, v.y2 + dy});
}

std::vector<Vec2> gridPoints(const DrawingView& view, double gx, double gy) {
  const double ppu = view.pixelsPerUnit();
  // The negated test also turns away steps that are zero, negative or NaN.
  if (!(gx * ppu >= kMinGridPixels) || !(gy * ppu >= kMinGridPixels)) return {};
  const DrawingWindow v = view.visible();
  std::vector<Vec2> out;
  // ceil and floor keep only the multiples of the step that lie inside the window. For example,
  // with gx 5, x1 −7 and x2 12, i runs from −1 to 2, giving dots at −5, 0, 5 and 10.
  const auto i0 = static_cast<long long>(std::ceil(v.x1 / gx));
  const auto i1 = static_cast<long long>(std::floor(v.x2 / gx));
  const auto j0 = static_cast<long long>(std::ceil(v.y1 / gy));
  const auto j1 = static_cast<long long>(std::floor(v.y2 / gy));
  // Rows are produced from the bottom up, and each row from left to right.
  for (long long j = j0; j <= j1; ++j)
    for (long long i = i0; i <= i1; ++i)
      out.push_back({static_cast<double>(i) * gx, static_cast<double>(j) * gy});
  return out;
}

}  // namespace tarvelo
