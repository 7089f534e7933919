#include "stock/stock_from_mesh.hpp"

#include <cmath>

#include "base/text.hpp"
#include "stock/mesh_coverage.hpp"

namespace tarvelo {

namespace {

// A span of the mesh rounded to whole centimetres, with room for one more node.
double roundedLength(double span, double inc, double extra) {
  return roundToInt32((span + inc + extra) / 10) * 10.0;
}

struct Dimensions {
  double lengthX = 0;
  double lengthY = 0;
  double heightZ = 0;
  double nx = 0;
  double ny = 0;
};

Dimensions dimensionsFor(const MeshBox& box, double inc) {
  Dimensions d;
  d.lengthX = roundedLength(box.max.x - box.min.x, inc, 0);
  d.lengthY = roundedLength(box.max.y - box.min.y, inc, 0);
  d.heightZ = roundedLength(box.max.z - box.min.z, inc, 10);
  d.nx = std::nearbyint(d.lengthX / inc);
  d.ny = std::nearbyint(d.lengthY / inc);
  return d;
}

}  // namespace

StockFromMeshResult StockFromMesh(MeshRecord& mesh, const MeshBox& box, StockState& stock,
                                  double resolutionLimit) {
  StockGrid& grid = stock.grid;
  Point3& stockOrigin = stock.setup.origin;
  double& incrementCourant = stock.IncrementCourant;
  StockFromMeshResult result;
  if (!std::isfinite(incrementCourant) || incrementCourant == 0) incrementCourant = 1;
  incrementCourant = std::fabs(incrementCourant);
  Dimensions dims = dimensionsFor(box, incrementCourant);
  // The dimensions depend on the increment, so they are taken again after each coarsening.
  while (exceedsResolutionLimit(dims.lengthX, dims.lengthY, incrementCourant, resolutionLimit)) {
    ++result.resolutionCoarsenings;
    incrementCourant *= 10;
    dims = dimensionsFor(box, incrementCourant);
  }

  grid.lengthX = dims.lengthX;
  grid.lengthY = dims.lengthY;
  grid.heightZ = dims.heightZ;
  grid.increment = incrementCourant;
  stockOrigin = {box.min.x, box.min.y, box.min.z - 5};
  grid.replaceCells(static_cast<int32_t>(dims.nx) + 1, static_cast<int32_t>(dims.ny) + 1);
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  auto heights = grid.heights();
  const uint8_t untouched = grid.colourIndex(kUntouchedColour);
  auto colours = grid.colourIndices();
  for (int32_t i = 0; i <= lastX; ++i) {
    for (int32_t j = 0; j <= lastY; ++j) {
      const int32_t k = grid.index(i, j);
      heights[k] = kUncoveredHeight;
      colours[k] = untouched;
    }
  }

  RasterizeFacetsIntoStock(grid, mesh.vertices, stockOrigin);
  mesh.clearFacets();
  stock.adoptGrid();
  return result;
}

void RasterizeFacetsIntoStock(StockGrid& grid, std::span<const Point3> vertices,
                              const Point3& origin) {
  double* heights = grid.heights().data();
  for (size_t f = 0; f + 2 < vertices.size(); f += 3) {
    const TriangleCoverage cover(vertices[f] - origin, vertices[f + 1] - origin,
                                 vertices[f + 2] - origin);
    cover.forEachCandidate(grid, [&](int32_t k, double x, double y) {
      double z = 0;
      if (cover.heightAt(x, y, z)) heights[k] = z;
    });
  }
}

}  // namespace tarvelo
