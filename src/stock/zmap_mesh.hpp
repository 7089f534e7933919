#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/point3.hpp"
#include "mesh/mesh_record.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

inline constexpr const char* kConvertedMeshName = "Resultat Simulation";
// The numbers of the texts of the conversion's end and of its failure for lack of memory.
inline constexpr int32_t kConversionDoneText = 20302;
inline constexpr int32_t kConversionMemoryText = 20303;

// The unit normal of the triangle, (v1 - v2) x (v3 - v2) normalised and turned upwards; a
// triangle without area gives the zero vector.
Point3 upwardFacetNormal(const Point3& v1, const Point3& v2, const Point3& v3);

// A corner of a top-surface facet: the node (i, j) it stands on, at the node's height or at 0
// when the node has no material.
struct TopVertex {
  Point3 point;
  int32_t i = 0;
  int32_t j = 0;
};

// Calls facet(v1, v2, v3) (TopVertex) for every triangle of the stock's top surface, in stock
// coordinates, square by square (X outer, Y inner) over the squares whose four nodes lie within
// the stock. Each square is split along the diagonal whose ends differ less in height (the m-o
// diagonal when |l - r| > |m - o|); heights below 0 are written as 0, and a triangle whose
// three nodes are all at or below 0 is left out, so cut-through areas leave holes. No walls, no
// bottom.
template <class Facet>
void forEachTopSurfaceFacet(const StockGrid& grid, Facet&& facet) {
  const double inc = grid.increment;
  if (!(inc > 0)) return;
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  const auto heights = grid.heights();
  for (int32_t i = 0; i < lastX; ++i) {
    const double x0 = i * inc;
    const double x1 = (i + 1) * inc;
    const int32_t row0 = grid.index(i, 0);
    const int32_t row1 = grid.index(i + 1, 0);
    for (int32_t j = 0; j < lastY; ++j) {
      const double y0 = j * inc;
      const double y1 = (j + 1) * inc;
      const double l = heights[row0 + j];
      const double m = heights[row1 + j];
      const double o = heights[row0 + j + 1];
      const double r = heights[row1 + j + 1];
      const TopVertex pl{{x0, y0, std::max(l, 0.0)}, i, j};
      const TopVertex pm{{x1, y0, std::max(m, 0.0)}, i + 1, j};
      const TopVertex po{{x0, y1, std::max(o, 0.0)}, i, j + 1};
      const TopVertex pr{{x1, y1, std::max(r, 0.0)}, i + 1, j + 1};
      if (std::fabs(l - r) > std::fabs(m - o)) {
        if (l > 0 || m > 0 || o > 0) facet(pl, pm, po);
        if (r > 0 || o > 0 || m > 0) facet(po, pm, pr);
      } else {
        if (l > 0 || m > 0 || r > 0) facet(pl, pm, pr);
        if (l > 0 || r > 0 || o > 0) facet(pl, pr, po);
      }
    }
  }
}

// Replaces the facets of mesh with the stock's top surface (vertices in stock coordinates),
// names it kConvertedMeshName and sets box to the stock's extent in program coordinates:
// stockOrigin to stockOrigin + (length X, length Y, height Z). False when memory ran out; the
// facets made until then stay.
bool ConvertStockToMesh(const StockGrid& grid, const Point3& stockOrigin, MeshRecord& mesh,
                        MeshBox& box);

}  // namespace tarvelo
