#include "stock/zmap_mesh.hpp"

#include <cstdint>
#include <new>

namespace tarvelo {

Point3 upwardFacetNormal(const Point3& v1, const Point3& v2, const Point3& v3) {
  const Point3 p = v1 - v2;
  const Point3 q = v3 - v2;
  Point3 n{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
  const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (!(len > 0)) return {};
  n = n * (1 / len);
  if (n.z < 0) n = n * -1;
  return n;
}

bool ConvertStockToMesh(const StockGrid& grid, const Point3& stockOrigin, MeshRecord& mesh,
                        MeshBox& box) {
  mesh.clearFacets();
  mesh.name = kConvertedMeshName;
  box.min = stockOrigin;
  box.max = stockOrigin + Point3{grid.lengthX, grid.lengthY, grid.heightZ};
  try {
    // Sized once for two facets per square; squares left out only leave room unused.
    const int64_t squares =
        static_cast<int64_t>(std::max(grid.lastNodeX(), 0)) * std::max(grid.lastNodeY(), 0);
    const int64_t facets = std::min<int64_t>(2 * squares, MeshRecord::kMaxFacets);
    mesh.normals.reserve(static_cast<size_t>(facets));
    mesh.vertices.reserve(static_cast<size_t>(3 * facets));
    // With the room reserved no facet allocates, so a failure never leaves a facet half added.
    forEachTopSurfaceFacet(grid, [&](const TopVertex& a, const TopVertex& b, const TopVertex& c) {
      mesh.addFacet(upwardFacetNormal(a.point, b.point, c.point), a.point, b.point, c.point);
    });
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace tarvelo
