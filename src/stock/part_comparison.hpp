#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/point3.hpp"
#include "stock/stock_grid.hpp"

namespace tarvelo {

// The tolerance a comparison takes when the settings hold none, in mm.
inline constexpr double kDefaultCompareTolerance = 0.05;
// The worst gouges a comparison keeps, one per program line.
inline constexpr size_t kMaxWorstGouges = 20;

// The part's top surface over every node of the grid, in the stock's heights (mm above the
// stock bottom), node by node as the grid's arrays: the highest facet covering the node, NaN
// where none does. The facets are in program coordinates (vertices in threes) and the origin
// is the stock's, in program coordinates too. One pass over each facet's footprint, so the
// cost is the part's area in nodes, not nodes times facets.
std::vector<double> PartTopHeights(const StockGrid& grid, std::span<const Point3> vertices,
                                   const Point3& origin);

// A node cut below the part, with the program line that cut it last.
struct GougeSpot {
  double depth = 0;  // mm below the part, positive
  double x = 0;      // program coordinates of the node
  double y = 0;
  int32_t linePosition = 0;
};

// The machined stock against the design part. A node is compared when the part covers it; a
// stock node holding no material (below the stock bottom) counts as the bottom. Its distance
// is stock height minus part height: beyond -tolerance a gouge, beyond +tolerance an excess.
struct PartComparison {
  double tolerance = kDefaultCompareTolerance;
  double maxGouge = 0;     // mm, positive; 0 without a gouge beyond the tolerance
  double maxExcess = 0;    // mm, positive; 0 without an excess beyond the tolerance
  double gougeArea = 0;    // mm²: gouge nodes times the cell area
  double gougeVolume = 0;  // mm³: their depths times the cell area
  int64_t comparedNodes = 0;
  int64_t gougeNodes = 0;
  int64_t excessNodes = 0;
  // At most kMaxWorstGouges, deepest first, the deepest node of each line position.
  std::vector<GougeSpot> worstGouges;

  bool gouged() const { return gougeNodes > 0; }
};

// Compares every node within the stock with partTop (from PartTopHeights on the same grid).
PartComparison CompareStockWithPart(const StockGrid& grid, std::span<const double> partTop,
                                    const Point3& origin, double tolerance);

// The signed distance of one node as the comparison takes it (NaN when not compared).
double stockPartDistance(double stockHeight, double partHeight);

// Colour of a node on the comparison map, as the grid's colours (red + 256 green + 65536
// blue): green within the tolerance, red for a gouge and blue for an excess, paler near the
// tolerance and fuller as the distance reaches `fullScale` mm; grey where nothing is compared.
uint32_t comparisonColour(double distance, double tolerance, double fullScale);
inline constexpr uint32_t kNotComparedColour = 0x808080;

// comparisonColour of every node of the grid (as its colour array), with the full shade at
// the largest gouge or excess of the comparison.
std::vector<uint32_t> ComparisonColours(const StockGrid& grid, std::span<const double> partTop,
                                        const PartComparison& comparison);

}  // namespace tarvelo
