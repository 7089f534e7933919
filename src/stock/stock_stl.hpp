#pragma once

#include <filesystem>

#include "mesh/stl_writer.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

// The stock's top surface (forEachTopSurfaceFacet, stock coordinates) written the same way,
// each facet as soon as it is made: no array of facets is built, whatever the grid's size.
// Binary: the same facets as float32 records, normals as upwardFacetNormal gives them.
StlWriteResult WriteStockStl(const std::filesystem::path& path, const StockGrid& grid,
                             StlFormat format = StlFormat::Ascii, FileSync sync = FileSync::ToDisk);

}  // namespace tarvelo
