#include "stock/part_comparison.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvelo {
namespace {

const Point3 kOrigin{100, 200, -20};

// Two facets covering [x0, x1] x [y0, y1] at height z, program coordinates.
void addQuad(std::vector<Point3>& v, double x0, double y0, double x1, double y1, double z) {
  v.insert(v.end(), {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}});
  v.insert(v.end(), {{x0, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

// A 10 x 10 mm stock at a 1 mm step, 20 mm high, flat at 15 (program Z -5).
StockGrid flatStock() {
  StockGrid grid;
  grid.lengthX = 10;
  grid.lengthY = 10;
  grid.heightZ = 20;
  grid.increment = 1;
  grid.replaceCells(11, 11, 15, kUntouchedColour);
  return grid;
}

void cut(StockGrid& grid, int i, int j, double height, int32_t line) {
  grid.setCell(i, j, {0, height, line});
}

// A box part whose top (program Z -5) spans nodes 2..6 each way; its bottom face, listed
// after the top, lies below and must not hide it.
std::vector<Point3> boxPart() {
  std::vector<Point3> v;
  addQuad(v, 102, 202, 106, 206, -5);
  addQuad(v, 102, 202, 106, 206, -19);
  return v;
}

TEST(PartComparison, TopSurfaceIsTheHighestFacetAndOnlyWhereThePartIs) {
  const StockGrid grid = flatStock();
  const std::vector<double> top = PartTopHeights(grid, boxPart(), kOrigin);
  EXPECT_EQ(top[grid.index(2, 2)], 15);
  EXPECT_EQ(top[grid.index(6, 4)], 15);
  EXPECT_TRUE(std::isnan(top[grid.index(1, 4)]));
  EXPECT_TRUE(std::isnan(top[grid.index(7, 7)]));
}

// Gouges of three lines, one of them twice, a removed block, an excess and a node just within.
TEST(PartComparison, GougesExcessAndWorstLines) {
  StockGrid grid = flatStock();
  cut(grid, 3, 3, 14, 30);
  cut(grid, 4, 3, 14.5, 30);
  cut(grid, 5, 5, 14.9, 40);
  cut(grid, 6, 6, kRemovedBlockHeight, 50);
  cut(grid, 2, 6, 15.04, 60);
  cut(grid, 2, 2, 17, 70);
  cut(grid, 0, 0, 1, 80);  // outside the part: not compared
  const std::vector<double> top = PartTopHeights(grid, boxPart(), kOrigin);

  const PartComparison c = CompareStockWithPart(grid, top, kOrigin, 0.05);
  EXPECT_EQ(c.comparedNodes, 25);
  EXPECT_EQ(c.gougeNodes, 4);
  EXPECT_EQ(c.excessNodes, 1);
  EXPECT_DOUBLE_EQ(c.maxGouge, 15);  // a removed block counts as the stock bottom
  EXPECT_DOUBLE_EQ(c.maxExcess, 2);
  EXPECT_DOUBLE_EQ(c.gougeArea, 4);
  EXPECT_NEAR(c.gougeVolume, 1 + 0.5 + 0.1 + 15, 1e-9);
  ASSERT_EQ(c.worstGouges.size(), 3u);
  const struct {
    double depth, x, y;
    int32_t line;
  } expected[] = {{15, 106, 206, 50}, {1, 103, 203, 30}, {0.1, 105, 205, 40}};
  for (size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(c.worstGouges[n].depth, expected[n].depth, 1e-9);
    EXPECT_EQ(c.worstGouges[n].x, expected[n].x);
    EXPECT_EQ(c.worstGouges[n].y, expected[n].y);
    EXPECT_EQ(c.worstGouges[n].linePosition, expected[n].line);
  }

  // A wider tolerance takes the 0.1 mm gouge in.
  const PartComparison loose = CompareStockWithPart(grid, top, kOrigin, 0.2);
  EXPECT_EQ(loose.gougeNodes, 3);
  EXPECT_EQ(loose.worstGouges.size(), 2u);
}

TEST(PartComparison, WorstGougesKeepTheDeepestTwentyLines) {
  StockGrid grid = flatStock();
  std::vector<Point3> part;
  addQuad(part, 100, 200, 110, 210, -5);
  for (int n = 0; n < 30; ++n)
    cut(grid, n % 10, n / 10, 15 - 0.1 * (n + 1), 1000 + n);
  const PartComparison c =
      CompareStockWithPart(grid, PartTopHeights(grid, part, kOrigin), kOrigin, 0.05);
  EXPECT_EQ(c.gougeNodes, 30);
  ASSERT_EQ(c.worstGouges.size(), kMaxWorstGouges);
  for (size_t n = 0; n < kMaxWorstGouges; ++n)
    EXPECT_EQ(c.worstGouges[n].linePosition, 1029 - static_cast<int32_t>(n));
}

TEST(PartComparison, MapColours) {
  const double nan = std::nan("");
  const struct {
    double distance;
    uint32_t colour;
  } cases[] = {
      {nan, kNotComparedColour},
      {0.04, 0x00C800},   // within: green
      {-0.04, 0x00C800},  //
      {-2, 0x0000FF},     // the deepest gouge: full red
      {-5, 0x0000FF},     // beyond the scale: full too
      {2, 0xFF0000},      // the largest excess: full blue
      {-0.06, 0xBDBDFF},  // just beyond the tolerance: pale red
      {1.025, 0xFF5F5F},  // half way: half shade
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    EXPECT_EQ(comparisonColour(c.distance, 0.05, 2), c.colour);
  }
}

}  // namespace
}  // namespace tarvelo
