#pragma once

#include <cstdint>
#include <span>

#include "base/point3.hpp"
#include "mesh/mesh_record.hpp"
#include "stock/stock_grid.hpp"
#include "stock/stock_setup.hpp"

namespace tarvelo {

// Height of the nodes that no facet covers: no material.
inline constexpr double kUncoveredHeight = -1;

struct StockFromMeshResult {
  // How many times the increment was multiplied by 10 to respect the resolution limit; the
  // caller shows kResolutionLimitMessage once for each.
  int32_t resolutionCoarsenings = 0;
};

// Replaces the stock by the part mesh seen from above. The stock spans the mesh box rounded to
// whole centimetres: length X = round((dx + inc) / 10) * 10, length Y likewise, height
// round((dz + inc + 10) / 10) * 10, with its origin at the box's lower corner lowered by 5 mm.
// The working increment is 1 when it was 0, and is coarsened like a re-initialisation when the
// grid would be too fine. Every node within the stock starts at kUncoveredHeight in the
// untouched colour, then takes the height of the facets above it (RasterizeFacetsIntoStock).
// The mesh is consumed: its facets are cleared, its name, placement and colour stay. Loading a
// mesh first when none is held is the caller's (it needs the file dialog). The stock's set-up
// takes the new origin, size and step.
StockFromMeshResult StockFromMesh(MeshRecord& mesh, const MeshBox& box, StockState& stock,
                                  double resolutionLimit = kResolutionLimit);

// Casts a vertical ray from every node of the grid within the stock through the facets
// (vertices in threes, program coordinates, turned into stock coordinates by subtracting
// origin): a node that a facet covers, edges included, takes the facet's height there
// whatever its current height, so the last covering facet in the list decides. Colours and
// line positions are not touched; facets seen edge-on from above set nothing.
void RasterizeFacetsIntoStock(StockGrid& grid, std::span<const Point3> vertices,
                              const Point3& origin);

}  // namespace tarvelo
