#pragma once

#include "base/point3.hpp"
#include "stock/exact_removal.hpp"
#include "stock/stock_grid.hpp"
#include "tools/tool_profile.hpp"

namespace tarvelo {

// The exact removal written the straightforward way, kept to check the engine against: the
// bounding rectangle of the move scanned node by node, each node's lowest height found from
// the closed-form pose at which the tool's silhouette passes over it. It writes a node whose
// lowest height is reached at the start pose only when that height is below the node's.
double referenceExactRemove(StockGrid& grid, const Point3& s, const Point3& e,
                            const ToolShape& tool, bool collision,
                            const RemovalMessageSink& onMessage = {});

}  // namespace tarvelo
