#include "stock/stock_from_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "mesh/stl_reader.hpp"

namespace tarvelo {
namespace {

// Two facets covering [x0, x1] x [y0, y1] at height z.
void addQuad(MeshRecord& mesh, double x0, double y0, double x1, double y1, double z) {
  const Point3 up{0, 0, 1};
  mesh.addFacet(up, {x0, y0, z}, {x1, y0, z}, {x1, y1, z});
  mesh.addFacet(up, {x0, y0, z}, {x1, y1, z}, {x0, y1, z});
}

struct Result {
  StockGrid grid;
  Point3 origin;
  double increment;
  StockFromMeshResult outcome;
  StockSetup setup;
};

Result stockFrom(MeshRecord& mesh, const MeshBox& box, double increment) {
  StockState stock;
  stock.grid.currentLinePosition = 77;
  stock.IncrementCourant = increment;
  Result r;
  r.outcome = StockFromMesh(mesh, box, stock);
  r.origin = stock.setup.origin;
  r.increment = stock.IncrementCourant;
  r.setup = stock.setup;
  r.grid = std::move(stock.grid);
  return r;
}

// A part 47 x 23 x 12 with its bottom face listed first.
TEST(StockFromMesh, PartBoxGivesDimensionsOriginAndHeights) {
  MeshRecord mesh;
  mesh.name = "part";
  mesh.position = {1, 2, 3};
  addQuad(mesh, 0, 0, 47, 23, 0);
  addQuad(mesh, 0, 0, 47, 23, 12);
  const Result r = stockFrom(mesh, {{0, 0, 0}, {47, 23, 12}}, 1);
  EXPECT_EQ(r.grid.lengthX, 50);
  EXPECT_EQ(r.grid.lengthY, 20);
  // The set-up describes the stock made, for the tree, projects and the next re-initialisation.
  EXPECT_EQ(r.setup.lengthX, 50);
  EXPECT_EQ(r.setup.lengthY, 20);
  EXPECT_EQ(r.setup.heightZ, r.grid.heightZ);
  EXPECT_EQ(r.setup.increment, 1);
  EXPECT_EQ(r.grid.heightZ, 20);
  EXPECT_EQ(r.grid.increment, 1);
  EXPECT_EQ(r.origin, (Point3{0, 0, -5}));
  EXPECT_EQ(r.outcome.resolutionCoarsenings, 0);
  ASSERT_EQ(r.grid.countX(), 51);
  ASSERT_EQ(r.grid.countY(), 21);
  for (int32_t i = 0; i <= 50; ++i) {
    for (int32_t j = 0; j <= 20; ++j) {
      const StockCell c = r.grid.cell(i, j);
      // The top of the part; nothing beyond X = 47; the strip beyond Y = 20 is off the stock.
      ASSERT_EQ(c.height, i <= 47 ? 17 : kUncoveredHeight) << i << " " << j;
      ASSERT_EQ(c.colour, kUntouchedColour);
      ASSERT_EQ(c.linePosition, 0);
    }
  }
  // The mesh is consumed; what describes it stays.
  EXPECT_TRUE(mesh.empty());
  EXPECT_EQ(mesh.facetCount(), 0);
  EXPECT_EQ(mesh.name, "part");
  EXPECT_EQ(mesh.position, (Point3{1, 2, 3}));
}

TEST(StockFromMesh, TheLastCoveringFacetDecides) {
  MeshRecord mesh;
  addQuad(mesh, 0, 0, 20, 20, 12);
  addQuad(mesh, 0, 0, 20, 20, 0);  // the bottom face comes after the top
  const Result r = stockFrom(mesh, {{0, 0, 0}, {20, 20, 12}}, 1);
  EXPECT_EQ(r.grid.cell(10, 10).height, 5);
}

TEST(StockFromMesh, RaysMeetSlopedFacetsAndMissVerticalOnes) {
  MeshRecord mesh;
  mesh.addFacet({}, {0, 0, 0}, {10, 0, 10}, {0, 10, 0});
  mesh.addFacet({}, {0, 0, 0}, {10, 10, 0}, {0, 0, 30});  // a vertical wall
  mesh.addFacet({}, {2, 3, 25}, {2, 3, 25}, {2, 3, 25});  // a point
  const Result r = stockFrom(mesh, {{0, 0, 0}, {10, 10, 30}}, 0.5);
  EXPECT_DOUBLE_EQ(r.grid.cell(8, 4).height, 4 + 5);        // (4, 2)
  EXPECT_DOUBLE_EQ(r.grid.cell(10, 10).height, 5 + 5);      // (5, 5): on the long edge
  EXPECT_DOUBLE_EQ(r.grid.cell(0, 0).height, 0 + 5);        // a corner
  EXPECT_DOUBLE_EQ(r.grid.cell(20, 0).height, 10 + 5);      // the far corner
  EXPECT_EQ(r.grid.cell(12, 10).height, kUncoveredHeight);  // (6, 5): beyond the edge
  EXPECT_DOUBLE_EQ(r.grid.cell(4, 6).height, 2 + 5);        // (2, 3): not the point at 25
}

TEST(StockFromMesh, IncrementAndEmptyBox) {
  struct Case {
    const char* name;
    double increment;
    double expected;
  } cases[] = {{"zero", 0, 1}, {"negative", -2, 2}, {"not a number", std::nan(""), 1}};
  for (const auto& c : cases) {
    MeshRecord mesh;
    const Result r = stockFrom(mesh, {}, c.increment);
    EXPECT_EQ(r.increment, c.expected) << c.name;
    EXPECT_EQ(r.grid.increment, c.expected) << c.name;
  }
  // No mesh was ever read: a stock 0 x 0, 10 high, of one node with no material.
  MeshRecord mesh;
  const Result r = stockFrom(mesh, {}, 1);
  EXPECT_EQ(r.grid.lengthX, 0);
  EXPECT_EQ(r.grid.lengthY, 0);
  EXPECT_EQ(r.grid.heightZ, 10);
  EXPECT_EQ(r.origin, (Point3{0, 0, -5}));
  ASSERT_EQ(r.grid.countX(), 1);
  ASSERT_EQ(r.grid.countY(), 1);
  EXPECT_EQ(r.grid.cell(0, 0).height, kUncoveredHeight);
  EXPECT_EQ(r.grid.cell(0, 0).colour, kUntouchedColour);
}

// 3000 x 3000 nodes at increment 1 is over the limit: one coarsening, and the stock is sized
// again for the coarser increment.
TEST(StockFromMesh, TooFineAGridIsCoarsenedAsAtReinitialisation) {
  MeshRecord mesh;
  addQuad(mesh, 0, 0, 3000, 3000, 40);
  const Result r = stockFrom(mesh, {{0, 0, 0}, {3000, 3000, 40}}, 1);
  EXPECT_EQ(r.outcome.resolutionCoarsenings, 1);
  EXPECT_EQ(r.increment, 10);
  EXPECT_EQ(r.grid.increment, 10);
  EXPECT_EQ(r.grid.lengthX, 3010);
  EXPECT_EQ(r.grid.countX(), 302);
  EXPECT_EQ(r.grid.cell(300, 300).height, 45);
  EXPECT_EQ(r.grid.cell(301, 300).height, kUncoveredHeight);
}

// Facets beyond the 32767th count like the others.
TEST(StockFromMesh, EveryFacetOfALargeMeshCounts) {
  MeshRecord mesh;
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 100; ++j)
      addQuad(mesh, i, j, i + 1, j + 1, i == 199 && j == 99 ? 4 : 2);
  }
  ASSERT_EQ(mesh.facetCount(), 40000);
  const Result r = stockFrom(mesh, {{0, 0, 2}, {200, 100, 4}}, 1);
  ASSERT_EQ(r.grid.countX(), 201);
  ASSERT_EQ(r.grid.countY(), 101);
  for (int32_t i = 0; i <= 200; ++i) {
    for (int32_t j = 0; j <= 100; ++j) {
      const bool lastQuad = i >= 199 && j >= 99;
      ASSERT_EQ(r.grid.cell(i, j).height, lastQuad ? 7 : 5) << i << " " << j;
    }
  }
}

TEST(RasterizeFacetsIntoStock, KeepsColoursAndLinesAndIgnoresAnUnfinishedFacet) {
  StockGrid g;
  g.lengthX = 10;
  g.lengthY = 10;
  g.heightZ = 10;
  double inc = 1;
  ReinitStock(g, inc);
  g.setCell(2, 2, {0xABCDEF, 10, 42});
  const Point3 vertices[] = {{0, 0, 3}, {8, 0, 3}, {0, 8, 3}, {1, 1, 1}, {9, 9, 1}};
  RasterizeFacetsIntoStock(g, vertices, {0, 0, 1});
  EXPECT_EQ(g.cell(2, 2).height, 2);
  EXPECT_EQ(g.cell(2, 2).colour, 0xABCDEFu);
  EXPECT_EQ(g.cell(2, 2).linePosition, 42);
  EXPECT_EQ(g.cell(9, 1).height, 10);
}

// Files written by other programs, at least a centimetre wide: degenerate facets, a thin tray,
// a closed binary part. Every node ends within the part's height or without material.
TEST(StockFromMesh, RealWorldMeshes) {
  const std::filesystem::path folder(TARVELO_SOURCE_DIR "/../shared/real-world/stl");
  for (const char* name : {"Spider_ascii.stl", "1002_tray_bottom.STL", "rear_case.stl"}) {
    MeshRecord mesh;
    MeshBox box;
    if (!ReadStlFile(folder / name, mesh, box).ok()) GTEST_SKIP() << name << " not readable";
    const Result r = stockFrom(mesh, box, 0.5);
    const double top = box.max.z - box.min.z + 5;
    int covered = 0;
    for (double h : r.grid.heights()) {
      if (h == kUncoveredHeight) continue;
      ASSERT_GE(h, 5 - 1e-9) << name;
      ASSERT_LE(h, top + 1e-9) << name;
      ++covered;
    }
    EXPECT_GT(covered, 0) << name;
    EXPECT_LE(top, r.grid.heightZ) << name;
  }
}

}  // namespace
}  // namespace tarvelo
