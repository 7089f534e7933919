/*
 * Tests the drawing display: how a view maps drawing units to pixels and back, how the zoom, pan
 * and extents functions move that view, where grid dots fall, how arcs, ellipses and splines
 * become point lists, and the tool and holder overlay geometry. Redraws go to a Recorder painter,
 * which logs each call with its points and pen instead of drawing. Tests then check the order of
 * those calls and the colour, width and position of each. Small helpers build coloured lines on a
 * layer and square views.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drafting/drawing_display.hpp"
#include "tools/holder_record.hpp"
#include "tools/tool_record.hpp"

namespace tarvelo {
namespace {

// What the display asked for, in order.
struct Recorder : DrawingPainter {
  // One logged painter call. Text calls keep only their top-left corner as a point.
  struct Call {
    std::string what;  // "clear", "polyline", "dots", "text"
    std::vector<ScreenPoint> points;
    Pen pen;
  };
  // Every call since construction or the last explicit clear of this vector, oldest first.
  std::vector<Call> calls;
  // Width in pixels that every text call reports back. Setting it lets a test predict the width
  // the display stores on a text entity.
  double textWidth = 40;

  void clear() override { calls.push_back({"clear", {}, {}}); }
  void polyline(const std::vector<ScreenPoint>& p, const Pen& pen) override {
    calls.push_back({"polyline", p, pen});
  }
  void dots(const std::vector<ScreenPoint>& p, const Pen& pen) override {
    calls.push_back({"dots", p, pen});
  }
  double text(const ScreenText& t) override {
    // A text is logged with its colour in a pen of width 1, so `colours()` can list texts
    // alongside lines and dots.
    calls.push_back({"text", {t.topLeft}, {t.colour, 1, 0}});
    return textWidth;
  }
  // Pen colours of all calls except `clear`, in call order. Redraw tests compare this list to
  // check both what was drawn and in what order.
  std::vector<uint32_t> colours() const {
    std::vector<uint32_t> c;
    for (const Call& call : calls)
      if (call.what != "clear") c.push_back(call.pen.colour);
    return c;
  }
};

// Line at z 0 with a colour and layer. The defaults give red on layer "0".
LineEntity line(float x1, float y1, float x2, float y2, uint32_t colour = 0xFF0000,
                std::string layer = "0") {
  LineEntity l;
  l.start = {x1, y1, 0, {}};
  l.end = {x2, y2, 0, {}};
  l.attributes.colour = colour;
  l.attributes.layer = std::move(layer);
  return l;
}

// View whose drawing area is `pixels` by `pixels`, with the view's default window.
DrawingView squareView(int pixels) {
  DrawingView v;
  v.setAreaSize(pixels, pixels);
  return v;
}

// The window's 20 by 20 units meet a 400 by 200 area. Height is the tighter fit, so the scale is
// 10 pixels a unit and the 40 units of width are centred on x 0.
TEST(DrawingView, APointMapsToItsPixelWithYUpwards) {
  DrawingView v;
  v.setAreaSize(400, 200);
  ASSERT_TRUE(v.setView({10, 20, -10, 0}));  // corners swapped: the window -10..10 x 0..20
  // 20 units tall in 200 pixels sets the scale: 10 pixels a unit, the window centred across.
  EXPECT_DOUBLE_EQ(v.pixelsPerUnit(), 10);
  struct Case {
    Vec2 drawing;
    ScreenPoint pixel;
  };
  // Worked case: (5, 15) lands at x = (5 - (-20)) * 10 = 250 and y = (20 - 15) * 10 = 50. Each
  // case also checks that `toDrawing` returns the point it started from.
  for (const Case& c : {Case{{-10, 20}, {100, 0}}, Case{{0, 0}, {200, 200}},
                        Case{{5, 15}, {250, 50}}, Case{{20, 0}, {400, 200}}}) {
    const ScreenPoint p = v.toScreen(c.drawing);
    EXPECT_DOUBLE_EQ(p.x, c.pixel.x);
    EXPECT_DOUBLE_EQ(p.y, c.pixel.y);
    const Vec2 back = v.toDrawing(c.pixel);
    EXPECT_NEAR(back.x, c.drawing.x, 1e-12);
    EXPECT_NEAR(back.y, c.drawing.y, 1e-12);
  }
  // The visible window is wider than the one asked for: 400 pixels at 10 a unit is 40 units, from
  // -20 to 20.
  EXPECT_EQ(v.visible(), (DrawingWindow{-20, 0, 20, 20}));
  // A window of no width or height changes nothing.
  EXPECT_FALSE(v.setView({0, 0, 0, 50}));
  EXPECT_FALSE(v.setView({0, 5, 50, 5}));
  EXPECT_DOUBLE_EQ(v.pixelsPerUnit(), 10);
  // A resize keeps the window asked for.
  v.setAreaSize(100, 400);
  EXPECT_DOUBLE_EQ(v.pixelsPerUnit(), 5);
  EXPECT_DOUBLE_EQ(v.visible().x1, -10);
  EXPECT_DOUBLE_EQ(v.visible().y2, 20 + 30);
}

// Extents of the line (0, 0)-(100, 50): x1 moves out by 100/20 = 5, then x2 by a twentieth of the
// widened 105, so x runs from -5 to 105.25. Likewise y runs from -2.5 to 52.625, a height of
// 55.125. The square area then shows 110.25 units both ways.
TEST(DrawingView, ZoomToExtentsAddsATwentiethEachSide) {
  DrawingSet set;
  set.main().lines = {line(0, 0, 100, 50)};
  DrawingView v = squareView(500);
  ASSERT_TRUE(zoomCentre(v, set));
  const DrawingWindow w = v.visible();
  EXPECT_DOUBLE_EQ(w.x1, -5);
  EXPECT_DOUBLE_EQ(w.width(), 110.25);
  EXPECT_DOUBLE_EQ(w.height(), 110.25);
  // The 55.125 high window centred in the 110.25 high area.
  EXPECT_DOUBLE_EQ(w.y2, 52.625 + (110.25 - 55.125) / 2);
  EXPECT_DOUBLE_EQ(v.pixelsPerUnit(), 500 / 110.25);
}

// Polylines without vertices give no extents, so `zoomCentre` returns false and the window set
// before stays as it was.
TEST(DrawingView, ZoomToExtentsOfAnEmptyDrawingLeavesTheView) {
  DrawingSet set;
  set.main().polylines.resize(2);  // the empty slots of a holder without points
  DrawingView v = squareView(300);
  v.setView({1, 2, 31, 32});
  EXPECT_FALSE(zoomCentre(v, set));
  EXPECT_EQ(v.visible(), (DrawingWindow{1, 2, 31, 32}));
}

// The circle spans -10..10 on both axes and the inserted point lands at (0, 80), so the raw
// extents are y -10..80. The y margins are 90/20 below and then 94.5/20 above, and the 20-unit
// width gives x1 = -11.
TEST(DrawingView, ExtentsReachIntoBlocksAndCurves) {
  DrawingSet set;
  ArcEntity circle;
  circle.centre = {0, 0, 0, {}};
  circle.radius = 10;
  set.main().arcs = {circle};
  Drawing block;
  block.name = "B";
  block.points = {{1, 0, 0, {}}};
  set.drawings.push_back(block);
  InsertEntity insert;
  insert.blockName = "B";
  insert.point = {0, 30, 0, {}};
  insert.xScale = 50;
  insert.rotation = 90;  // the block's point goes to (0, 50) from the insert
  set.main().inserts = {insert};
  const auto e = drawingExtents(set);
  ASSERT_TRUE(e);
  EXPECT_NEAR(e->x1, -10 - 1, 1e-9);
  EXPECT_NEAR(e->y1, -10 - 90.0 / 20, 1e-6);
  EXPECT_NEAR(e->y2, 80 + (80 + 14.5) / 20, 1e-6);
}

// 200 pixels showing 0..100 is 2 pixels a unit. A positive factor shrinks the window about its
// centre; a negative one grows it by that factor, so 50 units become 75, from 12.5 to 87.5.
TEST(DrawingView, ZoomInOutAndWheelKeepTheirCentreOrAnchor) {
  DrawingView v = squareView(200);
  v.setView({0, 0, 100, 100});
  zoomPic(v, 2);
  EXPECT_EQ(v.visible(), (DrawingWindow{25, 25, 75, 75}));
  zoomPic(v, -1.5);
  EXPECT_NEAR(v.visible().width(), 75, 1e-9);
  EXPECT_NEAR(v.visible().x1, 12.5, 1e-9);
  const ScreenPoint anchor{40, 160};
  const Vec2 under = v.toDrawing(anchor);
  // A zoom at a pixel keeps the drawing point under that pixel fixed while the window shrinks by
  // the factor.
  zoomAt(v, anchor, 3);
  EXPECT_NEAR(v.visible().width(), 25, 1e-9);
  EXPECT_NEAR(v.toDrawing(anchor).x, under.x, 1e-9);
  EXPECT_NEAR(v.toDrawing(anchor).y, under.y, 1e-9);
  // Dragging 20 pixels right and 10 down moves the drawing with the mouse.
  const ScreenPoint before = v.toScreen({50, 50});
  panBy(v, {20, 10});
  EXPECT_NEAR(v.toScreen({50, 50}).x, before.x + 20, 1e-9);
  EXPECT_NEAR(v.toScreen({50, 50}).y, before.y + 10, 1e-9);
}

// 100 pixels showing 20 units is 5 pixels a unit, so a step of 5 units is 25 pixels apart.
TEST(Grid, DotsAtWholeStepsFromTheOriginOrNoneBelowTwoPixels) {
  DrawingView v = squareView(100);
  v.setView({-3, -3, 17, 17});  // 5 pixels a unit
  const auto grid = gridPoints(v, 5, 10);
  // x in -0, 5, 10, 15; y in 0, 10.
  ASSERT_EQ(grid.size(), 8u);
  EXPECT_EQ(grid.front(), (Vec2{0, 0}));
  EXPECT_EQ(grid.back(), (Vec2{15, 10}));
  // A step of 0.4 is exactly 2 pixels. Multiples of 0.4 from -2.8 to 16.8 give 50 columns, and
  // whole units from -3 to 17 give 21 rows.
  EXPECT_EQ(gridPoints(v, 0.4, 1).size(), 50u * 21u);  // 2 pixels: drawn
  // 0.39 is 1.95 pixels, below the two-pixel floor. The next line shows that a step of 0 also
  // yields no dots.
  EXPECT_TRUE(gridPoints(v, 0.39, 1).empty());
  EXPECT_TRUE(gridPoints(v, 1, 0).empty());
  DrawingView wide = squareView(600);
  wide.setView({0, 0, 110, 110});
  // At about 5.45 pixels a unit a step of 0.01 is far below two pixels, so no dots are produced.
  EXPECT_TRUE(gridPoints(wide, 0.01, 0.01).empty());
}

// The arc runs counter-clockwise from 350 through 0 to 10 rather than the long way round, so every
// sample stays near x 10. One sample falls exactly on angle 0.
TEST(EntityOutline, AnArcFromThreeHundredFiftyToTenRunsThroughZero) {
  ArcEntity arc;
  arc.radius = 10;
  arc.startAngle = 350;
  arc.endAngle = 10;
  const auto pts = arcOutline(arc);
  ASSERT_GE(pts.size(), 3u);
  EXPECT_NEAR(pts.front().x, 10 * std::cos(350 * M_PI / 180), 1e-6);
  EXPECT_NEAR(pts.back().y, 10 * std::sin(10 * M_PI / 180), 1e-6);
  bool throughZero = false;
  for (Vec2 p : pts) {
    EXPECT_GT(p.x, 9.8);  // never on the far side
    throughZero = throughZero || (std::abs(p.y) < 1e-9 && std::abs(p.x - 10) < 1e-9);
  }
  EXPECT_TRUE(throughZero);
  // -10 names the same start as 350, so the sampling gives the same number of points.
  arc.startAngle = -10;  // brought into 0..360 first
  EXPECT_EQ(arcOutline(arc).size(), pts.size());
}

TEST(EntityOutline, EllipseFromItsFociAndMinorAxisPoint) {
  EllipseEntity e;  // centre (0, 0), a = 10, b = 6: foci at -8 and 8
  e.focus1 = {-8, 0, 0, {}};
  e.focus2 = {8, 0, 0, {}};
  e.minorAxisEnd = {0, 6, 0, {}};
  e.startParameter = 0;
  e.endParameter = 90;
  e.segmentCount = 4;
  // Four segments from parameter 0 to 90 give five points, from (a, 0) = (10, 0) to (0, b) = (0,
  // 6).
  const auto pts = ellipseOutline(e);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_NEAR(pts.front().x, 10, 1e-5);
  EXPECT_NEAR(pts.back().x, 0, 1e-5);
  EXPECT_NEAR(pts.back().y, 6, 1e-5);
}

TEST(EntityOutline, Splines) {
  SplineEntity s;
  s.points = {{0, 0, 0, {}}, {10, 10, 0, {}}};
  // The point counts in this test pin the current sampling for each input.
  EXPECT_EQ(splineOutline(s).size(), 1u);
  s.points = {{0, 0, 0, {}}, {10, 10, 0, {}}, {20, 0, 0, {}}};
  s.fitPointCount = 3;
  auto fit = splineOutline(s);
  ASSERT_EQ(fit.size(), 20u);                // N = 19
  for (size_t i = 0; i < fit.size(); ++i) {  // symmetric about x = 10
    EXPECT_NEAR(fit[i].x + fit[fit.size() - 1 - i].x, 20, 1e-9);
    EXPECT_NEAR(fit[i].y, fit[fit.size() - 1 - i].y, 1e-9);
  }
  EXPECT_GT(fit[9].y, 9.5);  // it passes through (10, 10) between Q9 and Q10
  s.fitPointCount = 0;
  auto bezier = splineOutline(s);
  ASSERT_EQ(bezier.size(), 20u);
  double top = 0;
  for (Vec2 p : bezier)
    top = std::max(top, p.y);
  EXPECT_LT(top, 10.01);  // the control point (10, 20) is not reached
  s.points.resize(25);
  EXPECT_EQ(splineOutline(s).size(), 59u);
  s.points.resize(20);
  EXPECT_EQ(splineOutline(s).size(), 377u);
}

// Calls come after one `clear`: points before lines, then the centre point, then the selected line
// again in the selection colour, and the grid last. The first option turns the grid on: the second
// redraw passes false and has no grid call.
TEST(Redraw, EntitiesThenCentrePointThenSelectionInGreyThenGrid) {
  Drafting d;
  d.main().lines = {line(0, 0, 10, 0, 0x0000FF, "A"), line(0, 5, 10, 5, 0x00FF00, "B")};
  d.main().points = {{2, 2, 0, {}}};
  d.main().points[0].attributes.colour = 0x123456;
  d.main().points[0].attributes.layer = "A";
  d.selection.add({"Line", 1});
  DrawingView v = squareView(100);
  v.setView({-1, -1, 19, 19});
  Recorder r;
  redrawDrawing(d, v, r, {true, 5, 5, nullptr});
  ASSERT_FALSE(r.calls.empty());
  EXPECT_EQ(r.calls.front().what, "clear");
  EXPECT_EQ(r.colours(), (std::vector<uint32_t>{0x123456, 0x0000FF, 0x00FF00, kCentrePointColour,
                                                kSelectionColour, kGridColour}));
  EXPECT_EQ(r.calls[1].pen.width, 1);  // width 0 draws as 1
  EXPECT_EQ(r.calls[4].pen.width, 5);  // the centre point

  // Only layer A is drawn; the selected line of the hidden layer B still shows grey.
  d.layerFilter = "A";
  r.calls.clear();
  redrawDrawing(d, v, r, {false, 1, 1, nullptr});
  EXPECT_EQ(r.colours(),
            (std::vector<uint32_t>{0x123456, 0x0000FF, kCentrePointColour, kSelectionColour}));
  // The selected line (0, 5)-(10, 5) at 5 pixels a unit from the corner (-1, 19) runs from x (0 +
  // 1) * 5 = 5 to (10 + 1) * 5 = 55, at y (19 - 5) * 5 = 70.
  EXPECT_EQ(r.calls.back().points, (std::vector<ScreenPoint>{{5, 70}, {55, 70}}));
}

TEST(Redraw, ATextStoresItsPrintedWidthInDrawingUnits) {
  Drafting d;
  TextEntity t;
  t.position = {10, 10, 0, {}};
  t.height = 5;
  t.text = "Ø20";
  d.main().texts = {t};
  DrawingView v = squareView(200);
  v.setView({0, 0, 100, 100});  // 2 pixels a unit
  Recorder r;
  r.textWidth = 30;
  redrawDrawing(d, v, r, {false, 1, 1, nullptr});
  // The painter reports 30 pixels; at 2 pixels a unit that is stored as 15 drawing units.
  EXPECT_FLOAT_EQ(d.main().texts[0].drawnWidth, 15);
  // Its upper left corner is one height above its position.
  EXPECT_EQ(r.calls[1].points.front(), v.toScreen({10, 15}));
}

// Tool radius 5 and shank radius 4. The tip sits at -`Dec_Z` = -40, the flutes end 20 higher at
// -20, and the shank top is at -40 + `LG` 50 = 10.
TEST(ToolOverlay, TheToolHangsDecZBelowTheHolderBase) {
  ToolRecord flat;
  flat.Type = kToolFlat;
  flat.Diametre = 10;
  flat.DiametreCorp = 8;
  flat.LG_Coupe = 20;
  flat.LG = 50;
  HolderRecord holder;
  holder.Dec_Z = 40;
  holder.points = {{15, 0}, {15, 30}, {5, 30}};
  const ToolOverlay o = makeToolOverlay(flat, holder);
  // From the top of the shank on the left down round the tip and up the right side.
  EXPECT_EQ(o.silhouette, (std::vector<Vec2>{{0, 10},
                                             {-4, 10},
                                             {-4, -20},
                                             {-5, -20},
                                             {-5, -40},
                                             {0, -40},
                                             {0, -40},
                                             {5, -40},
                                             {5, -20},
                                             {4, -20},
                                             {4, 10},
                                             {0, 10}}));
  // The cutting length ends 20 above the tip, across the tool's diameter.
  EXPECT_EQ(o.flutes, (std::vector<Vec2>{{-5, -20}, {5, -20}}));
  // The axis runs past both the tip and the holder's highest point at y 30.
  EXPECT_LT(o.axis.front().y, -40);
  EXPECT_GT(o.axis.back().y, 30);
  // A default tool record gives no silhouette, even with a holder.
  EXPECT_TRUE(makeToolOverlay(ToolRecord{}, holder).silhouette.empty());

  ToolRecord ball = flat;
  ball.Type = kToolBall;
  const auto half = toolHalfProfile(ball);
  EXPECT_EQ(half.front(), (Vec2{0, -5}));  // the ball's bottom, below its centre
  ToolRecord cone = flat;
  cone.Type = kToolCone;
  cone.DiametreBou = 2;
  cone.LgCone = 4;
  // The cone profile starts at the tip radius 1 (`DiametreBou` 2) at height 0 and reaches the full
  // radius 5 at height `LgCone` 4.
  const auto coneHalf = toolHalfProfile(cone);
  EXPECT_EQ(coneHalf[1], (Vec2{1, 0}));
  EXPECT_EQ(coneHalf[2], (Vec2{5, 4}));
  EXPECT_EQ(coneHalf.back(), (Vec2{0, 54}));
}

}  // namespace
}  // namespace tarvelo
