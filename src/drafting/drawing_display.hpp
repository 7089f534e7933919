#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drafting/drafting.hpp"
#include "drafting/drawing_view.hpp"

namespace tarvelo {

struct ToolRecord;
struct HolderRecord;

// Colours of the display (colour numbers, red lowest).
inline constexpr uint32_t kSelectionColour = 0x7F7F7F;
inline constexpr uint32_t kCentrePointColour = 0xFF00;
inline constexpr int16_t kCentrePointWidth = 5;
inline constexpr uint32_t kGridColour = 0x000000;
inline constexpr uint32_t kOverlayToolColour = 0x0059B3;  // the 3-D view's tool colour
inline constexpr uint32_t kOverlayAxisColour = 0x808080;

struct Pen {
  uint32_t colour = 0;
  int width = 1;  // pixels, at least 1
  int16_t style = kStyleSolid;
  friend bool operator==(const Pen&, const Pen&) = default;
};

struct ScreenText {
  ScreenPoint topLeft;  // the text turns about this corner
  double height = 1;    // pixels, at least 1
  double rotation = 0;  // degrees, counter-clockwise on screen
  std::string font;
  std::string text;
  uint32_t colour = 0;
};

// What the display asks of the surface it draws on (a widget, or a recorder in the tests).
class DrawingPainter {
 public:
  virtual ~DrawingPainter() = default;
  DrawingPainter() = default;
  DrawingPainter(const DrawingPainter&) = delete;
  DrawingPainter& operator=(const DrawingPainter&) = delete;

  // White.
  virtual void clear() = 0;
  virtual void polyline(const std::vector<ScreenPoint>& points, const Pen& pen) = 0;
  // One round dot of the pen's width at each point.
  virtual void dots(const std::vector<ScreenPoint>& points, const Pen& pen) = 0;
  // Average character width three quarters of the height; returns the printed width, pixels.
  virtual double text(const ScreenText& text) = 0;
};

// A text entity as the painter prints it: its upper left corner (the position is the lower
// left), its height in pixels, its font ("Arial Black" when it names none).
ScreenText screenTextOf(const TextEntity& text, const Placement& placement, const DrawingView& view,
                        uint32_t colour);

// The tool drawn to scale over the holder: its silhouette (both sides of the axis), the axis,
// with the reference point Dec_Z below the holder's base. Drawing units.
struct ToolOverlay {
  std::vector<Vec2> silhouette;
  std::vector<Vec2> axis;
  // A line across the tool where its cutting length ends: the outline does not show it when
  // the shank has the tool's diameter.
  std::vector<Vec2> flutes;
  // Every point the overlay covers, for the zoom to extents.
  std::vector<Vec2> extent;
};
// Empty for an empty slot.
ToolOverlay makeToolOverlay(const ToolRecord& tool, const HolderRecord& holder);
// The half profile of the tool above its reference point (x the radius, y the height), from
// the axis at the bottom round the outside to the axis at the top.
std::vector<Vec2> toolHalfProfile(const ToolRecord& tool);

// What the overlay covers over this drawing (the tool and the holder's other half), for the
// zoom to extents.
std::vector<Vec2> overlayExtent(const Drafting& drafting, const ToolOverlay& overlay);

struct DisplayOptions {
  bool grid = true;  // "Grille"
  double gridX = 1;
  double gridY = 1;
  const ToolOverlay* overlay = nullptr;
};

// The full redraw: clear; entities of drawing 0 in their own colour, width and style, kinds in
// display order, only those of the filtered layer when there is a filter; the tool overlay
// with the holder's other half; the centre point; the selected entities again in grey (even
// those the filter hides); the grid. Each text's printed width is stored into it.
void redrawDrawing(Drafting& drafting, const DrawingView& view, DrawingPainter& painter,
                   const DisplayOptions& options);

}  // namespace tarvelo
