/*
 * Compares a machined stock grid with a part's triangle mesh, node by node. PartTopHeights
 * projects the part's facets onto the grid and gives the highest part surface at each node, NaN
 * where no facet covers it. That vector is the partTop that CompareStockWithPart and
 * ComparisonColours take, and it must have one entry per grid node. Each node's distance is the
 * stock height, floored at zero, minus the part height: positive is material left, negative is a
 * gouge. The comparison counts the nodes beyond the tolerance and records gouge area, volume and
 * the deepest spot per line position, and the colours shade each node against those figures.
 */
#include "stock/part_comparison.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "stock/mesh_coverage.hpp"

namespace tarvelo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

uint32_t rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

}  // namespace

// Vertices are read as consecutive triples, one facet each, and any one or two left over are
// ignored. Subtracting origin puts them in the grid's coordinates, and where facets overlap a node
// the highest one wins.
std::vector<double> PartTopHeights(const StockGrid& grid, std::span<const Point3> vertices,
                                   const Point3& origin) {
  std::vector<double> top(grid.heights().size(), kNaN);
  for (size_t f = 0; f + 2 < vertices.size(); f += 3) {
    const TriangleCoverage cover(vertices[f] - origin, vertices[f + 1] - origin,
                                 vertices[f + 2] - origin);
    // The candidates come column by column: what depends on x is worked out once per column.
    double columnX = std::numeric_limits<double>::quiet_NaN();
    TriangleCoverage::Column column = cover.column(0);
    cover.forEachCandidate(grid, [&](int32_t k, double x, double y) {
      if (!(x == columnX)) {
        column = cover.column(x);
        columnX = x;
      }
      double z = 0;
      // NaN compares false: the first covering facet always sets the node.
      if (column.heightAt(y, z) && !(z <= top[k])) top[k] = z;
    });
  }
  return top;
}

// A NaN part height gives NaN, which marks the node as not compared. Example: stock at 2.0 and
// part at 2.3 give -0.3, a gouge of 0.3.
double stockPartDistance(double stockHeight, double partHeight) {
  return std::max(stockHeight, 0.0) - partHeight;
}

PartComparison CompareStockWithPart(const StockGrid& grid, std::span<const double> partTop,
                                    const Point3& origin, double tolerance) {
  PartComparison result;
  result.tolerance = tolerance;
  const auto heights = grid.heights();
  const auto lines = grid.linePositions();
  const int32_t lastX = grid.lastNodeX();
  const int32_t lastY = grid.lastNodeY();
  // On a size mismatch the result carries only the tolerance.
  if (partTop.size() != heights.size()) return result;
  // The deepest node of each line; few lines gouge, so the map stays small.
  std::unordered_map<int32_t, GougeSpot> deepest;
  double depthSum = 0;
  for (int32_t i = 0; i <= lastX; ++i) {
    for (int32_t j = 0; j <= lastY; ++j) {
      const int32_t k = grid.index(i, j);
      const double d = stockPartDistance(heights[k], partTop[k]);
      if (std::isnan(d)) continue;
      ++result.comparedNodes;
      if (d > tolerance) {
        ++result.excessNodes;
        result.maxExcess = std::max(result.maxExcess, d);
      } else if (-d > tolerance) {
        ++result.gougeNodes;
        depthSum += -d;
        result.maxGouge = std::max(result.maxGouge, -d);
        // Gouges are grouped by the line position stamped on the node. Each group keeps its
        // deepest node, placed back in part coordinates through origin.
        GougeSpot& spot = deepest[lines[k]];
        if (-d > spot.depth) {
          spot = {-d, origin.x + i * grid.increment, origin.y + j * grid.increment, lines[k]};
        }
      }
    }
  }
  // Each node stands for one increment square: at 0.1 mm, 50 gouging nodes give an area of 0.5.
  const double cell = grid.increment * grid.increment;
  result.gougeArea = static_cast<double>(result.gougeNodes) * cell;
  result.gougeVolume = depthSum * cell;
  for (const auto& entry : deepest)
    result.worstGouges.push_back(entry.second);
  // Ties by line position, so that the list does not depend on the map's order.
  const auto deeper = [](const GougeSpot& a, const GougeSpot& b) {
    return a.depth != b.depth ? a.depth > b.depth : a.linePosition < b.linePosition;
  };
  const size_t kept = std::min(result.worstGouges.size(), kMaxWorstGouges);
  std::partial_sort(result.worstGouges.begin(), result.worstGouges.begin() + kept,
                    result.worstGouges.end(), deeper);
  result.worstGouges.resize(kept);
  return result;
}

uint32_t comparisonColour(double distance, double tolerance, double fullScale) {
  if (std::isnan(distance)) return kNotComparedColour;
  const double size = std::fabs(distance);
  // A distance exactly at the tolerance still counts as within it.
  if (!(size > tolerance)) return rgb(0, 200, 0);
  // Pale just beyond the tolerance, full at fullScale.
  const double span = fullScale - tolerance;
  // Example: tolerance 0.01, fullScale 0.11 and a gouge of 0.06 give t = 0.5 and pale = 95, so the
  // colour is rgb(255, 95, 95).
  const double t = span > 0 ? std::clamp((size - tolerance) / span, 0.0, 1.0) : 1.0;
  const int pale = static_cast<int>(std::lround(190 * (1 - t)));
  return distance < 0 ? rgb(255, pale, pale) : rgb(pale, pale, 255);
}

std::vector<uint32_t> ComparisonColours(const StockGrid& grid, std::span<const double> partTop,
                                        const PartComparison& comparison) {
  const auto heights = grid.heights();
  std::vector<uint32_t> colours(heights.size(), kNotComparedColour);
  if (partTop.size() != heights.size()) return colours;
  for (size_t k = 0; k < heights.size(); ++k) {
    const double d = stockPartDistance(heights[k], partTop[k]);
    // Each side is scaled to its own maximum, so the deepest gouge and the largest excess take the
    // full colour.
    colours[k] = comparisonColour(d, comparison.tolerance,
                                  d < 0 ? comparison.maxGouge : comparison.maxExcess);
  }
  return colours;
}

}  // namespace tarvelo
