#pragma once

#include "base/point3.hpp"
#include "stock/stock_grid.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {

// The exact removal found another way, to check the engine against: every node of the move's
// bounding box, its lowest height under the tool searched for numerically along the move with
// the tool's radial profile made from the tool record (no closed form, no code of the engine).
// It writes a node whose lowest height is reached at the start pose only when that height is
// below the node's. Far slower than the engine; for tests.
double referenceExactRemove(StockGrid& grid, const Point3& s, const Point3& e,
                            const ToolShape& tool, bool collision);

}  // namespace tarvelo
