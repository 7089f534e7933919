#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvelo {

class StockGrid;

// What the last pick chose, shared with the picking and the block removal.
struct PickedSelection {
  // GL name of the picked element, 0 for none.
  int32_t element = 0;
  // Line position of the picked stock triangle: every triangle cut by it is drawn red.
  int32_t linePosition = 0;
  // Grid coordinates of the square holding the picked triangle.
  double x = 0;
  double y = 0;
};

// How the Z-map is sampled: a square every `step` millimetres, `cellsPerStep` nodes apart.
struct StockSampling {
  double step = 0;
  int32_t cellsPerStep = 1;
};

// One top-surface triangle as the drawing numbers them: 1, 2, 3... over the squares, X outer,
// Y inner, first then second triangle of a square.
struct StockTriangle {
  int32_t number = 0;
  bool second = false;
  // Lower corner of its square in grid coordinates and the node indices of that corner.
  double x = 0;
  double y = 0;
  int32_t i = 0;
  int32_t j = 0;
  // The largest line position over its three corner nodes.
  int32_t linePosition = 0;
};

// The triangle numbered `number`; nothing when no drawn triangle has that number.
std::optional<StockTriangle> findStockTriangle(const StockGrid& grid, StockSampling sampling,
                                               int32_t number);
// How many top-surface triangles the sampling draws.
int32_t countStockTriangles(const StockGrid& grid, StockSampling sampling);

// How the top surface is put together. Both give the same picture: `MergedPlanes` draws the
// flat squares of one colour and height (the untouched top, pocket floors) as larger
// rectangles, far fewer triangles on a machined stock (opaque only: with an alpha below 1 the
// squares are drawn one by one, as blending depends on the order); `PerSquare` draws every
// square as its two triangles, the reference the merged drawing is checked against.
enum class StockSurfaceDrawing { MergedPlanes, PerSquare };

// The lit top surface in the nodes' colours, red where `picked` says, then the green side
// walls, every colour with `alpha`: GL calls for a display list being compiled (or drawn).
// Needs colour material on. The triangles drawn are not those the numbering names: picking
// draws its own geometry (drawNamedStockSurface, drawNamedStockColumns).
// `nodeColours`, when given, replaces the nodes' own colours (one per node, as the grid keeps
// them).
void drawStockSurface(const StockGrid& grid, StockSampling sampling, const PickedSelection& picked,
                      float alpha, StockSurfaceDrawing drawing = StockSurfaceDrawing::MergedPlanes,
                      std::span<const uint32_t> nodeColours = {});
// `neutral` walls are grey: under the comparison map green means "within tolerance".
void drawStockWalls(const StockGrid& grid, StockSampling sampling, float alpha,
                    bool neutral = false);

// The top surface's geometry alone, each triangle under its name, for a selection pass; only
// the squares of the X columns and Y rows given (0-based, both ends in) are drawn, the
// numbering is the full one.
// `numbersBefore` (stockColumnNumbers of the same grid and sampling), when given, spares the
// walk over the columns before the first.
struct IndexRange {
  int32_t first = 0;
  int32_t last = 0;
};
void drawNamedStockSurface(const StockGrid& grid, StockSampling sampling, IndexRange columns,
                           IndexRange rows, std::span<const int32_t> numbersBefore = {});
// For each X column that draws a square, how many triangles the columns before it number.
std::vector<int32_t> stockColumnNumbers(const StockGrid& grid, StockSampling sampling);

// The top surface with one name per X column (column index + 1): the first level of a
// two-level selection, which then names the triangles of the hit columns only.
void drawNamedStockColumns(const StockGrid& grid, StockSampling sampling);

}  // namespace tarvelo
