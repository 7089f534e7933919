/*
 * Draws a drawing set and a tool overlay through a DrawingPainter. redrawDrawing walks every
 * placed entity, draws those passing the layer filter, then the tool overlay, the centre point,
 * the selection again in the selection colour, and the grid. Drawing a text writes its measured
 * width back into the main drawing, so a redraw changes the drawing. The tool overlay comes from a
 * tool record's half profile, mirrored about the axis and shifted by the holder's offset, and is
 * drawn with polyline 0 mirrored as the holder's other half.
 */
#include "drafting/drawing_display.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/holder_record.hpp"
#include "tools/tool_profile.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
// Pieces of the ball and corner-radius curves of the tool silhouette.
constexpr int kCurvePieces = 24;

// 0xFFFFFFFF means no override, so the entity's own colour is used; a width of 0 or less is drawn
// as 1 pixel.
Pen penOf(const Attributes& a, uint32_t colour = 0xFFFFFFFF) {
  return {colour == 0xFFFFFFFF ? a.colour : colour, std::max<int>(1, a.width), a.style};
}

// One entity with its own attributes, or in `colour` when one is given.
void drawEntity(Drafting& drafting, const PlacedEntity& e, const DrawingView& view,
                DrawingPainter& painter, uint32_t colour = 0xFFFFFFFF) {
  const Pen pen = penOf(*e.attributes, colour);
  if (e.text != nullptr) {
    const double printed = painter.text(screenTextOf(*e.text, e.placement, view, pen.colour));
    // Only top-level texts (depth 0) of the main drawing get their width stored, converted from
    // pixels to drawing units: 120 pixels at 4 pixels per unit store 30.
    if (e.depth == 0 && static_cast<size_t>(e.index) < drafting.main().texts.size())
      drafting.main().texts[static_cast<size_t>(e.index)].drawnWidth =
          static_cast<float>(printed / view.pixelsPerUnit());
    return;
  }
  for (const auto& chain : e.chains) {
    if (e.kind == EntityKind::Point) {
      painter.dots(onScreen(view, chain), pen);
    } else if (chain.size() >= 2) {
      painter.polyline(onScreen(view, chain), pen);
    }
  }
}

// The holder's other half: polyline 0 mirrored about the axis.
std::vector<Vec2> mirroredHolder(const Drafting& drafting) {
  std::vector<Vec2> mirror;
  const auto& polylines = drafting.main().polylines;
  if (polylines.empty() || polylines[0].vertices.size() < 2) return mirror;
  for (const PointEntity& v : polylines[0].vertices)
    mirror.push_back({-v.x, v.y});
  return mirror;
}

void drawOverlay(const Drafting& drafting, const ToolOverlay& overlay, const DrawingView& view,
                 DrawingPainter& painter) {
  painter.polyline(onScreen(view, overlay.axis), {kOverlayAxisColour, 1, kStyleDashDot});
  const auto mirror = mirroredHolder(drafting);
  if (!mirror.empty())
    painter.polyline(onScreen(view, mirror),
                     {drafting.main().polylines[0].attributes.colour, 1, kStyleDash});
  if (overlay.silhouette.size() >= 2)
    painter.polyline(onScreen(view, overlay.silhouette), {kOverlayToolColour, 2, kStyleSolid});
  if (overlay.flutes.size() >= 2)
    painter.polyline(onScreen(view, overlay.flutes), {kOverlayToolColour, 1, kStyleDash});
}

}  // namespace

ScreenText screenTextOf(const TextEntity& t, const Placement& placement, const DrawingView& view,
                        uint32_t colour) {
  const double rotation = t.rotation + placement.rotation;
  const double height = t.height * placement.heightScale;
  const Vec2 base = placement.apply({t.position.x, t.position.y});
  // Moves the baseline point up by the height along the text's rotated up direction: at rotation 0
  // the top is height above the base, at 90 it is height to the left.
  const Vec2 top{base.x - std::sin(rotation * kDegToRad) * height,
                 base.y + std::cos(rotation * kDegToRad) * height};
  ScreenText s;
  s.topLeft = view.toScreen(top);
  s.height = std::max(1.0, height * view.pixelsPerUnit());
  s.rotation = rotation;
  s.font = t.attributes.font.empty() ? "Arial Black" : t.attributes.font;
  s.text = t.text;
  s.colour = colour;
  return s;
}

std::vector<Vec2> toolHalfProfile(const ToolRecord& tool) {
  const ToolProfile profile =
      makeToolProfile({tool.Type, tool.Diametre, tool.RayonCoin, tool.DiametreBou, tool.LgCone});
  if (!profile.valid()) return {};
  const double r = profile.outerRadius;
  std::vector<Vec2> half;
  switch (profile.type) {
    case kToolBall:
    case kToolTorus: {
      // The flat bottom of a torus, then the quarter circle up to the reference height.
      const double flat = profile.type == kToolTorus ? profile.flatRadius : 0;
      // A torus starts at the axis so its flat bottom is a segment from 0 to flatRadius; a ball's
      // first curve point, at d = 0, is already on the axis.
      if (flat > 0) half.push_back({0, profile.heightAt(0)});
      for (int i = 0; i <= kCurvePieces; ++i) {
        // Steps evenly from flat to r: with flat 2, r 5 and 24 pieces, point 12 is at 3.5.
        const double d = flat + (r - flat) * i / kCurvePieces;
        half.push_back({d, profile.heightAt(d)});
      }
      break;
    }
    case kToolCone:
    case kToolDrill:
      half.push_back({0, 0});
      if (profile.tipRadius > 0) half.push_back({profile.tipRadius, 0});
      half.push_back({r, profile.heightAt(r)});
      break;
    default:
      half.push_back({0, 0});
      half.push_back({r, 0});
      break;
  }
  // The cutting length from the reference point, or from the top of the cone, then the shank
  // to the tool's length, as the 3-D view draws them.
  const double base =
      (profile.type == kToolCone || profile.type == kToolDrill) ? profile.coneLength : 0.0;
  const double body = tool.DiametreCorp / 2;
  half.push_back({r, base + tool.LG_Coupe});
  half.push_back({body, base + tool.LG_Coupe});
  half.push_back({body, base + tool.LG});
  half.push_back({0, base + tool.LG});
  return half;
}

ToolOverlay makeToolOverlay(const ToolRecord& tool, const HolderRecord& holder) {
  ToolOverlay overlay;
  const std::vector<Vec2> half = toolHalfProfile(tool);
  if (half.empty()) return overlay;
  // The holder's base is Dec_Z above the tool's reference point, at height 0 of the drawing.
  const double reference = -holder.Dec_Z;
  // The left side is the half profile reversed and mirrored, so it runs from the top of the axis
  // down to the tip; the right side then climbs back, giving one unbroken outline.
  for (auto it = half.rbegin(); it != half.rend(); ++it)
    overlay.silhouette.push_back({-it->x, reference + it->y});
  for (Vec2 p : half)
    overlay.silhouette.push_back({p.x, reference + p.y});
  // The profile ends with the top of the cutting length, the shank's two corners and the axis.
  if (half.size() >= 4) {
    // The fourth point from the end is the outer radius at the top of the cutting length, where
    // the flutes line crosses the tool.
    const Vec2 fluteEnd = half[half.size() - 4];
    overlay.flutes = {{-fluteEnd.x, reference + fluteEnd.y}, {fluteEnd.x, reference + fluteEnd.y}};
  }
  // Starting both at 0 keeps height 0, the holder's base, inside the axis range even when the tool
  // lies wholly above or below it.
  double low = 0, high = 0;
  for (Vec2 p : overlay.silhouette) {
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  for (const HolderPoint& p : holder.points)
    high = std::max(high, p.y);
  // The axis overshoots both ends by a twentieth of the span, at least 1: low -60 and high 40 give
  // 5, so it runs from -65 to 45.
  const double reach = std::max(1.0, (high - low) / 20);
  overlay.axis = {{0, low - reach}, {0, high + reach}};
  // Holder points only lengthen the axis; the extent holds the silhouette and axis, and
  // overlayExtent adds the mirrored holder.
  overlay.extent = overlay.silhouette;
  overlay.extent.insert(overlay.extent.end(), overlay.axis.begin(), overlay.axis.end());
  return overlay;
}

std::vector<Vec2> overlayExtent(const Drafting& drafting, const ToolOverlay& overlay) {
  std::vector<Vec2> points = overlay.extent;
  if (points.empty()) return points;
  const auto mirror = mirroredHolder(drafting);
  points.insert(points.end(), mirror.begin(), mirror.end());
  return points;
}

void redrawDrawing(Drafting& drafting, const DrawingView& view, DrawingPainter& painter,
                   const DisplayOptions& options) {
  painter.clear();
  const std::string filter = drafting.layerFilter;
  std::vector<PlacedEntity> selected;
  walkEntities(drafting.drawings, drafting.main(), [&](const PlacedEntity& e) {
    // An empty filter shows everything; a part of an insert also shows when the top-level entity
    // it belongs to is on the filter layer.
    if (filter.empty() || e.attributes->layer == filter ||
        (e.depth > 0 && drafting.main().attributesOf(e.topKind, e.index)->layer == filter))
      drawEntity(drafting, e, view, painter);
    // Selection is by top-level kind and index, so every part of a selected insert is collected,
    // whether or not the filter hid it.
    if (drafting.selection.contains(e.topKind, e.index)) selected.push_back(e);
  });
  if (options.overlay != nullptr) drawOverlay(drafting, *options.overlay, view, painter);
  painter.dots({view.toScreen({drafting.centrePoint.x, drafting.centrePoint.y})},
               {kCentrePointColour, kCentrePointWidth, kStyleSolid});
  // Selected entities are drawn again after the overlay and centre point so the selection colour
  // stays on top of them.
  for (const PlacedEntity& e : selected)
    drawEntity(drafting, e, view, painter, kSelectionColour);
  if (options.grid) {
    const auto grid = gridPoints(view, options.gridX, options.gridY);
    if (!grid.empty()) painter.dots(onScreen(view, grid), {kGridColour, 1, kStyleSolid});
  }
}

}  // namespace tarvelo
