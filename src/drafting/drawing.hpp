#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo {

// Line styles of the attribute record.
inline constexpr int16_t kStyleSolid = 0;
inline constexpr int16_t kStyleDash = 1;
inline constexpr int16_t kStyleDot = 2;
inline constexpr int16_t kStyleDashDot = 3;
inline constexpr int16_t kStyleDashDotDot = 4;

// Tags of the attribute record.
inline constexpr int16_t kTagPlain = 0;
inline constexpr int16_t kTagHolder = 1;
inline constexpr int16_t kTagDimension = 2;

// What every entity and every layer carries. Colours are colour numbers (red lowest).
struct Attributes {
  int16_t tag = kTagPlain;
  std::string layer;
  uint32_t colour = 0;
  int16_t width = 0;  // pixels; 0 draws as 1
  int16_t style = kStyleSolid;
  std::string font;
  // Layer state read from DXF: kept for the files, the display ignores them.
  int16_t frozen = 0;
  int16_t locked = 0;
  int16_t off = 0;
  friend bool operator==(const Attributes&, const Attributes&) = default;
};

// Attributes of what is drawn in the window itself: layer "0", blue, width 1, "Arial".
Attributes newEntityAttributes();

// Coordinates are single precision, as the drawing files hold them.
struct PointEntity {
  float x = 0;
  float y = 0;
  float z = 0;
  Attributes attributes;
};

struct LineEntity {
  PointEntity start;
  PointEntity end;
  Attributes attributes;
};

// Angles in degrees, counter-clockwise from +x; a full circle runs from 0 to 360.
struct ArcEntity {
  PointEntity centre;
  float radius = 0;
  float startAngle = 0;
  float endAngle = 360;
  Attributes attributes;
};

struct EllipseEntity {
  PointEntity focus1;
  PointEntity focus2;
  PointEntity minorAxisEnd;
  float startParameter = 0;  // degrees
  float endParameter = 360;
  int16_t segmentCount = 32;
  Attributes attributes;
};

// The defining points are the fit points when there are any, otherwise the control points.
struct SplineEntity {
  int16_t degree = 0;
  int16_t flags = 0;
  int16_t knotCount = 0;
  std::vector<int16_t> knots;
  int16_t controlPointCount = 0;
  int16_t fitPointCount = 0;
  std::vector<PointEntity> points;
  Attributes attributes;
};

struct PolylineEntity {
  std::vector<PointEntity> vertices;
  Attributes attributes;
};

struct TextEntity {
  PointEntity position;  // lower left corner
  float height = 0;
  float rotation = 0;  // degrees
  std::string text;
  float drawnWidth = 1;  // measured each time the text is drawn
  Attributes attributes;
};

// A reference to a block (DXF dimensions are inserts of their block too). Scales of 0 mean 1.
struct InsertEntity {
  std::string blockName;
  float xScale = 1;
  float yScale = 1;
  float rotation = 0;  // degrees
  PointEntity point;
  Attributes attributes;
};

struct FaceEntity {
  std::array<PointEntity, 3> corners;
  Attributes attributes;
};

// The kinds in the order the display draws them.
enum class EntityKind { Point, Line, Arc, Ellipse, Spline, PolyLine, Text, Face, Insert };
inline constexpr std::array<EntityKind, 9> kAllKinds = {
    EntityKind::Point,   EntityKind::Line,   EntityKind::Arc,
    EntityKind::Ellipse, EntityKind::Spline, EntityKind::PolyLine,
    EntityKind::Text,    EntityKind::Face,   EntityKind::Insert};

// "Point", "Line", "Arc", "Ellipse", "Spline", "PolyLine", "Text", "Insert", "Face": the names of
// the selection entries and the drawing files.
std::string_view kindName(EntityKind kind);
std::optional<EntityKind> kindFromName(std::string_view name);

// One drawing: the main drawing "0" or a block.
struct Drawing {
  std::string name = "0";
  std::vector<PointEntity> points;
  std::vector<LineEntity> lines;
  std::vector<ArcEntity> arcs;
  std::vector<EllipseEntity> ellipses;
  std::vector<SplineEntity> splines;
  std::vector<PolylineEntity> polylines;
  std::vector<TextEntity> texts;
  std::vector<InsertEntity> inserts;
  std::vector<FaceEntity> faces;

  size_t count(EntityKind kind) const;
  bool empty() const;
  // Nullptr for an index outside the list.
  const Attributes* attributesOf(EntityKind kind, int index) const;
  // Removes one entity; the later ones of its list move down. False, and nothing changed, for
  // an index outside the list (-1 included).
  bool remove(EntityKind kind, int index);
  // Same by kind name; an unknown name does nothing.
  bool remove(std::string_view kind, int index);
};

// The main drawing (index 0) and the blocks its inserts name.
struct DrawingSet {
  std::vector<Drawing> drawings{Drawing{}};

  Drawing& main() { return drawings.front(); }
  const Drawing& main() const { return drawings.front(); }
  // The block of that name (never the main drawing); nullptr when there is none.
  const Drawing* block(std::string_view name) const;
  // One empty drawing named "0".
  void clear() { drawings.assign(1, Drawing{}); }
};

}  // namespace tarvelo
