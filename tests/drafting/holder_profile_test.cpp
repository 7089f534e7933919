/*
 * Tests how a holder profile moves between a HolderRecord and the drawing, and how selected lines
 * become a profile. loadHolderIntoDrawing clears the main lines, the selection and the layer
 * filter and puts the holder's points in polyline 0; storeHolderFromDrawing reads polyline 0 back
 * into the record, rounding each value. chainSelectedLines joins the selected lines into one
 * polyline starting at the lowest point and removes them. The line() helper puts every test line
 * on CONTOUR at width 2, and selectAllLines adds lines to the selection in a given order, which
 * decides the path at a branch.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "drafting/holder_profile.hpp"

namespace tarvelo {
namespace {

// Attributes start from newEntityAttributes, whose colour the chaining tests expect to come
// through as 255.
LineEntity line(float x1, float y1, float x2, float y2) {
  LineEntity l;
  l.start = {x1, y1, 0, {}};
  l.end = {x2, y2, 0, {}};
  l.attributes = newEntityAttributes();
  l.attributes.layer = "CONTOUR";
  l.attributes.width = 2;
  return l;
}

std::vector<Vec2> vertices(const PolylineEntity& p) {
  std::vector<Vec2> out;
  for (const PointEntity& v : p.vertices)
    out.push_back({v.x, v.y});
  return out;
}

void selectAllLines(Drafting& d, std::vector<int16_t> order) {
  for (int16_t i : order)
    d.selection.add({"Line", i});
}

TEST(HolderProfile, LoadingMakesPolylineZeroOnTheHolderLayer) {
  HolderRecord holder;
  holder.Dec_Z = 35;
  holder.points = {{12.5, 0}, {12.5, 20}, {20, 20}, {20, 45.3}, {8, 60}};
  Drafting d;
  d.main().lines = {line(0, 0, 1, 1)};
  d.selection.add({"Line", 0});
  d.layerFilter = "X";
  ASSERT_TRUE(loadHolderIntoDrawing(holder, d));
  EXPECT_TRUE(d.main().lines.empty());
  EXPECT_TRUE(d.selection.empty());
  EXPECT_EQ(d.layerFilter, "");
  ASSERT_EQ(d.layers.layers.size(), 1u);
  EXPECT_EQ(d.layers.layers[0].layer, "Def Porte outil");
  // Slot 1 exists but is empty; the profile sits at index 0.
  ASSERT_EQ(d.main().polylines.size(), 2u);
  EXPECT_TRUE(d.main().polylines[1].vertices.empty());
  const PolylineEntity& p = d.main().polylines[0];
  // The points come back as floats, hence 45.3f.
  EXPECT_EQ(vertices(p),
            (std::vector<Vec2>{{12.5, 0}, {12.5, 20}, {20, 20}, {20, 45.3f}, {8, 60}}));
  EXPECT_EQ(p.attributes.layer, "Def Porte outil");
  EXPECT_EQ(p.attributes.colour, 0xFF00u);
  EXPECT_EQ(p.attributes.width, 3);
  EXPECT_EQ(p.attributes.tag, 1);

  // Storing it back gives every point as typed, and keeps Dec_Z.
  HolderRecord stored;
  stored.Dec_Z = 35;
  ASSERT_TRUE(storeHolderFromDrawing(d, stored));
  // Storing rounds the floats to one decimal, which turns 45.3f back into the double 45.3.
  EXPECT_EQ(stored.points, holder.points);
  EXPECT_EQ(stored.Dec_Z, 35);

  // A holder without points leaves two empty slots.
  EXPECT_FALSE(loadHolderIntoDrawing(HolderRecord{}, d));
  // The two slots stay even though the call returns false.
  EXPECT_EQ(d.main().polylines.size(), 2u);
  EXPECT_TRUE(d.main().polylines[0].vertices.empty());
}

TEST(HolderProfile, StoringRoundsToOneDecimalFromTheFirstVertex) {
  Drafting d;
  PolylineEntity p;
  p.attributes.colour = 255;
  p.vertices = {{2.34f, 100, 0, {}},
                {2.36f, 110.04f, 0, {}},
                {-1.25f, 99.94f, 0, {}},
                {17.15f, 130.56f, 0, {}}};
  d.main().polylines = {p};
  HolderRecord h;
  h.Dec_Z = 12;
  // y is measured from the first vertex's y and rounded to one decimal, while x is rounded as it
  // stands: 100 gives 0, 110.04 gives 10.0, 99.94 gives -0.06 and so -0.1, 130.56 gives 30.6, and
  // x 2.34 gives 2.3.
  ASSERT_TRUE(storeHolderFromDrawing(d, h));
  ASSERT_EQ(h.NB_Point(), 4);
  EXPECT_EQ(h.points[0], (HolderPoint{2.3, 0}));
  EXPECT_NEAR(h.points[1].x, 2.4, 1e-12);
  EXPECT_NEAR(h.points[1].y, 10.0, 1e-12);
  EXPECT_NEAR(h.points[2].x, -1.2, 1e-12);  // halves upwards
  EXPECT_NEAR(h.points[2].y, -0.1, 1e-12);
  EXPECT_NEAR(h.points[3].y, 30.6, 1e-12);
  // Storing also redraws polyline 0 in green at width 3.
  EXPECT_EQ(d.main().polylines[0].attributes.colour, 0xFF00u);
  EXPECT_EQ(d.main().polylines[0].attributes.width, 3);
}

TEST(HolderProfile, FewerThanThreeVerticesStoreNothing) {
  HolderRecord h;
  h.points = {{1, 0}, {1, 5}, {2, 5}};
  const HolderRecord before = h;
  Drafting d;
  EXPECT_FALSE(storeHolderFromDrawing(d, h));  // no polyline at all
  d.main().polylines.resize(1);
  d.main().polylines[0].vertices = {{0, 0, 0, {}}, {4, 4, 0, {}}};
  EXPECT_FALSE(storeHolderFromDrawing(d, h));
  EXPECT_EQ(h.points, before.points);
  EXPECT_EQ(d.main().polylines[0].attributes.colour, 0xFF00u);  // drawn green all the same
}

// An open staircase from the lowest point (10, 0): up, out, up, in.
const std::vector<LineEntity> kStairs = {line(10, 0, 10, 20), line(10, 20, 25, 20),
                                         line(25, 20, 25, 50), line(25, 50, 6, 50)};
// The expected vertices: the lowest point first, then each joint along the stair.
const std::vector<Vec2> kStairPath = {{10, 0}, {10, 20}, {25, 20}, {25, 50}, {6, 50}};

TEST(Chaining, LinesInAnyOrderAndDirectionBecomeOnePolylineFromTheLowestPoint) {
  struct Case {
    std::vector<size_t> order;  // which stair line goes to drawing index 0, 1...
    std::vector<bool> flipped;
  };
  // Each case permutes the four lines and reverses some, so chaining must find the start and the
  // direction by itself; the result is the same path every time.
  const std::vector<Case> cases = {{{0, 1, 2, 3}, {false, false, false, false}},
                                   {{3, 2, 1, 0}, {true, true, true, true}},
                                   {{2, 0, 3, 1}, {false, true, false, true}},
                                   {{1, 3, 0, 2}, {true, false, true, false}}};
  for (const Case& c : cases) {
    Drafting d;
    for (size_t k = 0; k < c.order.size(); ++k) {
      LineEntity l = kStairs[c.order[k]];
      if (c.flipped[k]) std::swap(l.start, l.end);
      d.main().lines.push_back(l);
    }
    d.main().lines.push_back(line(100, 100, 120, 100));  // not selected: stays
    // The selection order differs from the drawing order, so neither one fixes the result.
    selectAllLines(d, {3, 1, 0, 2});
    ASSERT_TRUE(chainSelectedLines(d));
    ASSERT_EQ(d.main().polylines.size(), 1u);
    EXPECT_EQ(vertices(d.main().polylines[0]), kStairPath) << "order starting " << c.order[0];
    ASSERT_EQ(d.main().lines.size(), 1u);
    EXPECT_EQ(d.main().lines[0].start.x, 100);
    EXPECT_TRUE(d.selection.empty());
    // The polyline takes its attributes from the lines: colour 255, layer CONTOUR, width 2.
    const Attributes& a = d.main().polylines[0].attributes;
    EXPECT_EQ(a.colour, 255u);
    EXPECT_EQ(a.layer, "CONTOUR");
    EXPECT_EQ(a.width, 2);
  }
}

TEST(Chaining, AStrayLineIsLostAndAGapEndsTheChain) {
  Drafting d;
  d.main().lines = kStairs;
  d.main().lines.push_back(line(60, 60, 70, 70));  // touches nothing
  selectAllLines(d, {0, 1, 2, 3, 4});
  ASSERT_TRUE(chainSelectedLines(d));
  // The stray line shares no end, so it is not in the polyline, yet it is removed with the other
  // selected lines.
  EXPECT_EQ(vertices(d.main().polylines[0]), kStairPath);
  EXPECT_TRUE(d.main().lines.empty());

  struct Gap {
    float gap;
    size_t vertices;
  };
  // The lines join within a tolerance between 0.09 and 0.11: a 0.09 gap still gives three
  // vertices, while a 0.11 gap leaves only the first line's two.
  for (const Gap& g : {Gap{0.09f, 3}, Gap{0.11f, 2}}) {
    Drafting e;
    e.main().lines = {line(0, 0, 0, 10), line(g.gap, 10, 5, 10)};
    selectAllLines(e, {0, 1});
    chainSelectedLines(e);
    EXPECT_EQ(e.main().polylines[0].vertices.size(), g.vertices) << "gap " << g.gap;
  }
}

TEST(Chaining, AtABranchTheEarlierSelectedLineIsFollowed) {
  Drafting d;
  // From (0, 0) up to (0, 10), where two lines leave: the one selected first wins.
  d.main().lines = {line(0, 0, 0, 10), line(0, 10, 8, 10), line(0, 10, -8, 12)};
  selectAllLines(d, {0, 2, 1});
  ASSERT_TRUE(chainSelectedLines(d));
  EXPECT_EQ(vertices(d.main().polylines[0]), (std::vector<Vec2>{{0, 0}, {0, 10}, {-8, 12}}));
  // The branch not followed is deleted too.
  EXPECT_TRUE(d.main().lines.empty());
}

TEST(Chaining, ALevelBottomLineStartsFromItsFreeEnd) {
  Drafting d;
  // The base drawn from the outside in towards the axis; the profile rises from its outer end.
  d.main().lines = {line(0, 0, 15, 0), line(15, 0, 15, 30)};
  std::swap(d.main().lines[0].start, d.main().lines[0].end);
  d.main().lines[0] = line(15, 0, 0, 0);
  selectAllLines(d, {0, 1});
  ASSERT_TRUE(chainSelectedLines(d));
  // Both ends of the base lie at y = 0; the chain starts at (0, 0), the end no other line touches,
  // not at the shared corner (15, 0).
  EXPECT_EQ(vertices(d.main().polylines[0]), (std::vector<Vec2>{{0, 0}, {15, 0}, {15, 30}}));
}

TEST(Chaining, ThePolylineSlotDependsOnHowManyPolylinesThereAre) {
  struct Case {
    size_t before;
    size_t after;
    size_t newIndex;
  };
  // With no polyline the new one goes to slot 0, a single existing polyline is overwritten in slot
  // 0, and with two it is appended as slot 2.
  for (const Case& c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{2, 3, 2}}) {
    Drafting d;
    d.main().polylines.resize(c.before);
    d.main().lines = {line(0, 0, 0, 5), line(0, 5, 3, 5)};
    selectAllLines(d, {0, 1});
    ASSERT_TRUE(chainSelectedLines(d));
    ASSERT_EQ(d.main().polylines.size(), c.after);
    EXPECT_EQ(d.main().polylines[c.newIndex].vertices.size(), 3u);
  }
}

TEST(Chaining, NothingHappensWithoutASelectedLine) {
  Drafting d;
  d.main().lines = {line(0, 0, 0, 5)};
  d.main().arcs.push_back({});
  d.selection.add({"Arc", 0});
  // Only an arc is selected, so there is nothing to chain and the drawing is left untouched.
  EXPECT_FALSE(chainSelectedLines(d));
  EXPECT_EQ(d.main().lines.size(), 1u);
  EXPECT_TRUE(d.main().polylines.empty());
}

}  // namespace
}  // namespace tarvelo
