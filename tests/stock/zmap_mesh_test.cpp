#include "stock/zmap_mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvelo {
namespace {

StockGrid freshStock(double lx, double ly, double hz, double inc) {
  StockGrid g;
  g.lengthX = lx;
  g.lengthY = ly;
  g.heightZ = hz;
  ReinitStock(g, inc);
  return g;
}

std::vector<Point3> facetVertices(const StockGrid& g) {
  std::vector<Point3> out;
  forEachTopSurfaceFacet(g, [&](const TopVertex& a, const TopVertex& b, const TopVertex& c) {
    for (const TopVertex* v : {&a, &b, &c}) {
      // The node a corner stands on is the node of its coordinates.
      EXPECT_EQ(v->i, CellIndex(v->point.x, g.increment));
      EXPECT_EQ(v->j, CellIndex(v->point.y, g.increment));
      out.push_back(v->point);
    }
  });
  return out;
}

TEST(ConvertStockToMesh, FreshStockGivesTwoUpwardFacetsPerSquare) {
  const StockGrid g = freshStock(100, 100, 30, 1);
  MeshRecord mesh;
  mesh.name = "old";
  mesh.addFacet({}, {}, {}, {});
  MeshBox box;
  ASSERT_TRUE(ConvertStockToMesh(g, {5, -7, 2}, mesh, box));
  EXPECT_EQ(mesh.name, kConvertedMeshName);
  ASSERT_EQ(mesh.facetCount(), 20000);
  ASSERT_EQ(mesh.vertexCount(), 60000);
  for (const Point3& n : mesh.normals)
    ASSERT_EQ(n, (Point3{0, 0, 1}));
  // Vertices in stock coordinates; the box in program coordinates.
  for (const Point3& v : mesh.vertices) {
    ASSERT_GE(v.x, 0);
    ASSERT_LE(v.x, 100);
    ASSERT_EQ(v.z, 30);
  }
  EXPECT_EQ(box.min, (Point3{5, -7, 2}));
  EXPECT_EQ(box.max, (Point3{105, 93, 32}));
}

TEST(ConvertStockToMesh, CutThroughStockGivesNoFacets) {
  StockGrid g = freshStock(20, 10, 5, 0.5);
  for (double& h : g.heights())
    h = -1;
  g.setCell(3, 3, {0, 0, 0});
  MeshRecord mesh;
  MeshBox box;
  ASSERT_TRUE(ConvertStockToMesh(g, {}, mesh, box));
  EXPECT_EQ(mesh.facetCount(), 0);
  EXPECT_TRUE(mesh.empty());
}

// Only the squares whose four nodes lie on the stock are visited, and no facet is left empty.
TEST(ConvertStockToMesh, LengthsThatAreNotMultiplesOfTheIncrement) {
  struct Case {
    double length, increment;
    int squares;
  } cases[] = {{100.5, 1, 100}, {100, 0.7, 142}, {10, 0.6, 16}};
  for (const auto& c : cases) {
    const StockGrid g = freshStock(c.length, c.length, 10, c.increment);
    MeshRecord mesh;
    MeshBox box;
    ASSERT_TRUE(ConvertStockToMesh(g, {}, mesh, box));
    EXPECT_EQ(mesh.facetCount(), 2 * c.squares * c.squares) << c.length << " " << c.increment;
    for (const Point3& v : mesh.vertices) {
      ASSERT_EQ(v.z, 10);
      ASSERT_LE(v.x, c.length + 1e-9);
    }
  }
}

// One square: l at (0, 0), m at (1, 0), o at (0, 1), r at (1, 1).
TEST(TopSurface, DiagonalChoiceAndLeftOutTriangles) {
  struct Case {
    const char* name;
    double l, m, o, r;
    std::vector<Point3> vertices;
  } cases[] = {
      {"level: split l-r",
       5,
       5,
       5,
       5,
       {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 0, 5}, {1, 1, 5}, {0, 1, 5}}},
      {"r alone up: split m-o, first left out", 0, 0, 0, 5, {{0, 1, 0}, {1, 0, 0}, {1, 1, 5}}},
      {"l alone up: split m-o, second left out", 5, 0, 0, 0, {{0, 0, 5}, {1, 0, 0}, {0, 1, 0}}},
      {"m alone up: split l-r, second left out", 0, 5, 0, 0, {{0, 0, 0}, {1, 0, 5}, {1, 1, 0}}},
      {"o alone up: split l-r, first left out",
       -2,
       -1,
       0.5,
       -3,
       {{0, 0, 0}, {1, 1, 0}, {0, 1, 0.5}}},
      {"below 0 written as 0",
       -3,
       2,
       2,
       -1,
       {{0, 0, 0}, {1, 0, 2}, {0, 1, 2}, {0, 1, 2}, {1, 0, 2}, {1, 1, 0}}},
      {"all at 0: a hole", 0, 0, 0, 0, {}},
      {"all below 0: a hole", -1, -9999, -1, -5, {}},
  };
  for (const auto& c : cases) {
    StockGrid g = freshStock(1, 1, 10, 1);
    g.setCell(0, 0, {0, c.l, 0});
    g.setCell(1, 0, {0, c.m, 0});
    g.setCell(0, 1, {0, c.o, 0});
    g.setCell(1, 1, {0, c.r, 0});
    EXPECT_EQ(facetVertices(g), c.vertices) << c.name;
  }
}

TEST(TopSurface, FacetNormalPointsUp) {
  struct Case {
    Point3 a, b, c, n;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  // wound the other way
      {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {-std::sqrt(0.5), 0, std::sqrt(0.5)}},
      {{0, 0, 0}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0}},  // no area
      {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Point3 n = upwardFacetNormal(c.a, c.b, c.c);
    EXPECT_NEAR(n.x, c.n.x, 1e-15);
    EXPECT_NEAR(n.y, c.n.y, 1e-15);
    EXPECT_NEAR(n.z, c.n.z, 1e-15);
  }
}

}  // namespace
}  // namespace tarvelo
