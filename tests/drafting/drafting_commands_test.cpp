// The drafting commands: clicks into entities, the snaps, selection, edits and undo.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "drafting/drafting_commands.hpp"

namespace tarvelo {

// Defined in namespace tarvelo so that googletest finds it through argument-dependent lookup and
// prints a Vec2 as (x, y) in failure messages.
void PrintTo(const Vec2& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}

namespace {

using Segment = std::array<float, 4>;

// Ends get z 0. The attributes start as newEntityAttributes(), the same value the drawing tests
// expect on lines made by clicks.
LineEntity line(float x1, float y1, float x2, float y2) {
  LineEntity l;
  l.start = {x1, y1, 0, {}};
  l.end = {x2, y2, 0, {}};
  l.attributes = newEntityAttributes();
  return l;
}

// Angles are in degrees; the snap tests read the end at 90 as the point straight above the centre.
// No attributes are set here.
ArcEntity arc(float cx, float cy, float r, float from, float to) {
  ArcEntity a;
  a.centre = {cx, cy, 0, {}};
  a.radius = r;
  a.startAngle = from;
  a.endAngle = to;
  return a;
}

// Coordinates are narrowed to float, and each polyline goes on layer "profile" so that explode can
// be seen to keep the layer.
PolylineEntity polyline(const std::vector<Vec2>& points) {
  PolylineEntity p;
  for (Vec2 v : points)
    p.vertices.push_back({static_cast<float>(v.x), static_cast<float>(v.y), 0, {}});
  p.attributes = newEntityAttributes();
  p.attributes.layer = "profile";
  return p;
}

// Only lines are listed, in stored order, as x1, y1, x2, y2. The comparisons therefore check the
// order of lines too.
std::vector<Segment> segments(const Drawing& d) {
  std::vector<Segment> out;
  for (const LineEntity& l : d.lines)
    out.push_back({l.start.x, l.start.y, l.end.x, l.end.y});
  return out;
}

// Float vertices are widened back to Vec2 so they compare directly with the expected points.
std::vector<Vec2> vertices(const PolylineEntity& p) {
  std::vector<Vec2> out;
  for (const PointEntity& v : p.vertices)
    out.push_back({v.x, v.y});
  return out;
}

// A drawing seen at one pixel a unit: the area shows 0..200 x 0..200.
struct Desk : ::testing::Test {
  Drafting drafting;
  DrawingView view;
  // Built from the two members above it, which must therefore be declared first.
  DraftingCommands commands{drafting, view};

  Desk() {
    // An area of 200 by 200 pixels over a view of 0..200 makes one pixel equal one unit, so pixel
    // tolerances read as drawing units.
    view.setAreaSize(200, 200);
    view.setView({0, 0, 200, 200});
  }
  // Press, a move on the way and the release, as the mouse does.
  void click(double x, double y, DraftButton button = DraftButton::Left, DraftModifiers keys = {}) {
    // The move comes first, with no button held, so the cursor stands at the click point before
    // the press, as a real mouse does.
    commands.move(false, false, keys, {x, y});
    commands.press(button, keys, {x, y});
    commands.release(button, keys, {x, y});
  }
  void drag(Vec2 from, Vec2 to, DraftModifiers keys = {}) {
    commands.move(false, false, keys, from);
    commands.press(DraftButton::Left, keys, from);
    // The first flag is true because the button is held down during this move.
    commands.move(true, false, keys, to);
    commands.release(DraftButton::Left, keys, to);
  }
};

// ------------------------------------------------------------------------------ drawing

struct ClickCase {
  const char* name;
  DraftCommand command;
  bool chain;
  std::vector<Vec2> clicks;
  // When true, a right click at (100, 120) follows the clicks.
  bool rightAtEnd;
  std::vector<Segment> lines;
  std::vector<std::vector<Vec2>> polylines;
};

TEST_F(Desk, ClicksMakeLinesAndPolylines) {
  const std::vector<ClickCase> cases = {
      {"line", DraftCommand::Line, false, {{10, 10}, {50, 30}}, false, {{10, 10, 50, 30}}, {}},
      {"two lines apart",
       DraftCommand::Line,
       false,
       {{10, 10}, {50, 30}, {60, 60}, {70, 60}},
       false,
       {{10, 10, 50, 30}, {60, 60, 70, 60}},
       {}},
      {"chained lines",
       DraftCommand::Line,
       true,
       {{10, 10}, {50, 10}, {50, 40}},
       false,
       {{10, 10, 50, 10}, {50, 10, 50, 40}},
       {}},
      {"one click then the right button",
       DraftCommand::Line,
       false,
       {{10, 10}},
       true,
       {{10, 10, 100, 120}},
       {}},
      {"the right button where the chain stands",
       DraftCommand::Line,
       true,
       {{10, 10}, {50, 10}, {100, 120}},
       true,
       {{10, 10, 50, 10}, {50, 10, 100, 120}},
       {}},
      {"polyline of three clicks",
       DraftCommand::PolyLine,
       false,
       {{10, 10}, {40, 10}, {40, 50}},
       true,
       {},
       {{{10, 10}, {40, 10}, {40, 50}}}},
      {"polyline of one click is dropped", DraftCommand::PolyLine, false, {{10, 10}}, true, {}, {}},
  };
  // Each case starts from a cleared drawing that holds one old polyline. PolyLine erases that
  // polyline when it starts, so the dropped one-click case expects no polyline at all.
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    drafting.clear();
    drafting.main().polylines.push_back(polyline({{0, 0}, {1, 1}}));  // the old profile
    commands.options().chain = c.chain;
    commands.start(c.command);
    for (Vec2 p : c.clicks)
      click(p.x, p.y);
    // For Line after a single click, the right button ends the line at its own point, giving 10,10
    // to 100,120. For PolyLine it finishes the shape, and a shape of one vertex is not kept.
    if (c.rightAtEnd) click(100, 120, DraftButton::Right);
    EXPECT_EQ(segments(drafting.main()), c.lines);
    if (c.command == DraftCommand::PolyLine) {
      ASSERT_EQ(drafting.main().polylines.size(), c.polylines.size());
      for (size_t i = 0; i < c.polylines.size(); ++i)
        EXPECT_EQ(vertices(drafting.main().polylines[i]), c.polylines[i]);
    }
    // Lines made by clicks take the default attributes unchanged.
    for (const LineEntity& l : drafting.main().lines)
      EXPECT_EQ(l.attributes, newEntityAttributes());
  }
}

TEST_F(Desk, TheRubberLineFollowsTheCursorAndIsPainted) {
  commands.start(DraftCommand::Line);
  click(10, 10);
  commands.move(false, false, {}, {30, 40});
  // The rubber line runs from the last click to the cursor, and the caption shows the cursor with
  // three decimals.
  EXPECT_EQ(commands.overlay().rubber, (std::vector<Vec2>{{10, 10}, {30, 40}}));
  EXPECT_EQ(commands.caption(), "Coordonnées point -- (30.000,40.000)");
  click(30, 40);
  // The second click commits the line, and the rubber line is cleared.
  EXPECT_TRUE(commands.overlay().rubber.empty());

  commands.start(DraftCommand::PolyLine);
  click(0, 0);
  click(20, 0);
  commands.move(false, false, {}, {20, 20});
  // For a polyline the rubber line carries every vertex placed so far, plus the cursor.
  EXPECT_EQ(commands.overlay().rubber, (std::vector<Vec2>{{0, 0}, {20, 0}, {20, 20}}));
}

// The fourth click lands about 3.6 units from (10, 10), since the square root of 3*3 + 2*2 is 3.6.
// That is within snap reach, so the vertex becomes the first one and closes the shape.
TEST_F(Desk, APolylineClosesOnItsOwnFirstVertex) {
  commands.start(DraftCommand::PolyLine);
  for (Vec2 p : {Vec2{10, 10}, Vec2{60, 10}, Vec2{60, 50}, Vec2{13, 12}})
    click(p.x, p.y);
  click(100, 100, DraftButton::Right);
  ASSERT_EQ(drafting.main().polylines.size(), 1u);
  EXPECT_EQ(vertices(drafting.main().polylines[0]),
            (std::vector<Vec2>{{10, 10}, {60, 10}, {60, 50}, {10, 10}}));
}

struct DimensionCase {
  const char* name;
  Vec2 a, b, cursor;
  std::vector<Segment> lines;  // two extension lines, then the dimension line
  Vec2 textAt;
  float rotation;
  const char* text;
};

TEST_F(Desk, DimensionsMeasureAndAreAddedOnTheThirdClick) {
  // The dimension line sits 2 units short of the cursor, towards the points. The text is placed on
  // it at the cursor's position along it. Only the axis picked by the cursor is measured: 40
  // across despite the 3-unit rise, and 25.5 upward despite the 1-unit shift, shown with two
  // decimals.
  const std::vector<DimensionCase> cases = {
      {"horizontal above",
       {0, 0},
       {40, 0},
       {20, 10},
       {{0, 0, 0, 10}, {40, 0, 40, 10}, {0, 8, 40, 8}},
       {20, 8},
       0,
       "40.00"},
      {"horizontal below",
       {0, 0},
       {40, 3},
       {20, -10},
       {{0, 0, 0, -10}, {40, 3, 40, -10}, {0, -8, 40, -8}},
       {20, -8},
       0,
       "40.00"},
      {"vertical to the right",
       {0, 0},
       {1, 25.5},
       {30, 12},
       {{0, 0, 30, 0}, {1, 25.5, 30, 25.5}, {28, 0, 28, 25.5}},
       {23, 12},
       90,
       "25.50"},
  };
  for (const DimensionCase& c : cases) {
    SCOPED_TRACE(c.name);
    drafting.clear();
    // Snap points come from the drawing only when rebuilt, so a clear must be followed by a
    // rebuild to drop points from the previous case.
    commands.rebuildSnaps();
    commands.start(DraftCommand::Dimension);
    click(c.a.x, c.a.y);
    click(c.b.x, c.b.y);
    commands.move(false, false, {}, c.cursor);
    ASSERT_TRUE(commands.overlay().dimension.has_value());
    EXPECT_TRUE(drafting.main().empty());  // only previewed so far
    click(c.cursor.x, c.cursor.y);
    EXPECT_EQ(segments(drafting.main()), c.lines);
    ASSERT_EQ(drafting.main().texts.size(), 1u);
    const TextEntity& t = drafting.main().texts[0];
    EXPECT_EQ(t.text, c.text);
    EXPECT_FLOAT_EQ(t.position.x, static_cast<float>(c.textAt.x));
    EXPECT_FLOAT_EQ(t.position.y, static_cast<float>(c.textAt.y));
    EXPECT_EQ(t.rotation, c.rotation);
    // Dimension texts are always 5 units high in these cases.
    EXPECT_EQ(t.height, 5);
    for (const LineEntity& l : drafting.main().lines) {
      // Every line of a dimension goes on layer "2" with the dimension tag.
      EXPECT_EQ(l.attributes.layer, "2");
      EXPECT_EQ(l.attributes.tag, kTagDimension);
    }
  }
  // The command starts over: the next two clicks measure again.
  click(100, 100);
  // After the third click the count starts over, so this click is the first of a new measure.
  EXPECT_EQ(commands.clickCount(), 1);
}

TEST_F(Desk, TheCentrePointAndTheZoomBoxAndThePan) {
  commands.start(DraftCommand::Centre);
  click(12.3456, 7.8);
  // 12.3456 is rounded to three decimals, giving 12.346.
  EXPECT_FLOAT_EQ(drafting.centrePoint.x, 12.346f);  // three decimals
  EXPECT_FLOAT_EQ(drafting.centrePoint.y, 7.8f);

  commands.start(DraftCommand::Zoom);
  drag({10, 20}, {60, 70});
  // The drag corners become the visible window exactly.
  EXPECT_EQ(view.visible(), (DrawingWindow{10, 20, 60, 70}));

  commands.start(DraftCommand::Pan);
  const Vec2 grabbed{30, 30};
  commands.press(DraftButton::Left, {}, grabbed);
  commands.move(true, false, {}, {40, 25});
  // The point grabbed is now under the cursor, which was at (40, 25) of the old view.
  EXPECT_NEAR(view.visible().x1, 0, 1e-9);
  EXPECT_NEAR(view.visible().y1, 25, 1e-9);
  // The release ends the pan; the view was already moved during the drag.
  commands.release(DraftButton::Left, {}, grabbed);
}

// ------------------------------------------------------------------------------ snaps

TEST(GridSnap, CoordinatesGoToTheNearerOfTwoGridLines) {
  struct Case {
    double v, step, expected;
  };
  // Halfway values go to the upper line: 15 gives 20 and 5 gives 10. For 7 on a step of 2.5, 7 /
  // 2.5 = 2.8, which rounds to 3 steps, or 7.5.
  for (const Case c : {Case{14.2, 10, 10}, Case{6, 10, 10}, Case{15, 10, 20}, Case{5, 10, 10},
                       Case{-16, 10, -10}, Case{-4, 10, 0}, Case{2.4, 1, 2}, Case{7, 2.5, 7.5}})
    EXPECT_EQ(gridSnapCoordinate(c.v, c.step), c.expected) << c.v << " on " << c.step;
  EXPECT_EQ(gridSnapCoordinate(14.2, 0.4), std::nullopt);  // the step rounds to 0
}

TEST_F(Desk, GridSnapMovesEveryClick) {
  commands.options().snap.grid = true;
  commands.options().snap.gridX = 10;
  commands.options().snap.gridY = 10;
  // Each axis snaps with its own step.
  EXPECT_EQ(commands.snap({14.2, 6}), (Vec2{10, 10}));
  EXPECT_EQ(commands.snap({15, 5}), (Vec2{20, 10}));
  EXPECT_EQ(commands.snap({-16, 6}).x, -10);
  commands.options().snap.gridX = 0.2;  // rounds to 0: no grid snap
  EXPECT_EQ(commands.snap({14.2, 6}), (Vec2{14.2, 6}));
}

TEST_F(Desk, AClickNearAnEndLandsOnIt) {
  drafting.main().lines.push_back(line(50, 50, 150, 50));
  commands.rebuildSnaps();  // defining points: on by default
  struct Case {
    Vec2 click, expected;
  };
  // Clicks 5, 5 and 7.5 units from an end land on it, but one 9 units away stays put.
  for (const Case c : {Case{{55, 50}, {50, 50}}, Case{{46, 53}, {50, 50}}, Case{{59, 50}, {59, 50}},
                       Case{{150, 42.5}, {150, 50}}})
    EXPECT_EQ(commands.snap(c.click), c.expected);
  // At two pixels a unit, 5 pixels are 2.5 units.
  view.setView({0, 0, 100, 100});
  // At two pixels a unit, 2.5 units are 5 pixels and snap, while 4.5 units are 9 pixels and do
  // not. The reach is measured in pixels, not units.
  EXPECT_EQ(commands.snap({52.5, 50}), (Vec2{50, 50}));
  EXPECT_EQ(commands.snap({54.5, 50}), (Vec2{54.5, 50}));
}

TEST(SnapPoints, EachCheckBoxOffersItsPoints) {
  Drawing d;
  d.lines.push_back(line(0, 0, 10, 0));
  d.arcs.push_back(arc(0, 0, 10, 0, 90));
  d.polylines.push_back(polyline({{20, 0}, {20, 10}, {40, 10}}));
  TextEntity t;
  t.position = {5, 5, 0, {}};
  d.texts.push_back(t);

  SnapOptions endMid;
  endMid.edit = false;
  endMid.endMid = true;
  const auto em = snapPoints(d, endMid);
  const double h = 10 / std::sqrt(2.0);
  // With end and mid points on, each line gives start, middle and end. The arc gives its start,
  // its point at 45 degrees and its end. The polyline gives its start, its halfway point along the
  // chain and its end; here the chain is 30 long, so halfway is 15 along, at (25, 10). The text
  // adds nothing.
  const std::vector<Vec2> expected = {{0, 0},  {5, 0},  {10, 0},  {10, 0}, {h, h},
                                      {0, 10}, {20, 0}, {25, 10}, {40, 10}};
  ASSERT_EQ(em.size(), expected.size());
  for (size_t i = 0; i < em.size(); ++i) {
    EXPECT_NEAR(em[i].x, expected[i].x, 1e-5) << i;
    EXPECT_NEAR(em[i].y, expected[i].y, 1e-5) << i;
  }

  const auto edit = snapPoints(d, SnapOptions{});
  // Line ends, arc centre/start/end, the three vertices, the text's corner.
  EXPECT_EQ(edit.size(), 2u + 3u + 3u + 1u);
  EXPECT_NEAR(edit[4].x, 0, 1e-5);
  EXPECT_NEAR(edit[4].y, 10, 1e-5);  // the arc's end at 90 degrees
  EXPECT_EQ(edit.back(), (Vec2{5, 5}));
}

TEST(SnapPoints, IntersectionsOfLinesArcsAndPolylines) {
  Drawing d;
  d.lines.push_back(line(0, 5, 20, 5));       // crosses the circle twice
  d.arcs.push_back(arc(10, 0, 10, 0, 360));   // full circle
  d.arcs.push_back(arc(20, 0, 10, 90, 180));  // quarter: meets the circle once
  d.polylines.push_back(polyline({{5, -20}, {5, 20}}));
  SnapOptions o;
  o.edit = false;
  o.intersect = true;
  const auto points = snapPoints(d, o);
  auto has = [&](Vec2 p) {
    for (Vec2 q : points)
      if (std::hypot(q.x - p.x, q.y - p.y) < 1e-6) return true;
    return false;
  };
  // The line y = 5 and the polyline x = 5 each cut the circle where the offset from its centre is
  // sqrt(100 - 25) = sqrt(75).
  const double s = std::sqrt(75.0);
  EXPECT_TRUE(has({10 - s, 5}));
  EXPECT_TRUE(has({10 + s, 5}));
  EXPECT_TRUE(has({15, s}));  // the two circles meet at x = 15; the quarter keeps y > 0
  EXPECT_FALSE(has({15, -s}));
  EXPECT_TRUE(has({5, 5}));  // line and polyline
  EXPECT_TRUE(has({5, s}));  // polyline and circle
  EXPECT_TRUE(has({5, -s}));
  EXPECT_TRUE(has({20 - s, 5}));  // line and quarter
}

TEST(SnapPoints, TheHalfWayPointIsMeasuredAlongTheChain) {
  // The chain is 10 + 30 = 40 long, so halfway is 20 along: 10 along the first side and 10 up the
  // second. A single point is its own halfway point.
  EXPECT_EQ(halfWayAlong({{0, 0}, {10, 0}, {10, 30}}), (Vec2{10, 10}));
  EXPECT_EQ(halfWayAlong({{3, 4}}), (Vec2{3, 4}));
}

TEST(SnapPoints, TheLaterOfEqualDistancesWins) {
  // Both points are 5 away and within reach 6, and the later one wins. With reach 4 neither counts
  // and the point comes back unchanged. From (4, 0) the nearer (0, 0) wins.
  EXPECT_EQ(nearestSnap({5, 0}, {{0, 0}, {10, 0}}, 6), (Vec2{10, 0}));
  EXPECT_EQ(nearestSnap({5, 0}, {{0, 0}, {10, 0}}, 4), (Vec2{5, 0}));
  EXPECT_EQ(nearestSnap({4, 0}, {{0, 0}, {10, 0}}, 6), (Vec2{0, 0}));
}

// ------------------------------------------------------------------------------ selection

TEST_F(Desk, BoxesAndClicksAccumulateIntoTheSelection) {
  drafting.main().lines.push_back(line(10, 10, 30, 10));      // line 0
  drafting.main().lines.push_back(line(100, 100, 120, 140));  // line 1
  drafting.main().arcs.push_back(arc(60, 60, 5, 0, 360));
  commands.options().snap.edit = false;  // clicks exactly where given
  commands.rebuildSnaps();
  commands.start(DraftCommand::BoxSelect);
  drag({0, 0}, {40, 20});
  EXPECT_EQ(drafting.selection.entries, (std::vector<SelectionEntry>{{"Line", 0}}));
  EXPECT_EQ(commands.caption(), "KT CAD (1 Selected)");
  click(110, 124);  // 4 units (pixels) above line 1: inside the pick square
  click(60, 50);    // 5 units below the circle: on the square's border, touched
  click(80, 80);    // nothing there
  // Picks are added to the box selection in the order they are made, and an empty click adds
  // nothing.
  EXPECT_EQ(drafting.selection.entries,
            (std::vector<SelectionEntry>{{"Line", 0}, {"Line", 1}, {"Arc", 0}}));
  // Ctrl alone leaves the set as it is; Ctrl+Shift voids everything.
  drag({0, 0}, {40, 20}, {true, false});
  EXPECT_EQ(drafting.selection.count(), 3);
  drag({0, 0}, {40, 20}, {true, true});
  EXPECT_EQ(drafting.selection.count(), 0);
  EXPECT_EQ(commands.caption(), "KT CAD (0 Selected)");
}

TEST_F(Desk, ThePickTakesTheNearestOfTheEntitiesItTouches) {
  drafting.main().lines.push_back(line(0, 50, 100, 50));
  drafting.main().lines.push_back(line(0, 53, 100, 53));
  commands.options().snap.edit = false;
  commands.start(DraftCommand::BoxSelect);
  click(40, 52);
  EXPECT_EQ(drafting.selection.entries, (std::vector<SelectionEntry>{{"Line", 1}}));
  commands.escape();
  EXPECT_TRUE(drafting.selection.empty());
  click(40, 51);
  EXPECT_EQ(drafting.selection.entries, (std::vector<SelectionEntry>{{"Line", 0}}));
}

// ------------------------------------------------------------------------------ edits

TEST_F(Desk, TrimMeetsTwoLinesAtTheirCrossing) {
  drafting.main().lines = {line(0, 0, 8, 0), line(10, 2, 10, 20)};
  drafting.selection.add({"Line", 0});
  drafting.selection.add({"Line", 1});
  ASSERT_TRUE(commands.trim());
  EXPECT_EQ(segments(drafting.main()), (std::vector<Segment>{{0, 0, 10, 0}, {10, 0, 10, 20}}));
  EXPECT_TRUE(drafting.selection.empty());

  struct Refused {
    const char* name;
    std::vector<SelectionEntry> selection;
  };
  drafting.main().lines.push_back(line(0, 5, 8, 5));  // parallel to line 0
  drafting.main().arcs.push_back(arc(0, 0, 5, 0, 90));
  const Drawing before = drafting.main();
  // Trim needs exactly two selected lines that are not parallel. In every refused case the lines
  // stay as they were.
  for (const Refused& r : {Refused{"a line and an arc", {{"Line", 0}, {"Arc", 0}}},
                           Refused{"parallel lines", {{"Line", 0}, {"Line", 2}}},
                           Refused{"three lines", {{"Line", 0}, {"Line", 1}, {"Line", 2}}},
                           Refused{"one line", {{"Line", 1}}}}) {
    drafting.selection.entries = r.selection;
    EXPECT_FALSE(commands.trim()) << r.name;
    EXPECT_EQ(segments(drafting.main()), segments(before)) << r.name;
  }
}

TEST_F(Desk, ExplodeTurnsPolylinesIntoLines) {
  drafting.main().polylines.push_back(polyline({{0, 0}, {10, 0}, {10, 10}}));
  drafting.main().polylines.push_back(polyline({{50, 50}, {60, 60}}));
  drafting.main().lines.push_back(line(1, 2, 3, 4));
  ASSERT_TRUE(commands.explode());
  EXPECT_TRUE(drafting.main().polylines.empty());
  // The lines already there stay first. The polylines follow, last one first, each split into one
  // line per side in vertex order.
  EXPECT_EQ(segments(drafting.main()),
            (std::vector<Segment>{{1, 2, 3, 4}, {50, 50, 60, 60}, {0, 0, 10, 0}, {10, 0, 10, 10}}));
  // The exploded lines keep the polyline's layer.
  EXPECT_EQ(drafting.main().lines[3].attributes.layer, "profile");
  // With no polyline left, a second explode reports that nothing was done.
  EXPECT_FALSE(commands.explode());
}

TEST_F(Desk, RotationTurnsTheDrawingClockwiseAboutTheOrigin) {
  drafting.main().points.push_back({10, 0, 0, {}});
  drafting.main().arcs.push_back(arc(10, 0, 5, 0, 45));
  drafting.main().arcs.push_back(arc(0, 10, 5, 0, 360));
  TextEntity t;
  t.position = {0, 20, 0, {}};
  drafting.main().texts.push_back(t);
  drafting.layerFilter = "0";
  commands.options().rotation = 90;
  ASSERT_TRUE(commands.rotate());
  const Drawing& d = drafting.main();
  // A 90-degree clockwise turn sends (10, 0) to (0, -10). The arc angles drop by 90 and wrap, so 0
  // and 45 become 270 and 315.
  EXPECT_NEAR(d.points[0].x, 0, 1e-5);
  EXPECT_NEAR(d.points[0].y, -10, 1e-5);
  EXPECT_NEAR(d.arcs[0].centre.y, -10, 1e-5);
  EXPECT_FLOAT_EQ(d.arcs[0].startAngle, 270);
  EXPECT_FLOAT_EQ(d.arcs[0].endAngle, 315);
  EXPECT_EQ(d.arcs[1].startAngle, 0);  // a circle stays whole
  EXPECT_EQ(d.arcs[1].endAngle, 360);
  EXPECT_NEAR(d.texts[0].position.x, 20, 1e-5);
  // The text at (0, 20) moves to (20, 0), and its rotation becomes -90.
  EXPECT_EQ(d.texts[0].rotation, -90);
  // The rotation also clears the layer filter.
  EXPECT_TRUE(drafting.layerFilter.empty());
  // The view frames the turned drawing.
  EXPECT_LT(view.visible().y1, -10);
}

TEST_F(Desk, EraseAndUndoTakeBackTheLastCommands) {
  commands.start(DraftCommand::Line);
  click(10, 10);
  click(20, 10);
  click(30, 30);
  click(40, 30);
  // Without chaining, four clicks make two separate lines.
  ASSERT_EQ(drafting.main().lines.size(), 2u);
  drafting.selection.add({"Line", 0});
  ASSERT_TRUE(commands.erase());
  EXPECT_EQ(segments(drafting.main()), (std::vector<Segment>{{30, 30, 40, 30}}));
  EXPECT_FALSE(commands.erase());  // nothing selected

  // Undo takes back steps in reverse: the erase first, then each line.
  ASSERT_TRUE(commands.undo());  // the erasing
  EXPECT_EQ(drafting.main().lines.size(), 2u);
  ASSERT_TRUE(commands.undo());  // the second line
  EXPECT_EQ(segments(drafting.main()), (std::vector<Segment>{{10, 10, 20, 10}}));
  ASSERT_TRUE(commands.undo());
  EXPECT_TRUE(drafting.main().empty());
  // With the history used up, undo returns false.
  EXPECT_FALSE(commands.undo());

  // The command in progress goes on after an undo.
  commands.start(DraftCommand::Line);
  click(0, 0);
  click(50, 50);
  ASSERT_TRUE(commands.undo());
  EXPECT_TRUE(drafting.main().empty());
  // The undo removes the committed line but keeps the Line command running.
  EXPECT_EQ(commands.command(), DraftCommand::Line);
}

TEST_F(Desk, UndoBringsBackTheErasedProfileAndKeepsALimitedHistory) {
  drafting.main().polylines.push_back(polyline({{0, 0}, {5, 5}, {9, 0}}));
  // Erasing the profile when a command starts is itself an undoable step.
  commands.start(DraftCommand::PolyLine);  // erases the profile
  EXPECT_TRUE(drafting.main().polylines.empty());
  ASSERT_TRUE(commands.undo());
  EXPECT_EQ(drafting.main().polylines.size(), 1u);

  // The history is cleared, so only the line clicks are counted below.
  commands.forgetUndo();
  commands.start(DraftCommand::Line);
  commands.options().chain = true;
  click(0, 0);
  for (int i = 1; i <= 25; ++i)
    click(i * 20.0, (i % 2) * 20.0);
  // With chaining on, a first click and 25 more make 25 joined lines in a zigzag.
  ASSERT_EQ(drafting.main().lines.size(), 25u);
  int undone = 0;
  while (commands.undo())
    ++undone;
  EXPECT_EQ(undone, static_cast<int>(kUndoLevels));
  // Undo stops after kUndoLevels steps, and the older lines remain.
  EXPECT_EQ(drafting.main().lines.size(), 25u - kUndoLevels);
}

// ------------------------------------------------------------------------------ overlay

struct Recorder : DrawingPainter {
  // Records the kind of each paint call and its pen, so the order of drawing can be checked.
  std::vector<std::pair<std::string, Pen>> calls;
  void clear() override {}
  void polyline(const std::vector<ScreenPoint>&, const Pen& pen) override {
    calls.push_back({"polyline", pen});
  }
  void dots(const std::vector<ScreenPoint>&, const Pen& pen) override {
    calls.push_back({"dots", pen});
  }
  double text(const ScreenText& t) override {
    // A text call is logged with a pen built from its colour, width 1 and style 0, and returns a
    // fixed 10.
    calls.push_back({"text:" + t.text, {t.colour, 1, 0}});
    return 10;
  }
};

TEST_F(Desk, TheOverlayShowsSnapsRubberAndCursor) {
  drafting.main().lines.push_back(line(0, 0, 10, 0));
  commands.rebuildSnaps();
  commands.start(DraftCommand::Dimension);
  click(0, 0);
  click(10, 0);
  commands.move(false, false, {}, {5, 20});
  Recorder r;
  commands.paintOverlay(r);
  // The overlay makes six paint calls. The snap markers come first as dots, the measured text
  // "10.00" fifth, and the cursor pen last.
  ASSERT_EQ(r.calls.size(), 6u);
  EXPECT_EQ(r.calls[0].first, "dots");
  EXPECT_EQ(r.calls[0].second, (Pen{kSnapMarkerColour, kSnapMarkerWidth, kStyleSolid}));
  EXPECT_EQ(r.calls[4].first, "text:10.00");
  EXPECT_EQ(r.calls[5].second, (Pen{kCursorColour, kCursorWidth, kStyleSolid}));
}

TEST(CommandButtons, IndicesNameTheCommands) {
  EXPECT_EQ(commandName(*commandOfButton(0)), "Line");
  EXPECT_EQ(commandName(*commandOfButton(1)), "PolyLine");
  EXPECT_EQ(commandName(*commandOfButton(8)), "Box Select");
  EXPECT_EQ(commandName(*commandOfButton(9)), "Ajout Cote");
  EXPECT_EQ(commandName(*commandOfButton(10)), "DCenter");
  EXPECT_EQ(commandName(*commandOfButton(11)), "Pan");
  EXPECT_EQ(commandName(*commandOfButton(12)), "Zoom");
  // Indices 2 to 7 hold no command, and -1 and 13 are out of range.
  for (int missing : {-1, 2, 7, 13})
    EXPECT_FALSE(commandOfButton(missing).has_value()) << missing;
}

}  // namespace
}  // namespace tarvelo
