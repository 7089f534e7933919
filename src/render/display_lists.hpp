#pragma once

namespace tarvelo {

// The fixed display list ids of the view.
inline constexpr unsigned kMeshList = 2;
inline constexpr unsigned kAxesList = 5;
inline constexpr unsigned kCoarseStockList = 10;
inline constexpr unsigned kFineStockList = 11;

}  // namespace tarvelo
